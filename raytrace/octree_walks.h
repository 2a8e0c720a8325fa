// The walks that trace faceted and triangulated primitives: the face walk
// over a face octree and the triangle walks over a triangle octree. Each
// takes the ray in the primitive's own space and gives the distance to
// the nearest face or triangle crossed, infinity when none.
#pragma once

#include "base/vectors.h"
#include "scene/ray_objects.h"

float walk_face_voxels(voxel *root, ray r);
// Fills the face normal and the three records of the triangle hit.
float walk_triangle_voxels(voxel *root, vec3 &normal, ray r, interpolation &params,
                           interpolation &u_tangents, interpolation &v_tangents);
// The same with the vertex normals interpolated too.
float walk_triangle_voxels_smooth(voxel *root, interpolation &normals, interpolation &params,
                                  interpolation &u_tangents, interpolation &v_tangents,
                                  ray r);
