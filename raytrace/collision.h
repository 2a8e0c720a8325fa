// Collision and proximity queries on the scene's view tree: the points
// of its tessellated surfaces in world coordinates, the edges between
// them traced through the ray object database, and the points nearest to
// a point or a plane.
#pragma once

#include "base/vectors.h"
#include "scene/ray_objects.h"

#include <vector>

struct view_object_inst;

// One tessellation edge in world coordinates.
struct world_segment {
  vec3 from, to;
};

// Every edge of every surface under the item, in walk order, appended.
void collect_world_segments(const view_object_inst *item, std::vector<world_segment> &out);

// The first segment, in order, that crosses the scene strictly between
// its ends: true with the world point and unit normal of the crossing.
bool first_segment_hit(const std::vector<world_segment> &segments, vec3 &point, vec3 &normal);

// The point of the item's surfaces nearest to p; vec3_zero without one.
vec3 closest_to_point(const view_object_inst *item, vec3 p);
// The point of the item's surfaces nearest to the plane through p with
// normal n (any length); vec3_zero without one.
vec3 closest_to_plane(const view_object_inst *item, vec3 p, vec3 n);

// A world ray's hit at distance t: the ray's origin becomes the world
// hit point and its direction the unit surface normal turned against it.
void ray_hit_point_and_normal(ray &r, const ray_hit &hit, float t);
