#include "scene/shared_records.h"

#include "base/record_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <variant>

const inst_shape no_inst_shape = {};

namespace {

// The bytes a value is told apart by: every field, without the padding
// between them.
struct value_bytes {
  unsigned char bytes[sizeof(shader_axes)];
  std::size_t size = 0;
  template <class T>
  void add(const T &field) {
    std::memcpy(bytes + size, &field, sizeof field);
    size += sizeof field;
  }
};

value_bytes bytes_of(const coord_axes &axes) {
  value_bytes b;
  b.add(axes);  // floats and ints only: no padding
  return b;
}
value_bytes bytes_of(const shader_axes &axes) {
  value_bytes b;
  b.add(axes.frame);
  b.add(axes.normal_frame);
  return b;
}
value_bytes bytes_of(const attributes &a) {
  value_bytes b;
  b.add(a.defined);
  b.add(a.color);
  b.add(a.default_color);
  b.add(a.shader);
  b.add(a.second_shader);
  b.add(a.render_mode);
  b.add(a.edge_mode);
  b.add(a.shading);
  b.add(a.shadows);
  b.add(a.reflections);
  b.add(a.refractions);
  return b;
}

value_bytes bytes_of(const inst_shape &shape) {
  value_bytes b;
  b.add(shape.u_min);
  b.add(shape.u_max);
  b.add(shape.v_min);
  b.add(shape.v_max);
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
          b.add(value);  // a float or a pointer
        }
      },
      shape.data);
  return b;
}

// Eight bytes at a time, the last word filled out with zeros.
std::size_t hash_of(const value_bytes &b) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < b.size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, b.bytes + i, std::min<std::size_t>(8, b.size - i));
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  return std::size_t(h);
}

// One kind of shared record: the records by the hash of their bytes.
template <class T>
class shared_table {
 public:
  const T *share(const T &value) {
    const value_bytes b = bytes_of(value);
    // Instances made one after another often hold the same value.
    if (last && same_bytes(bytes_of(last->value), b)) {
      last->holders++;
      return &last->value;
    }
    const std::size_t hash = hash_of(b);
    auto [first, end] = by_hash.equal_range(hash);
    for (auto it = first; it != end; ++it) {
      entry *e = it->second;
      if (same_bytes(bytes_of(e->value), b)) {
        e->holders++;
        last = e;
        return &e->value;
      }
    }
    entry *e = records.take_unset();
    e->value = value;
    e->hash = hash;
    e->holders = 1;
    by_hash.emplace(hash, e);
    last = e;
    return &e->value;
  }
  static void hold(const T *value) {
    if (value) entry_of(value)->holders++;
  }
  void release(const T *value) {
    if (!value) return;
    entry *e = entry_of(value);
    if (--e->holders > 0) return;
    if (last == e) last = nullptr;
    auto [first, end] = by_hash.equal_range(e->hash);
    for (auto it = first; it != end; ++it) {
      if (it->second == e) {
        by_hash.erase(it);
        break;
      }
    }
    records.give(e);
  }
  void reset() {
    last = nullptr;
    by_hash.clear();
    records.reset();
  }
  std::size_t size() const { return by_hash.size(); }

 private:
  // The value first: a holder's pointer to it is the entry's address.
  struct entry {
    T value;
    std::size_t hash;
    int holders;
  };
  static entry *entry_of(const T *value) {
    return reinterpret_cast<entry *>(const_cast<T *>(value));
  }
  static bool same_bytes(const value_bytes &a, const value_bytes &b) {
    return a.size == b.size && std::memcmp(a.bytes, b.bytes, a.size) == 0;
  }
  record_pool<entry, 64> records;
  entry *last = nullptr;  // the record shared last
  std::unordered_multimap<std::size_t, entry *> by_hash;
};

shared_table<coord_axes> frames;
shared_table<shader_axes> shader_frames;
shared_table<attributes> attribute_records;
shared_table<inst_shape> shapes;

bool is_default(const coord_axes *axes) { return axes == &identity_coord_axes; }
bool is_default(const attributes *a) { return a == &default_attributes; }
bool is_default(const inst_shape *shape) { return shape == &no_inst_shape; }

}  // namespace

void reset_shared_records() {
  frames.reset();
  shader_frames.reset();
  attribute_records.reset();
  shapes.reset();
}

const coord_axes *share_coord_axes(const coord_axes &axes) { return frames.share(axes); }
const shader_axes *share_shader_axes(const shader_axes &axes) { return shader_frames.share(axes); }
const attributes *share_attributes(const attributes &a) { return attribute_records.share(a); }
const inst_shape *share_inst_shape(const inst_shape &shape) { return shapes.share(shape); }

void hold_coord_axes(const coord_axes *axes) {
  if (!is_default(axes)) shared_table<coord_axes>::hold(axes);
}
void hold_shader_axes(const shader_axes *axes) { shared_table<shader_axes>::hold(axes); }
void hold_attributes(const attributes *a) {
  if (!is_default(a)) shared_table<attributes>::hold(a);
}
void hold_inst_shape(const inst_shape *shape) {
  if (!is_default(shape)) shared_table<inst_shape>::hold(shape);
}

void release_coord_axes(const coord_axes *axes) {
  if (!is_default(axes)) frames.release(axes);
}
void release_shader_axes(const shader_axes *axes) { shader_frames.release(axes); }
void release_attributes(const attributes *a) {
  if (!is_default(a)) attribute_records.release(a);
}
void release_inst_shape(const inst_shape *shape) {
  if (!is_default(shape)) shapes.release(shape);
}

shared_record_counts shared_records_kept() {
  return {frames.size(), shader_frames.size(), attribute_records.size(), shapes.size()};
}
