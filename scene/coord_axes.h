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

// Local to parent, in place.
void axes_xform_vector(vec3 &v, const coord_axes &axes);
void axes_xform_point(vec3 &p, const coord_axes &axes);
void axes_xform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes);
void axes_xform_ray(ray &r, const coord_axes &axes);
void axes_xform_trans(trans &t, const coord_axes &axes);
void axes_xform_axes(coord_axes &a, const coord_axes &axes);

// Parent to local, in place.
void axes_unxform_vector(vec3 &v, const coord_axes &axes);
void axes_unxform_point(vec3 &p, const coord_axes &axes);
void axes_unxform_two_vectors(vec3 &a, vec3 &b, const coord_axes &axes);
void axes_unxform_ray(ray &r, const coord_axes &axes);
void axes_unxform_trans(trans &t, const coord_axes &axes);
void axes_unxform_axes(coord_axes &a, const coord_axes &axes);

void print_axis_alignment(axis_alignment alignment);
void print_coord_axes(const coord_axes &axes);
