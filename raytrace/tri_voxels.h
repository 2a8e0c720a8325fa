// The triangle octree of a mesh or a volume and the triangle walks.
//
// Meshes and volumes are traced through the triangles of their surfaces,
// sorted into an octree over the primitive's unit space. A hit gives,
// beside its distance, the per-vertex data of the hit triangle as corner
// records whose bilinear interpolation is that data at the hit point,
// made from the triangle and the place of the hit in it.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "scene/ray_objects.h"

#include <cmath>

struct voxel;
struct triangle;
struct point;
struct interpolation;
struct ray_mesh_data;
struct ray_object_inst;
struct surface_hit;

// A mesh's triangles as its octree's leaves list them: by their index in
// its triangle_nodes, an array in the order of its triangle list.
struct triangle_node {
  struct triangle *triangle;
};

// Run start: the cell pool forgotten.
void reset_tri_voxels();

// The deepest level of a triangle octree's leaves. Down to
// voxel_max_level a crowded leaf is split along every axis; below it,
// only along the axes along which most of its triangles are at most half
// as long as the leaf, which a split parts (none: it stays a leaf).
constexpr int triangle_voxel_max_level = 16;
// More than this many triangles meeting a leaf's box crowd it, down to
// voxel_max_level; below it, more than triangle_deep_crowd, so that the
// leaves a ray crosses in a dense mesh hold a few triangles each.
constexpr int triangle_crowd = 12;
constexpr int triangle_deep_crowd = 4;

// Builds the triangle octree of the inst's mesh data unless it has its
// triangle nodes already; t and view place the drawing while building.
void make_tri_voxels(ray_object_inst *inst, trans t, trans view);
// The root over the unit cube, one node per triangle (in list order) and
// the passes.
void build_triangle_octree(ray_mesh_data *r);
// On a worker thread, before it traces a picture: its walks' tests of the
// triangles they meet, all empty.
void use_thread_triangle_tests();
// The octree's cells back to their free list, its items and nodes to the
// heap.
void free_triangle_octree(ray_mesh_data *r);

// Whether the triangle meets the box, faces included: a vertex inside,
// else no side with every vertex strictly beyond it and an edge that
// meets the box or an edge of the box that pierces the triangle.
bool triangle_meets_box(const struct triangle *tri, const extent_box &box);
// More than triangle_crowd of the leaf's triangles (of the nodes) meet its
// box.
bool triangle_voxel_crowded(const voxel *leaf, const triangle_node *nodes);

// Whether the place (x, y) along a triangle's two edges from its second
// vertex, where a ray from origin (in the same frame) crosses the
// triangle's plane, is in the triangle. Edges count, and so does a place
// outside by no more than the rounding of carrying the ray into the
// frame: a ray along an edge that two triangles share meets at least one
// of them, however the two frames round it.
// Inline: each triangle a ray is tested against asks. edge_rounding is
// the rounding allowed for, relative to the size of the carried origin.
inline constexpr float edge_rounding = 1e-6f;
inline bool in_edge_triangle(float x, float y, vec3 origin) {
  if (x >= 0 && y >= 0 && x + y <= 1) return true;
  // The carried origin's size bounds what rounding can have moved the
  // place by.
  float margin = edge_rounding * (1 + std::fabs(origin.x) + std::fabs(origin.y));
  return x >= -margin && y >= -margin && x + y <= 1 + margin;
}

// The distance along the ray to the triangle (edges included), at least
// epsilon; infinity when it misses. At a hit, the place in the triangle:
// a along its row (0 at the corner y = 1) and y up from its second vertex.
float triangle_distance(const struct triangle *tri, ray r, float &a, float &y);
// The corner records of the place (a, y) in the triangle, whose bilinear
// interpolation is the vertex quantity there: the vertex normals (none:
// not made), the parametric coordinates, the u and the v tangents.
void triangle_corner_records(const struct triangle *tri, float a, float y, interpolation *normals,
                             interpolation &params, interpolation &u_tangents,
                             interpolation &v_tangents);
// triangle_distance, and at a hit the records of the parametric
// coordinates, the u and the v tangents.
// Kept without a caller: nothing calls it yet.
float ray_triangle_hit(const struct triangle *tri, ray r, interpolation &params,
                       interpolation &u_tangents, interpolation &v_tangents);
bool triangle_has_origin_point(const point *p, const struct triangle *tri);

// The nearest triangle of the mesh's octree that the ray (in primitive
// space) meets, skipping the face it starts on (the origin's) and the
// triangles that hold the point it starts from; infinity when none. At a hit, hit
// receives the face, the triangle and the place in it (u = a, v = y); its
// distance and ray are left to the caller.
float walk_triangle_voxels(const ray_mesh_data *mesh, ray r, surface_hit &hit,
                           const surface_origin &origin = no_surface_origin);
