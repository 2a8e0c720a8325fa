// Coordinate axes: a frame with its inverse and the alignment of every
// axis of both, so that aligned axes are carried without the
// multiplications that would only add zeros.
#pragma once

#include "base/trans.h"

// Which coordinate axis a vector lies along; a zero vector is X_aligned.
enum axis_alignment : int { X_aligned = 0, Y_aligned = 1, Z_aligned = 2, unaligned = 3 };

// The four parts always agree: make_coord_axes rebuilds them together.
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
coord_axes invert_coord_axes(const coord_axes &axes);

// An alignment outside the four: the case-not-handled stop.
[[noreturn]] void bad_axis_alignment();

// base + v.x X + v.y Y + v.z Z by the frame t whose axes have the given
// alignments: a zero component adds nothing, an aligned axis adds to its
// own coordinate only. Sums in double, in the order x, y, z, as
// xform_vector makes them. Inline: every ray and every conversion of a
// shaded point carries through here.
inline void axes_carry_axis(double &x, double &y, double &z, float component, const vec3 &a,
                       axis_alignment alignment) {
  if (component == 0) return;
  const double c = component;
  switch (alignment) {
    case X_aligned: x += c * a.x; return;
    case Y_aligned: y += c * a.y; return;
    case Z_aligned: z += c * a.z; return;
    case unaligned:
      x += c * a.x;
      y += c * a.y;
      z += c * a.z;
      return;
  }
  bad_axis_alignment();
}

inline vec3 axes_carry(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]) {
  double x = base.x, y = base.y, z = base.z;
  axes_carry_axis(x, y, z, v.x, t.X_axis, alignment[0]);
  axes_carry_axis(x, y, z, v.y, t.Y_axis, alignment[1]);
  axes_carry_axis(x, y, z, v.z, t.Z_axis, alignment[2]);
  return vec3{float(x), float(y), float(z)};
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
  axes_xform_point(r.origin, axes);
  axes_xform_vector(r.direction, axes);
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
  axes_unxform_point(r.origin, axes);
  axes_unxform_vector(r.direction, axes);
}
void axes_unxform_trans(trans &t, const coord_axes &axes);
void axes_unxform_axes(coord_axes &a, const coord_axes &axes);

void print_axis_alignment(axis_alignment alignment);
void print_coord_axes(const coord_axes &axes);
