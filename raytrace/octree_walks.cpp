// No octrees are built yet: every walk misses.

#include "raytrace/octree_walks.h"

// Each walk returns infinity without reading its arguments, so a caller's normal and interpolation
// records keep whatever they held before the call.
float walk_face_voxels(voxel *, ray) { return infinity; }

float walk_triangle_voxels(voxel *, vec3 &, ray, interpolation &, interpolation &,
                           interpolation &) {
  return infinity;
}

float walk_triangle_voxels_smooth(voxel *, interpolation &, interpolation &, interpolation &,
                                  interpolation &, ray) {
  return infinity;
}
