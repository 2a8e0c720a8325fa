/*
 * Keeps three pools of shared values, for frames, for shader frame pairs and for shapes, each told
 * by its own fields type what equality and hash mean. Sharing a value goes straight to its pool,
 * while holding and releasing first let the static default records pass uncounted. Each share or
 * hold needs one matching release, and a reset empties all three pools together.
 */
#include "scene/shared_records.h"

#include "base/shared_pool.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <variant>

const inst_shape no_inst_shape = {};

namespace {

// A frame's fields lie in its first frame_bytes bytes, with no padding
// between them: its two transformations' floats, compared by their bits,
// and its six alignments. The padding after them does not count.
constexpr std::size_t frame_bytes =
    offsetof(coord_axes, inverse_alignment) + sizeof(coord_axes::inverse_alignment);
// Comparing and hashing read these bytes as one block, so a gap between the fields would let equal
// frames differ by stray padding. The build stops if the sizes no longer add up.
static_assert(frame_bytes == 2 * sizeof(trans) + 6 * sizeof(axis_alignment));

struct coord_axes_fields {
  static bool same(const coord_axes &a, const coord_axes &b) {
    return std::memcmp(&a, &b, frame_bytes) == 0;
  }
  static std::size_t hash(const coord_axes &axes) { return hash_of_bytes(&axes, frame_bytes); }
};

struct shader_axes_fields {
  static bool same(const shader_axes &a, const shader_axes &b) {
    return coord_axes_fields::same(a.frame, b.frame) &&
           coord_axes_fields::same(a.normal_frame, b.normal_frame);
  }
  static std::size_t hash(const shader_axes &axes) {
    // The factor makes the order count: hashes 2 and 5 give 2 * 31 + 5 = 67, the same two swapped
    // 5 * 31 + 2 = 157.
    return coord_axes_fields::hash(axes.frame) * 31 + coord_axes_fields::hash(axes.normal_frame);
  }
};

// The sweeps, which alternative the kind data holds and its fields.
struct inst_shape_fields {
  using packed = packed_fields<sizeof(inst_shape) + sizeof(std::size_t)>;
  // Packs the fields one after another without their padding, so that both equality and hash rest
  // on this one list and cannot disagree. A field added to a kind's data must be added here too,
  // or shapes differing only in it would share a record.
  static packed fields_of(const inst_shape &shape) {
    packed b;
    b.add(shape.u_min);
    b.add(shape.u_max);
    b.add(shape.v_min);
    b.add(shape.v_max);
    // The index keeps apart two kinds whose data have the same bytes, such as two that each hold
    // one equal float. The extra size_t in the buffer's size makes room for it.
    b.add(shape.data.index());
    std::visit(
        [&](const auto &value) {
          using value_type = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<value_type, mesh_data>) {
            b.add(value.mesh);
            b.add(value.smooth);
          } else if constexpr (std::is_same_v<value_type, blob_data>) {
            b.add(value.threshold);
            b.add(value.axis_scales);
            b.add(value.metaballs);
          } else if constexpr (std::is_same_v<value_type, light_data>) {
            b.add(value.shadows);
            b.add(value.spot_angle);
          } else if constexpr (!std::is_same_v<value_type, std::monostate>) {
            // An empty alternative adds nothing, so such a shape is told by its sweeps and index
            // alone.
            b.add(value);  // a float or a pointer
          }
        },
        shape.data);
    return b;
  }
  static bool same(const inst_shape &a, const inst_shape &b) {
    return fields_of(a) == fields_of(b);
  }
  static std::size_t hash(const inst_shape &shape) { return fields_of(shape).hash(); }
};

shared_pool<coord_axes, coord_axes_fields> frames;
shared_pool<shader_axes, shader_axes_fields> shader_frames;
shared_pool<inst_shape, inst_shape_fields> shapes;

// Compares addresses: the defaults are static objects outside the pools, so they must not reach
// hold or release there.
bool is_default(const coord_axes *axes) { return axes == &identity_coord_axes; }
bool is_default(const inst_shape *shape) { return shape == &no_inst_shape; }

}  // namespace

void reset_shared_records() {
  frames.reset();
  shader_frames.reset();
  shapes.reset();
}

const coord_axes *share_coord_axes(const coord_axes &axes) { return frames.share(axes); }
const shader_axes *share_shader_axes(const shader_axes &axes) { return shader_frames.share(axes); }
const inst_shape *share_inst_shape(const inst_shape &shape) { return shapes.share(shape); }

void hold_coord_axes(const coord_axes *axes) {
  if (!is_default(axes)) frames.hold(axes);
}
// Shader frames have no default record, so nothing is filtered out here or in the release.
void hold_shader_axes(const shader_axes *axes) { shader_frames.hold(axes); }
void hold_inst_shape(const inst_shape *shape) {
  if (!is_default(shape)) shapes.hold(shape);
}

void release_coord_axes(const coord_axes *axes) {
  if (!is_default(axes)) frames.release(axes);
}
void release_shader_axes(const shader_axes *axes) { shader_frames.release(axes); }
void release_inst_shape(const inst_shape *shape) {
  if (!is_default(shape)) shapes.release(shape);
}

shared_record_counts shared_records_kept() {
  return {frames.held_count(), shader_frames.held_count(), shapes.held_count()};
}
