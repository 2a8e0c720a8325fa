// Coordinate axes: frames carried both ways, with shortcuts on the axes
// that lie along a coordinate axis.

#include "scene/coord_axes.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"

static const char *const alignment_names[] = {"X_aligned", "Y_aligned", "Z_aligned",
                                              "unaligned"};

coord_axes identity_coord_axes;

void init_coord_axes() {
  init_vec3();
  init_trans();
  identity_coord_axes = make_coord_axes(identity_trans);
}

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
  trans_alignments(axes.inverse, axes.inverse_alignment);
  return axes;
}

coord_axes make_normal_coord_axes(float ox, float oy, float oz, float xx, float xy,
                                  float xz, float yx, float yy, float yz, float zx,
                                  float zy, float zz) {
  return make_coord_axes(
      normal_trans(make_trans(ox, oy, oz, xx, xy, xz, yx, yy, yz, zx, zy, zz)));
}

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

// base + v.x X + v.y Y + v.z Z by the frame t whose axes have the given
// alignments: a zero component adds nothing, an aligned axis adds to its
// own coordinate only. Sums in double, as xform_vector makes them.
static vec3 carry(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]) {
  const float component[3] = {v.x, v.y, v.z};
  const vec3 *axis[3] = {&t.X_axis, &t.Y_axis, &t.Z_axis};
  double r[3] = {base.x, base.y, base.z};
  for (int i = 0; i < 3; i++) {
    double c = component[i];
    if (c == 0) continue;
    const vec3 &a = *axis[i];
    switch (alignment[i]) {
      case X_aligned: r[0] += c * a.x; break;
      case Y_aligned: r[1] += c * a.y; break;
      case Z_aligned: r[2] += c * a.z; break;
      case unaligned:
        r[0] += c * a.x;
        r[1] += c * a.y;
        r[2] += c * a.z;
        break;
      default: CASE_NOT_HANDLED();
    }
  }
  return vec3_make(r[0], r[1], r[2]);
}

// The three carriers, by either side of the record: trans with alignment
// (local to parent) or inverse with inverse_alignment (parent to local).
static void carry_vector(vec3 &v, const trans &frame, const axis_alignment alignment[3]) {
  v = carry(vec3_zero, v, frame, alignment);
}

static void carry_point(vec3 &p, const trans &frame, const axis_alignment alignment[3]) {
  p = carry(frame.origin, p, frame, alignment);
}

// The frame comes by value: t may be the frame itself.
static void carry_trans(trans &t, trans frame, const axis_alignment alignment[3]) {
  carry_point(t.origin, frame, alignment);
  carry_vector(t.X_axis, frame, alignment);
  carry_vector(t.Y_axis, frame, alignment);
  carry_vector(t.Z_axis, frame, alignment);
}

void axes_xform_vector(vec3 &v, const coord_axes &axes) {
  carry_vector(v, axes.trans, axes.alignment);
}

void axes_xform_point(vec3 &p, const coord_axes &axes) {
  carry_point(p, axes.trans, axes.alignment);
}

void axes_xform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes) {
  carry_vector(a, axes.trans, axes.alignment);
  carry_vector(b, axes.trans, axes.alignment);
}

void axes_xform_ray(ray &r, const coord_axes &axes) {
  carry_point(r.origin, axes.trans, axes.alignment);
  carry_vector(r.direction, axes.trans, axes.alignment);
}

void axes_xform_trans(trans &t, const coord_axes &axes) {
  carry_trans(t, axes.trans, axes.alignment);
}

void axes_xform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.trans, axes.alignment);
  a = make_coord_axes(t);
}

void axes_unxform_vector(vec3 &v, const coord_axes &axes) {
  carry_vector(v, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_point(vec3 &p, const coord_axes &axes) {
  carry_point(p, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes) {
  carry_vector(a, axes.inverse, axes.inverse_alignment);
  carry_vector(b, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_ray(ray &r, const coord_axes &axes) {
  carry_point(r.origin, axes.inverse, axes.inverse_alignment);
  carry_vector(r.direction, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_trans(trans &t, const coord_axes &axes) {
  carry_trans(t, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.inverse, axes.inverse_alignment);
  a = make_coord_axes(t);
}

void print_axis_alignment(axis_alignment alignment) { PRINT_ENUM(alignment_names, alignment); }

void print_coord_axes(const coord_axes &axes) {
  console_printf("coord_axes with\n");
  console_printf("trans:\n");
  print_trans(axes.trans);
}
