// Screen bins for the primary rays of a perspective picture.
//
// The picture is cut into boxels of 8 x 8 pixels. The database is walked
// from the top-level instance in camera space and cut into primary
// objects: every primitive, and every instance of a declaration that
// looks small on the screen, each with its frames and attributes
// composed and its hit path fixed. A primary object is listed, nearest
// first, in the boxels whose centres its projected bounds cover or lie
// within a boxel's half width and height of their outline, so that every
// ray and sample of a pixel that can hit it finds it in the pixel's
// boxel; unbounded ones, small declarations that hold a plane, and those
// whose outline the view cannot place within a small part of a pixel (too
// near the eye, or in a view as narrow as one of a field of view of
// nearly 0 or 360 degrees) are tested for every pixel.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/ray_objects.h"

// The primitive kinds whose camera ray test is made without a call.
enum primary_test : unsigned char { primary_general, primary_whole_sphere, primary_plane };

// How far beyond its outline a camera ray's point may lie and still meet
// the object (rounding, and more).
constexpr float outline_margin = 0.5f;

// A primitive is tested where it lies in camera space through its
// composed frame; an instance of a declaration through a copy of its
// own, whose frames are in camera space and attributes merged. One is
// made for every primitive the picture shows: it keeps only what a
// camera ray's test reads.
struct primary_object {
  ray_object_inst *source;  // the database instance
  // Camera space to the source's own: the inverse of its frame in camera
  // space, with the alignments of its axes, which a ray is carried by.
  trans to_object;
  axis_alignment to_object_alignment[3];
  // A primitive whose test a camera ray from the eye makes inline (a whole
  // sphere or a plane), or primary_general.
  primary_test quick;
  int copy;  // of a kind-0 source only, in the copies of the bins (owned); -1 for a primitive
  int path;                 // primary_object_path: the kind-0 instances above the source
  float depth;              // from the eye to the nearest point of its bounds
  // Where its bounds' projected outline lies on the picture, in pixels,
  // widened by outline_margin: a camera ray through a point beyond it
  // misses the object. Unbounded objects span everything. While the
  // object is binned they hold the outline itself; the lists widen it.
  float reach_left, reach_top, reach_right, reach_bottom;
};

// The path of the kind-0 instances from the top-level instance down to a
// primary object's source (inst none): shared by the objects made under
// one instance.
const ray_hit &primary_object_path(const primary_object &p);
// The source's frame in camera space, composed again as the bins composed
// it: the view axes, then the path's frames, then its own.
coord_axes primary_object_frame(const primary_object &p);
// The bounds of the object in camera space.
bounds primary_object_bounds(const primary_object &p);

// The distance from the eye (the camera origin) to the nearest point of
// bounds in camera space, never more: 0 when the eye lies inside a
// non_planar one (axes its frame), infinity for the infinite kinds. A
// boxel's list is tested nearest first and stops at the first object
// whose depth is not below the hit found.
float primary_object_depth(const bounds &b, const coord_axes &axes);

// An entry of a boxel's list: the object and the entry after it (-1 ends
// the list). The lists are kept as runs of object indices, each ended by
// -1; boxel_entry_at reads them as entries.
struct boxel_entry {
  int object;  // index into the primary objects
  int next;    // -1 ends the list
};

extern int boxel_width, boxel_height;
// A boxel that would list more objects than this is crowded: instead of a
// list of its own it takes the list of the objects binned in its block
// (its row of boxels, 8 columns), in the same order, and its rays test
// only the objects binned in boxels around it.
// Run start sets the default; a smaller cap gives the same hits.
constexpr int default_boxel_list_cap = 2048;
extern int boxel_list_cap;
extern unsigned char boxels_made;
// The view axes the primary objects live under (world to camera).
extern coord_axes boxel_view_axes;

// Run start.
void reset_boxels();
// Builds the bins of the picture for the top-level instance under view.
void make_boxels(ray_object_inst *top, trans view);
// Nothing without bins; the primary objects and their copies released.
void free_boxels();

int boxel_columns();  // kept without a caller: a test entry
int boxel_rows();  // kept without a caller: a test entry
// The first entry of the list of boxel column c, row r, clamped to the
// array; -1 for none. Each list runs nearest depth first; among equal
// depths the object made last comes first.
int boxel_at(int column, int row);
// Whether that boxel is crowded (its list is the shared one).
bool boxel_crowded(int column, int row);  // kept without a caller: a test entry
boxel_entry boxel_entry_at(int index);  // kept without a caller: a test entry
primary_object &primary_object_at(int index);  // kept without a caller: a test entry
// The count of the primary objects tested for every pixel.
int always_tested_count();  // kept without a caller: a test entry
int primary_object_count();  // kept without a caller: a test entry

// Carries a ray into the boxel axes' space and tests one primary object;
// the hit names the database instances (after a miss it means nothing,
// but a primitive's test, without a copy, writes it only for a hit below
// the limit).
float primary_object_hit(primary_object &p, ray_hit &hit, ray camera_ray, double limit);
// primary_object_hit as a camera ray's walk of the lists makes it, the
// limit a float: a ray from the eye tests a whole sphere or a plane
// inline, with the same distance and hit.
float quick_primary_object_hit(primary_object &p, ray_hit &hit, const ray &camera_ray,
                               float limit);  // kept without a caller: a test entry
// The nearest hit of the camera ray through pixel (x, y) or the sample at
// (fx, fy), through the bins, testing only the objects whose outline
// holds the point; the ray comes back in world coordinates.
float cast_pixel_ray(ray &r, ray_hit &hit, int x, int y);
float cast_sample_ray(ray &r, ray_hit &hit, float fx, float fy);
