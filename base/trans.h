// Affine transformations.
//
// A trans maps a local point p to origin + p.x X_axis + p.y Y_axis +
// p.z Z_axis and a local vector the same way without the origin. The
// axes are the columns of its matrix and need be neither unit length nor
// orthogonal. Passed and returned by value, except to the carrying
// functions, which read it by const reference.
#pragma once

#include "base/vectors.h"

struct trans {
  vec3 origin;
  vec3 X_axis;
  vec3 Y_axis;
  vec3 Z_axis;
};

// Origin zero and the unit axes; written by init_trans.
extern trans identity_trans;

void init_trans();

trans make_trans(float ox, float oy, float oz, float xx, float xy, float xz,
                 float yx, float yy, float yz, float zx, float zy, float zz);

// Carrying by t, in place. xform_vector and xform_point read all of their
// input before they write, so v or p may lie inside t. Each coordinate is
// summed in double and rounded to float once; the pictures depend on that
// rounding, which is why these stay out of line (see trans.cpp).
void xform_vector(vec3 &v, const trans &t);
void xform_point(vec3 &p, const trans &t);
// Kept without a caller: nothing calls it yet.
void xform_two_vectors(vec3 &a, vec3 &b, const trans &t);
void xform_ray(ray &r, const trans &t);
void xform_trans(trans &a, trans t);  // a becomes t applied after a

// The inverse; a zero determinant is taken as 1e-6.
trans invert_trans(trans t);

// The trans that carries normals: the cofactor matrix, with the sign of
// the determinant so that normals keep their side under a mirroring.
trans normal_trans(trans t);

// A frame at origin whose Z_axis is direction (its length kept).
trans trans_from_direction(vec3 origin, vec3 direction);

// Two vectors perpendicular to n, not normalised.
void perpendicular_axes(vec3 n, vec3 &u, vec3 &v);

vec3 normalized_cross(vec3 a, vec3 b);
// Kept without a caller: nothing calls it yet.
bool normalized_cross_equal(vec3 a, vec3 b, vec3 c, vec3 d);

// Turning by an angle in degrees.
void rotate_vector_x(vec3 &v, double degrees);  // y towards z
void rotate_vector_y(vec3 &v, double degrees);  // z towards x
void rotate_vector_z(vec3 &v, double degrees);  // x towards y
// Kept without a caller: nothing calls it yet.
void rotate_vector_xyz(vec3 &v, double x_degrees, double y_degrees, double z_degrees);

void print_trans(trans t);
