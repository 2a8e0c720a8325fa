// The face octree of a faceted surface and the face walk.
//
// When the curved kinds are traced through their tessellated surfaces,
// the faces of such a surface are sorted into an octree over the
// primitive's unit space, and a ray given in that space walks the octree
// leaf by leaf to its nearest face.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/bounds.h"
#include "scene/ray_objects.h"

struct voxel;
struct ray_mesh_data;
struct ray_object_inst;
struct surface_hit;

struct face_node {
  struct face *face;
  extent_box box;  // of the face's points
  int serial;      // the record's number in its pool: where its last test is kept
  face_node *next;
};

// Run start: the pools forgotten.
void reset_face_voxels();

// Builds the face octree of the inst's mesh data unless it has its face
// nodes already; t carries the inst's frame towards the view trans for
// drawing while building.
void make_surface_voxels(ray_object_inst *inst, trans t, trans view);
// The root over the unit cube, one node per face of the surface (the
// list in reverse face order) and the passes.
void build_face_octree(ray_mesh_data *r);
// On a worker thread, before it traces a picture: the last tests of its
// own for every face node, all empty.
void use_thread_face_tests();
// The octree and the nodes back to their free lists.
void free_face_octree(ray_mesh_data *r);

void face_extent(const struct face *f, extent_box &box);
// More than 12 of the leaf's faces have boxes that meet the leaf's.
bool face_voxel_crowded(const voxel *leaf);

float ray_plane_hit(ray r, vec3 point, vec3 normal);
// The distance to the face along the ray (at least epsilon), by the
// even-odd rule over its outer cycle; infinity when it misses.
float face_plane_hit(const struct face *f, ray r);
// The point is one of the points of the face's outer cycle.
bool face_has_origin_point(const point *p, const struct face *f);
// face_plane_hit through the node's cache of its last ray; a face that
// holds the point the ray starts from is a miss.
float cached_face_hit(face_node *node, ray r, const point *start_point);

// The nearest face the ray (in primitive space) meets, skipping the face
// it starts on (the origin's); infinity when none. At a hit, hit.face is
// that face; the rest of hit is left to the caller.
float walk_face_voxels(voxel *root, ray r, surface_hit &hit,
                       const surface_origin &origin = no_surface_origin);

// The points of a cycle in boundary order: each directed edge's start.
inline point *directed_edge_start(const directed_edge *de) {
  return de->orientation ? de->edge->first_vertex->point : de->edge->second_vertex->point;
}
