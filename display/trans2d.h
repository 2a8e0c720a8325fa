// Affine transformations in the plane, the 2-D counterpart of trans.
//
// A trans2d maps a local point p to origin + p.x X_axis + p.y Y_axis and
// a local vector v to v.x X_axis + v.y Y_axis. The logo places each of
// its glyph cells with one. Passed by value.
#pragma once

#include "base/vectors.h"

struct trans2d {
  vec2 origin;
  vec2 X_axis;
  vec2 Y_axis;
};

// A point and a direction in the plane.
struct ray2d {
  vec2 origin;
  vec2 direction;
};

// Origin zero and the unit axes; written by init_trans2d.
extern trans2d identity_trans2d;

// Run start: sets identity_trans2d (after init_vec2).
void init_trans2d();

// Carrying by t, in place.
void trans2d_vector(vec2 &v, trans2d t);
void trans2d_point(vec2 &p, trans2d t);
void trans2d_ray(ray2d &r, trans2d t);  // kept without a caller: nothing calls it yet
// s becomes t applied after s: a point goes first through the old s,
// then through t.
void trans2d_trans(trans2d &s, trans2d t);

// "trans with" and one line per vector, "% .5E" each value.
void print_trans2d(trans2d t);  // kept without a caller: a debugging aid
