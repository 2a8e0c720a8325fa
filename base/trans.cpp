// Affine transformations: carrying, composition, inverse, normal frames,
// frames from a direction and rotations in degrees.

#include "base/trans.h"

#include "base/console.h"

#include <cmath>

trans identity_trans;

void init_trans() { identity_trans = trans{vec3_zero, vec3_x, vec3_y, vec3_z}; }

trans make_trans(float ox, float oy, float oz, float xx, float xy, float xz,
                 float yx, float yy, float yz, float zx, float zy, float zz) {
  return trans{{ox, oy, oz}, {xx, xy, xz}, {yx, yy, yz}, {zx, zy, zz}};
}

// base + v.x X + v.y Y + v.z Z, summed in double from the base in the
// order x, y, z, each coordinate rounded to float once, at the end. A
// product of two floats is exact in double, so the three additions and
// the last rounding are all the rounding there is, and the order of the
// additions is load-bearing: carry_by (coord_axes.h) adds in the same one.
//
// Kept out of line on purpose. With this body inline in a caller, GCC 12
// at -O2 vectorizes the x and y sums as a pair of doubles (SLP) and, where
// the caller goes on with the result, uses those doubles in place of their
// roundings to float: transform_vertex_normal then normalises the unrounded
// x and y of the carried normal, about half the normals change in their
// last bit, and vertex-shaded pictures at facets 32 (examples/shaded.kepl
// among them) change. Neither FMA nor x87 play a part (there is no -march,
// and -ffp-contract=off changes nothing); with -fno-tree-slp-vectorize the
// inline body gives the same pictures. An inline carry must keep the
// rounding to float between carrying and any further use.
static vec3 combine(vec3 base, vec3 v, const trans &t) {
  return vec3_make(base.x + double(v.x) * t.X_axis.x + double(v.y) * t.Y_axis.x +
                       double(v.z) * t.Z_axis.x,
                   base.y + double(v.x) * t.X_axis.y + double(v.y) * t.Y_axis.y +
                       double(v.z) * t.Z_axis.y,
                   base.z + double(v.x) * t.X_axis.z + double(v.y) * t.Y_axis.z +
                       double(v.z) * t.Z_axis.z);
}

void xform_vector(vec3 &v, const trans &t) { v = combine(vec3{0, 0, 0}, v, t); }

void xform_point(vec3 &p, const trans &t) { p = combine(t.origin, p, t); }

void xform_two_vectors(vec3 &a, vec3 &b, const trans &t) {
  xform_vector(a, t);
  xform_vector(b, t);
}

void xform_ray(ray &r, const trans &t) {
  xform_point(r.origin, t);
  xform_vector(r.direction, t);
}

void xform_trans(trans &a, trans t) {
  xform_point(a.origin, t);
  xform_vector(a.X_axis, t);
  xform_vector(a.Y_axis, t);
  xform_vector(a.Z_axis, t);
}

trans invert_trans(trans t) {
  float d = vec3_triple(t.X_axis, t.Y_axis, t.Z_axis);
  if (d == 0) d = 1e-6f;  // singular: a huge but finite inverse
  double k = 1.0 / d;
  // The rows of the inverse matrix.
  vec3 r1 = vec3_scale(vec3_cross(t.Y_axis, t.Z_axis), k);
  vec3 r2 = vec3_scale(vec3_cross(t.Z_axis, t.X_axis), k);
  vec3 r3 = vec3_scale(vec3_cross(t.X_axis, t.Y_axis), k);
  vec3 back = vec3_negate(t.origin);
  trans inverse;
  inverse.X_axis = vec3{r1.x, r2.x, r3.x};
  inverse.Y_axis = vec3{r1.y, r2.y, r3.y};
  inverse.Z_axis = vec3{r1.z, r2.z, r3.z};
  inverse.origin = vec3{vec3_dot(r1, back), vec3_dot(r2, back), vec3_dot(r3, back)};
  return inverse;
}

trans normal_trans(trans t) {
  vec3 x = vec3_cross(t.Y_axis, t.Z_axis);
  vec3 y = vec3_cross(t.Z_axis, t.X_axis);
  vec3 z = vec3_cross(t.X_axis, t.Y_axis);
  // The cofactor matrix is d times the inverse transpose: under a mirroring
  // (d < 0) it would turn normals inside out, so take |d| instead.
  if (vec3_triple(t.X_axis, t.Y_axis, t.Z_axis) < 0) {
    x = vec3_negate(x);
    y = vec3_negate(y);
    z = vec3_negate(z);
  }
  return trans{vec3_zero, x, y, z};
}

trans trans_from_direction(vec3 origin, vec3 direction) {
  trans frame;
  frame.origin = origin;
  if (vec3_equal(direction, vec3_zero)) {
    frame.X_axis = vec3_x;
    frame.Y_axis = vec3_y;
    frame.Z_axis = vec3_scale(vec3_z, 1e-6);
    return frame;
  }
  vec3 u = std::fabs(direction.y) > 1e-6 || std::fabs(direction.z) > 1e-6
               ? vec3_perpendicular(vec3_x, direction)
               : vec3_perpendicular(vec3_y, direction);
  frame.Z_axis = direction;
  frame.X_axis = vec3_normalize(u);
  frame.Y_axis = vec3_normalize(vec3_cross(direction, frame.X_axis));
  return frame;
}

void perpendicular_axes(vec3 n, vec3 &u, vec3 &v) {
  if (std::fabs(n.y) > 1e-6 || std::fabs(n.z) > 1e-6)
    u = vec3_perpendicular(vec3_x, n);
  else if (std::fabs(n.x) > 1e-6)
    u = vec3_perpendicular(vec3_y, n);
  else
    u = vec3_x;
  v = vec3_cross(u, n);
}

vec3 normalized_cross(vec3 a, vec3 b) { return vec3_normalize(vec3_cross(a, b)); }

bool normalized_cross_equal(vec3 a, vec3 b, vec3 c, vec3 d) {
  return vec3_equal(normalized_cross(a, b), normalized_cross(c, d));
}

// cos and sin of an angle in degrees, each rounded to float.
static void turn_factors(double degrees, double &c, double &s) {
  double radians = degrees * 3.14159265358 / 180;
  c = float(std::cos(radians));
  s = float(std::sin(radians));
}

void rotate_vector_x(vec3 &v, double degrees) {
  double c, s;
  turn_factors(degrees, c, s);
  v = vec3_make(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
}

void rotate_vector_y(vec3 &v, double degrees) {
  double c, s;
  turn_factors(degrees, c, s);
  v = vec3_make(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

void rotate_vector_z(vec3 &v, double degrees) {
  double c, s;
  turn_factors(degrees, c, s);
  v = vec3_make(v.x * c - v.y * s, v.y * c + v.x * s, v.z);
}

void rotate_vector_xyz(vec3 &v, double x_degrees, double y_degrees, double z_degrees) {
  rotate_vector_x(v, x_degrees);
  rotate_vector_y(v, y_degrees);
  rotate_vector_z(v, z_degrees);
}

static void print_labelled(const char *label, vec3 v) {
  console_printf("%s = % .5E% .5E% .5E\n", label, v.x, v.y, v.z);
}

void print_trans(trans t) {
  console_printf("trans with\n");
  print_labelled("origin", t.origin);
  print_labelled("X_axis", t.X_axis);
  print_labelled("Y_axis", t.Y_axis);
  print_labelled("Z_axis", t.Z_axis);
}
