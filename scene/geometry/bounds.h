// Bounds and extents: where a thing lies.
//
// A bounds is the oriented place of an object instance: the corners of
// its frame's unit square (planar) or unit cube (non_planar), or no
// corners at all for the infinite kinds. An extent is an axis-aligned
// box or square of point sets, octree cells and unit shapes. The tests
// between the two are ordered cheapest first and stop at the first
// decisive result; nothing here allocates.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"

enum bounding_kind : int { planar, non_planar, infinite_planar, infinite_non_planar };

// The faces of an extent_box, in the order of its fields. Scoped: its
// names are common words.
enum class box_side : int { left, right, front, back, bottom, top };

// Corners origin -X -Y, -X +Y, +X -Y, +X +Y: (left, front), (left, back),
// (right, front), (right, back).
struct bounding_square {
  vec3 corners[4];
};

// Corner 4i + 2j + k, with i, j, k 0 for minus and 1 for plus along X, Y
// and Z: origin -X -Y -Z first, origin +X +Y +Z last.
struct bounding_box {
  vec3 corners[8];
};

// A planar bounds uses the first 4 corners as a bounding_square, a
// non_planar one all 8 as a bounding_box, the infinite kinds none.
struct bounds {
  int bounding_kind;
  vec3 corners[8];
};

struct extent_square {
  float left, right, front, back;  // x min, x max, y min, y max
};

// Empty: minima at infinity, maxima at -infinity.
struct extent_box {
  float left, right, front, back, bottom, top;
};

// An extent_square (planar) or an extent_box (non_planar).
struct extents {
  int bounding_kind;
  union {
    extent_square square;
    extent_box box;
  };
};

// -1..1 on every axis; written by reset_unit_extents at every run start.
// unit_extent_box is the box of every unit shape.
extern extent_square unit_extent_square;
extern extent_box unit_extent_box;

void reset_unit_extents();

// The corners of t's unit square or unit cube by kind; only the kind for
// the infinite kinds.
void set_bounds(bounds &b, int kind, trans t);

void init_extent_box(extent_box &box);
void init_extent_square(extent_square &square);  // kept without a caller: nothing calls it yet
void set_unit_extent_square(extent_square &square);
void set_unit_extent_box(extent_box &box);

// Growing a box.
void extent_add_point(extent_box &box, float x, float y, float z);
void extent_add_bounds(extent_box &box, const bounds &b);  // infinite kinds add nothing
void extent_union(extent_box &box, const extent_box &other);

// Origin the centre, axes the half sizes along x, y and z (no lower
// limit: callers that need one apply it).
trans extent_axes(const extent_box &box);
vec3 extent_centre(const extent_box &box);
vec3 extent_size(const extent_box &box);  // kept without a caller: nothing calls it yet
// The 8 corners in bounding_box order.
void extent_corners(const extent_box &box, vec3 corners[8]);

// Faces included.
bool extent_contains(const extent_box &box, vec3 p);
// On some axis one maximum strictly below the other minimum; touching
// boxes are not disjoint.
bool extents_disjoint(const extent_box &a, const extent_box &b);
box_side opposite_direction(box_side side);  // kept without a caller: nothing calls it yet

// The least t > 0 at which p + t d lies on a face of the box (faces
// closed); infinity when there is none.
float extent_ray_crossing(const extent_box &box, vec3 p, vec3 d);
// The first crossing of the segment a..b lies within it, epsilon allowed
// at both ends. A segment wholly inside the box does not count.
bool segment_meets_extent(const extent_box &box, vec3 a, vec3 b);

// The overlap of a bounds with a box; axes is the bounds' own frame, whose
// unit square or cube the corners are.
bool bounds_meet_extent(const extent_box &box, const bounds &b, const coord_axes &axes);
// Every face of the box has a corner strictly beyond it; true for the
// infinite kinds.
bool bounds_cover_extent(const extent_box &box, const bounds &b);
// Every corner in the box; false for the infinite kinds.
// Kept without a caller: nothing calls it yet.
bool bounds_inside_extent(const extent_box &box, const bounds &b);

// Every corner carried local to parent / parent to local.
void xform_bounds(bounds &b, const coord_axes &axes);
// Kept without a caller: nothing calls it yet.
void unxform_bounds(bounds &b, const coord_axes &axes);

// The corner of least / greatest squared length, the first on ties;
// vec3_zero for the infinite kinds.
// Kept without a caller: nothing calls it yet.
vec3 nearest_bounds_corner_to_origin(const bounds &b);
// Kept without a caller: nothing calls it yet.
vec3 farthest_bounds_corner_from_origin(const bounds &b);

// Printers; a kind or side without a name is a case not handled.
void print_bounding_kind(int kind);
void print_box_side(int side);  // kept without a caller: a debugging aid
void print_extent_square(const extent_square &square);
void print_extent_box(const extent_box &box);
void print_extents(const extents &e);  // kept without a caller: a debugging aid
void print_bounding_square(const bounding_square &square);
void print_bounding_box(const bounding_box &box);
void print_bounds(const bounds &b);  // kept without a caller: a debugging aid
