// Coordinate axes: frames carried both ways, with shortcuts on the axes
// that lie along a coordinate axis.

#include "scene/geometry/coord_axes.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"

#include <array>
#include <cstddef>
#include <utility>

// The names follow the enum's values, 0 for X_aligned to 3 for unaligned; a change to the enum's
// order must be made here too.
static const char *const alignment_names[] = {"X_aligned", "Y_aligned", "Z_aligned",
                                              "unaligned"};

coord_axes identity_coord_axes;

// identity_trans is read last, after both base initialisers have run. Before this call
// identity_coord_axes has three X_aligned axes, so it is not yet an identity.
void init_coord_axes() {
  init_vec3();
  init_trans();
  identity_coord_axes = make_coord_axes(identity_trans);
}

// The zero tests are exact, and neither sign nor length matters: (-2, 0, 0) is X_aligned, while
// (1, 1e-30, 0) is unaligned and takes the full sums.
axis_alignment axis_alignment_of(vec3 v) {
  if (v.y == 0 && v.z == 0) return X_aligned;
  if (v.x == 0 && v.z == 0) return Y_aligned;
  if (v.x == 0 && v.y == 0) return Z_aligned;
  return unaligned;
}

void trans_alignments(trans t, axis_alignment alignment[3]) {
  alignment[0] = axis_alignment_of(t.X_axis);
  alignment[1] = axis_alignment_of(t.Y_axis);
  alignment[2] = axis_alignment_of(t.Z_axis);
}

coord_axes make_coord_axes(trans t) {
  coord_axes axes;
  axes.trans = t;
  axes.inverse = invert_trans(t);
  trans_alignments(axes.trans, axes.alignment);
  // The inverse needs its own test: axes along Y, Z, X have an inverse whose axes lie along Z, X,
  // Y.
  trans_alignments(axes.inverse, axes.inverse_alignment);
  return axes;
}

coord_axes make_normal_coord_axes(float ox, float oy, float oz, float xx, float xy,
                                  float xz, float yx, float yy, float yz, float zx,
                                  float zy, float zz) {
  // The frame goes through normal_trans first, so the inverse and alignments describe the frame
  // that is stored, not the numbers passed in.
  return make_coord_axes(
      normal_trans(make_trans(ox, oy, oz, xx, xy, xz, yx, yy, yz, zx, zy, zz)));
}

// Nothing is computed: the two halves trade places, so inverting twice gives back the same bits.
coord_axes invert_coord_axes(const coord_axes &axes) {
  coord_axes inverted;
  inverted.trans = axes.inverse;
  inverted.inverse = axes.trans;
  for (int i = 0; i < 3; i++) {
    inverted.alignment[i] = axes.inverse_alignment[i];
    inverted.inverse_alignment[i] = axes.alignment[i];
  }
  return inverted;
}

/* Carrying with shortcuts */

void bad_axis_alignment() { CASE_NOT_HANDLED(); }

namespace {
// The carriers by alignments, at 16 a0 + 4 a1 + a2.
constexpr int alignment_count = 4;
// 64 carriers, one for each triple. The diagonal triple has one too, at 16 * 0 + 4 * 1 + 2 = 6,
// though axes_carry handles it inline.
constexpr int carrier_count = alignment_count * alignment_count * alignment_count;

template <int code>
constexpr axis_alignment alignment_at(int shift) {
  // Two bits per axis: code 27 is 01 10 11, so shifts 4, 2 and 0 give Y_aligned, Z_aligned and
  // unaligned.
  return axis_alignment((code >> shift) & 3);
}

template <int code>
vec3 carry_coded(vec3 base, vec3 v, const trans &t) {
  return carry_by<alignment_at<code>(4), alignment_at<code>(2), alignment_at<code>(0)>(base, v, t);
}

template <int code>
void carry_ray_coded(ray &r, const trans &t) {
  constexpr axis_alignment a0 = alignment_at<code>(4), a1 = alignment_at<code>(2),
                           a2 = alignment_at<code>(0);
  // The direction starts from zero, so the frame's origin moves only the ray's origin. Both are
  // computed before r is overwritten.
  r = ray{carry_by<a0, a1, a2>(t.origin, r.origin, t),
          carry_by<a0, a1, a2>(vec3{0, 0, 0}, r.direction, t)};
}

using carrier = vec3 (*)(vec3, vec3, const trans &);
using ray_carrier = void (*)(ray &, const trans &);

// The pack expands in order, so entry n is carry_coded<n>; carrier_code must pack the alignments
// just as alignment_at unpacks them.
template <std::size_t... codes>
constexpr std::array<carrier, carrier_count> carriers_of(std::index_sequence<codes...>) {
  return {&carry_coded<int(codes)>...};
}
template <std::size_t... codes>
constexpr std::array<ray_carrier, carrier_count> ray_carriers_of(std::index_sequence<codes...>) {
  return {&carry_ray_coded<int(codes)>...};
}

constexpr std::array<carrier, carrier_count> carriers =
    carriers_of(std::make_index_sequence<carrier_count>{});
constexpr std::array<ray_carrier, carrier_count> ray_carriers =
    ray_carriers_of(std::make_index_sequence<carrier_count>{});

// alignment_count is a power of two: an alignment at or past it sets a
// bit that the OR of the three keeps.
static_assert((alignment_count & (alignment_count - 1)) == 0);
int carrier_code(const axis_alignment alignment[3]) {
  const unsigned a0 = unsigned(alignment[0]), a1 = unsigned(alignment[1]),
                 a2 = unsigned(alignment[2]);
  if ((a0 | a1 | a2) >= unsigned(alignment_count)) bad_axis_alignment();
  // Y_aligned, Z_aligned, unaligned gives (1 * 4 + 2) * 4 + 3 = 27. The stop above does not
  // return, so the index stays within 0..63.
  return int((a0 * alignment_count + a1) * alignment_count + a2);
}
}  // namespace

vec3 axes_carry_by_table(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]) {
  return carriers[size_t(carrier_code(alignment))](base, v, t);
}

void axes_carry_ray_by_table(ray &r, const trans &t, const axis_alignment alignment[3]) {
  ray_carriers[size_t(carrier_code(alignment))](r, t);
}

namespace {
// The frame comes by value: t may be the frame itself.
void carry_trans(trans &t, trans frame, const axis_alignment alignment[3]) {
  // The origin is carried as a point and the axes as vectors: with a frame at (5, 0, 0) that
  // doubles x, an origin (1, 0, 0) goes to (7, 0, 0) and an axis (1, 0, 0) to (2, 0, 0).
  t.origin = axes_carry(frame.origin, t.origin, frame, alignment);
  t.X_axis = axes_carry(vec3{0, 0, 0}, t.X_axis, frame, alignment);
  t.Y_axis = axes_carry(vec3{0, 0, 0}, t.Y_axis, frame, alignment);
  t.Z_axis = axes_carry(vec3{0, 0, 0}, t.Z_axis, frame, alignment);
}
}  // namespace

void axes_xform_trans(trans &t, const coord_axes &axes) {
  carry_trans(t, axes.trans, axes.alignment);
}

void axes_xform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.trans, axes.alignment);
  // Carrying can change which axes are aligned, so the inverse and all alignments are rebuilt. a
  // is written only here, so it may be the same object as axes.
  a = make_coord_axes(t);
}

// Undoes axes_xform_trans by the same carry with the stored inverse, up to rounding.
void axes_unxform_trans(trans &t, const coord_axes &axes) {
  carry_trans(t, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.inverse, axes.inverse_alignment);
  a = make_coord_axes(t);
}

void print_axis_alignment(axis_alignment alignment) { PRINT_ENUM(alignment_names, alignment); }

// Only trans is printed, as the inverse and the alignments derive from it.
void print_coord_axes(const coord_axes &axes) {
  console_printf("coord_axes with\n");
  console_printf("trans:\n");
  print_trans(axes.trans);
}
