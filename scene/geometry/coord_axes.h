// Coordinate axes: a frame with its inverse and the alignment of every
// axis of both, so that aligned axes are carried without the
// multiplications that would only add zeros.
#pragma once

#include "base/trans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Which coordinate axis a vector lies along; a zero vector is X_aligned.
// A byte each: every placed instance and primary object keeps six.
enum axis_alignment : unsigned char { X_aligned = 0, Y_aligned = 1, Z_aligned = 2, unaligned = 3 };

// The four parts always agree: make_coord_axes rebuilds them together.
// The alignments leave two bytes of padding at the end, which copies need
// not keep: compare frames field by field.
struct coord_axes {
  ::trans trans;    // local to parent
  ::trans inverse;  // parent to local
  axis_alignment alignment[3];          // of trans.X_axis, Y_axis, Z_axis
  axis_alignment inverse_alignment[3];  // of inverse's axes
};

// make_coord_axes(identity_trans); written by init_coord_axes.
extern coord_axes identity_coord_axes;

void init_coord_axes();

axis_alignment axis_alignment_of(vec3 v);
void trans_alignments(trans t, axis_alignment alignment[3]);

coord_axes make_coord_axes(trans t);
coord_axes make_normal_coord_axes(float ox, float oy, float oz, float xx, float xy,
                                  float xz, float yx, float yy, float yz, float zx,
                                  float zy, float zz);
// Kept without a caller: nothing calls it yet.
coord_axes invert_coord_axes(const coord_axes &axes);

// An alignment outside the four: the case-not-handled stop.
[[noreturn]] void bad_axis_alignment();

// base + v.x X + v.y Y + v.z Z by the frame t whose axes have the given
// alignments: a zero component adds nothing, an aligned axis adds to its
// own coordinate only. Sums in double, in the order x, y, z, as
// xform_vector makes them; the order and the rounding to float at the end
// are what the pictures depend on (trans.cpp says how an inline carry can
// lose that rounding).
//
// carry_by is the carry for one set of alignments, fixed when it is
// compiled, so that it makes no choice per axis. A frame whose every axis
// lies along its own coordinate (a moved and scaled one, the most common)
// is carried inline; the others through the carrier of their alignments
// (axes_carry_by_table, axes_carry_ray_by_table, which stop at an
// alignment outside the four).
template <axis_alignment alignment>
inline void carry_term(double &x, double &y, double &z, float component, const vec3 &a) {
  if (component == 0) return;
  const double c = component;
  if constexpr (alignment == X_aligned || alignment == unaligned) x += c * a.x;
  if constexpr (alignment == Y_aligned || alignment == unaligned) y += c * a.y;
  if constexpr (alignment == Z_aligned || alignment == unaligned) z += c * a.z;
}

template <axis_alignment x_axis, axis_alignment y_axis, axis_alignment z_axis>
inline vec3 carry_by(vec3 base, vec3 v, const trans &t) {
  double x = base.x, y = base.y, z = base.z;
  carry_term<x_axis>(x, y, z, v.x, t.X_axis);
  carry_term<y_axis>(x, y, z, v.y, t.Y_axis);
  carry_term<z_axis>(x, y, z, v.z, t.Z_axis);
  return vec3{float(x), float(y), float(z)};
}

inline bool axes_diagonal(const axis_alignment alignment[3]) {
  return alignment[0] == X_aligned && alignment[1] == Y_aligned && alignment[2] == Z_aligned;
}

#if defined(__SSE2__)
// carry_by<X_aligned, Y_aligned, Z_aligned> in the lanes of SSE registers,
// with the same bits: a coordinate is its base's when the component is
// zero and otherwise base + c a summed in double and rounded to float. A
// vector's base is zero and still added: 0 + c a is +0 for an exact zero
// product, and the float product would differ where it underflows to a
// zero whose sign the double keeps. The fourth lanes carry zeros through
// and are never stored.
inline __m128 diagonal_lanes_load(const vec3 &v) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&v.x));
  return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}
inline void diagonal_lanes_store_into(vec3 &v, __m128 lanes) {
  _mm_storel_pi(reinterpret_cast<__m64 *>(&v.x), lanes);
  _mm_store_ss(&v.z, _mm_movehl_ps(lanes, lanes));
}
inline __m128 diagonal_of(const trans &t) {
  return _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(&t.X_axis.x), _mm_load_ss(&t.Y_axis.y)),
                       _mm_load_ss(&t.Z_axis.z));
}
inline __m128 carry_point_lanes(__m128 base, __m128 p, __m128 diagonal) {
  const __m128d low = _mm_add_pd(_mm_cvtps_pd(base),
                                 _mm_mul_pd(_mm_cvtps_pd(p), _mm_cvtps_pd(diagonal)));
  const __m128d high = _mm_add_pd(
      _mm_cvtps_pd(_mm_movehl_ps(base, base)),
      _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(p, p)), _mm_cvtps_pd(_mm_movehl_ps(diagonal, diagonal))));
  const __m128 sums = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
  const __m128 zero_component = _mm_cmpeq_ps(p, _mm_setzero_ps());
  return _mm_or_ps(_mm_and_ps(zero_component, base), _mm_andnot_ps(zero_component, sums));
}
inline __m128 carry_vector_lanes(__m128 v, __m128 diagonal) {
  return carry_point_lanes(_mm_setzero_ps(), v, diagonal);
}
#endif

// A ray carried by a frame whose axes lie along their own coordinates:
// carry_by<X_aligned, Y_aligned, Z_aligned> of its origin from the
// frame's and of its direction from zero, the same bits, stored straight
// into out (which may be the ray itself: all is read before it is
// written).
inline void carry_ray_diagonal(ray &out, const ray &r, const trans &t) {
#if defined(__SSE2__)
  const __m128 diagonal = diagonal_of(t);
  const __m128 origin =
      carry_point_lanes(diagonal_lanes_load(t.origin), diagonal_lanes_load(r.origin), diagonal);
  const __m128 direction = carry_vector_lanes(diagonal_lanes_load(r.direction), diagonal);
  diagonal_lanes_store_into(out.origin, origin);
  diagonal_lanes_store_into(out.direction, direction);
#else
  out = ray{carry_by<X_aligned, Y_aligned, Z_aligned>(t.origin, r.origin, t),
            carry_by<X_aligned, Y_aligned, Z_aligned>(vec3{0, 0, 0}, r.direction, t)};
#endif
}

// Whether carry_by of the frame t with those alignments gives every
// vector back as it is: its axes lie along their own coordinates with
// length 1 (the origin, which vectors do not meet, may be anything).
// The points too when the origin is also zero.
inline bool carries_vectors_as_identity(const trans &t, const axis_alignment alignment[3]) {
  return axes_diagonal(alignment) && t.X_axis.x == 1 && t.Y_axis.y == 1 && t.Z_axis.z == 1;
}
inline bool carries_as_identity(const trans &t, const axis_alignment alignment[3]) {
  return carries_vectors_as_identity(t, alignment) && t.origin.x == 0 && t.origin.y == 0 &&
         t.origin.z == 0;
}
// carry_by of such a frame from a base of zeros (of either sign), without
// the sums: a zero component leaves the base's coordinate, any other
// comes through (0 + c is c exactly, and c is a float already).
inline vec3 carry_as_identity(vec3 base, vec3 v) {
  return vec3{v.x == 0 ? base.x : v.x, v.y == 0 ? base.y : v.y, v.z == 0 ? base.z : v.z};
}

vec3 axes_carry_by_table(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]);
void axes_carry_ray_by_table(ray &r, const trans &t, const axis_alignment alignment[3]);

inline vec3 axes_carry(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]) {
  if (axes_diagonal(alignment)) return carry_by<X_aligned, Y_aligned, Z_aligned>(base, v, t);
  return axes_carry_by_table(base, v, t, alignment);
}

// A ray's origin (a point) and direction (a vector) by the same frame.
inline void axes_carry_ray(ray &r, const trans &t, const axis_alignment alignment[3]) {
  if (!axes_diagonal(alignment)) return axes_carry_ray_by_table(r, t, alignment);
  carry_ray_diagonal(r, r, t);
}
// axes_carry_ray of in, written to out, which is not in: a diagonal
// frame's carry reads in and writes out without a copy between.
inline void axes_carry_ray_to(ray &out, const ray &in, const trans &t,
                              const axis_alignment alignment[3]) {
  if (!axes_diagonal(alignment)) {
    out = in;
    return axes_carry_ray_by_table(out, t, alignment);
  }
  carry_ray_diagonal(out, in, t);
}

// Local to parent, in place.
inline void axes_xform_vector(vec3 &v, const coord_axes &axes) {
  v = axes_carry(vec3{0, 0, 0}, v, axes.trans, axes.alignment);
}
inline void axes_xform_point(vec3 &p, const coord_axes &axes) {
  p = axes_carry(axes.trans.origin, p, axes.trans, axes.alignment);
}
inline void axes_xform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes) {
  axes_xform_vector(a, axes);
  axes_xform_vector(b, axes);
}
inline void axes_xform_ray(ray &r, const coord_axes &axes) {
  axes_carry_ray(r, axes.trans, axes.alignment);
}
void axes_xform_trans(trans &t, const coord_axes &axes);
void axes_xform_axes(coord_axes &a, const coord_axes &axes);

// Parent to local, in place.
inline void axes_unxform_vector(vec3 &v, const coord_axes &axes) {
  v = axes_carry(vec3{0, 0, 0}, v, axes.inverse, axes.inverse_alignment);
}
inline void axes_unxform_point(vec3 &p, const coord_axes &axes) {
  p = axes_carry(axes.inverse.origin, p, axes.inverse, axes.inverse_alignment);
}
inline void axes_unxform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes) {
  axes_unxform_vector(a, axes);
  axes_unxform_vector(b, axes);
}
inline void axes_unxform_ray(ray &r, const coord_axes &axes) {
  axes_carry_ray(r, axes.inverse, axes.inverse_alignment);
}
void axes_unxform_trans(trans &t, const coord_axes &axes);
void axes_unxform_axes(coord_axes &a, const coord_axes &axes);

// The vector v carried by the frame t as axes_carry carries it from the
// base of zeros, whatever t's alignments, with no choice per term: all
// nine products summed. False (out then means nothing) when the result
// is not finite, and the caller carries v as axes_carry does; a finite
// result has axes_carry's bits. Inline: a primary ray carries its
// direction so into every object it is tested on, and the rounding to
// float of each coordinate happens at out, before any further use.
//
// Each coordinate is summed in double from +0 in the order X, Y, Z and
// rounded to float at the end, as carry_by sums it. A product of two
// floats is exact in double. carry_by leaves out the products of a zero
// component and those of the coordinates its alignments say are zero;
// added here, they are zeros of either sign, and a sum that starts at +0
// is never -0 (x + y is -0 only for -0 + -0), so adding a zero changes
// no sum. That fails only for a product that is not finite (0 x inf is
// NaN), and a sum that takes one in is never finite again: a finite
// result had none.
inline bool carry_finite_vector(vec3 v, const trans &t, vec3 &out) {
#if defined(__SSE2__)
  // x and y in the two lanes of an SSE register, each lane summed as
  // below, z apart; a coordinate is finite when its magnitude lies below
  // infinity (a NaN compares false).
  const __m128d c0 = _mm_set1_pd(v.x), c1 = _mm_set1_pd(v.y), c2 = _mm_set1_pd(v.z);
  auto axis_xy = [](const vec3 &a) {
    return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&a.x)));
  };
  __m128d xy = _mm_add_pd(_mm_setzero_pd(), _mm_mul_pd(c0, axis_xy(t.X_axis)));
  xy = _mm_add_pd(xy, _mm_mul_pd(c1, axis_xy(t.Y_axis)));
  xy = _mm_add_pd(xy, _mm_mul_pd(c2, axis_xy(t.Z_axis)));
  double z = 0.0 + double(v.x) * t.X_axis.z;
  z += double(v.y) * t.Y_axis.z;
  z += double(v.z) * t.Z_axis.z;
  const __m128 lanes = _mm_movelh_ps(_mm_cvtpd_ps(xy), _mm_cvtpd_ps(_mm_set_sd(z)));
  diagonal_lanes_store_into(out, lanes);
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), lanes);
  return (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff()))) & 7) == 7;
#else
  const double c0 = v.x, c1 = v.y, c2 = v.z;
  double x = 0.0 + c0 * t.X_axis.x, y = 0.0 + c0 * t.X_axis.y, z = 0.0 + c0 * t.X_axis.z;
  x += c1 * t.Y_axis.x;
  y += c1 * t.Y_axis.y;
  z += c1 * t.Y_axis.z;
  x += c2 * t.Z_axis.x;
  y += c2 * t.Z_axis.y;
  z += c2 * t.Z_axis.z;
  out = vec3{float(x), float(y), float(z)};
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
#endif
}

void print_axis_alignment(axis_alignment alignment);  // kept without a caller: a debugging aid
void print_coord_axes(const coord_axes &axes);  // kept without a caller: a debugging aid
