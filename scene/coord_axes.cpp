// Coordinate axes: frames carried both ways, with shortcuts on the axes
// that lie along a coordinate axis.

#include "scene/coord_axes.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"

// Indexed by axis_alignment, so the order must follow its values 0 to 3.
static const char *const alignment_names[] = {"X_aligned", "Y_aligned", "Z_aligned",
                                              "unaligned"};

coord_axes identity_coord_axes;

void init_coord_axes() {
  init_vec3();
  init_trans();
  // Reads identity_trans, so it comes after both base initialisers.
  identity_coord_axes = make_coord_axes(identity_trans);
}

// Tests for exact zeros, ignoring sign and length: (0, -2, 0) is Y_aligned, but (1, 1e-9, 0) is
// unaligned.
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
  // The inverse needs its own alignments: axes aligned Y, Z, X have an inverse aligned Z, X, Y.
  trans_alignments(axes.inverse, axes.inverse_alignment);
  return axes;
}

coord_axes make_normal_coord_axes(float ox, float oy, float oz, float xx, float xy,
                                  float xz, float yx, float yy, float yz, float zx,
                                  float zy, float zz) {
  return make_coord_axes(
      normal_trans(make_trans(ox, oy, oz, xx, xy, xz, yx, yy, yz, zx, zy, zz)));
}

// Swaps the two halves instead of inverting again, so inverting twice restores the same values
// without rounding.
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
// The frame comes by value: t may be the frame itself.
void carry_trans(trans &t, trans frame, const axis_alignment alignment[3]) {
  // Only the origin is a point and picks up frame.origin; the axes start from zero, so translation
  // leaves them alone.
  t.origin = axes_carry(frame.origin, t.origin, frame, alignment);
  t.X_axis = axes_carry(vec3{0, 0, 0}, t.X_axis, frame, alignment);
  t.Y_axis = axes_carry(vec3{0, 0, 0}, t.Y_axis, frame, alignment);
  t.Z_axis = axes_carry(vec3{0, 0, 0}, t.Z_axis, frame, alignment);
}
}  // namespace

void axes_xform_trans(trans &t, const coord_axes &axes) {
  carry_trans(t, axes.trans, axes.alignment);
}

// Carries a copy of the frame, then rebuilds a from it, so inverse and alignments match the new
// trans. Since a is written last, it may be the same object as axes.
void axes_xform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.trans, axes.alignment);
  a = make_coord_axes(t);
}

void axes_unxform_trans(trans &t, const coord_axes &axes) {
  // The inverse must go with inverse_alignment: a wrong alignment would drop nonzero components in
  // axes_carry_axis.
  carry_trans(t, axes.inverse, axes.inverse_alignment);
}

void axes_unxform_axes(coord_axes &a, const coord_axes &axes) {
  trans t = a.trans;
  carry_trans(t, axes.inverse, axes.inverse_alignment);
  a = make_coord_axes(t);
}

void print_axis_alignment(axis_alignment alignment) { PRINT_ENUM(alignment_names, alignment); }

// Prints trans alone; the inverse and alignments follow from it.
void print_coord_axes(const coord_axes &axes) {
  console_printf("coord_axes with\n");
  console_printf("trans:\n");
  print_trans(axes.trans);
}
