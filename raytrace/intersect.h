// Rays against primitives: the distance along a ray to the surface of one
// primitive instance, entering (the nearest surface in front of the
// origin) or leaving (for a ray that starts on this very primitive).
//
// The ray is carried into the instance's object space, where every
// primitive is a unit shape inside the box -1..1 (the planar ones in
// z = 0). Every test returns infinity for a miss, never an undefined
// value. The nearest hit of the current query is kept in globals that the
// nearest-hit walks reset.
#pragma once

#include "base/vectors.h"
#include "raytrace/unit_shapes.h"
#include "scene/ray_objects.h"

// The least distance returned since the walks last reset it, and the
// object-space ray of that hit.
extern float closest_hit_t;
extern ray closest_hit_ray;
// The ray of the last intersect_object or intersect_object_leaving, in
// the tested primitive's own space; the leaving test of a planar kind,
// always a miss, leaves it as it was.
extern ray object_space_ray;

// Filled by polygon, shaded polygon, shaded triangle, mesh and volume hits;
// a flat mesh or volume hit fills hit_face_normal instead of the normals.
extern interpolation hit_normal_interpolation;
extern interpolation hit_param_interpolation;
extern interpolation hit_u_tangent_interpolation;
extern interpolation hit_v_tangent_interpolation;
extern vec3 hit_face_normal;

// Run start: no closest hit, the arctangent table filled, the metaball
// hit free lists emptied.
void reset_intersect();

// The ray is in the space the instance lives in; the distance is the same
// in object space.
float intersect_object(ray_object_inst *inst, const ray &r);
float intersect_object_leaving(ray_object_inst *inst, const ray &r);

// A mesh or volume whose normals are interpolated across its faces.
bool smooth_flag(const ray_object_inst *inst);

// The angular limits of a swept primitive, in degrees.
struct sweep_angles {
  float u_min, u_max, v_min, v_max;
};
// The six quadrics (sphere to hyperboloid2) with shape parameter k.
float intersect_quadric(primitive_kind kind, int flag, vec3 o, vec3 d, float k,
                        const sweep_angles &sweeps);

// The patch of a shaded triangle's corner normals N1, N2, N3 (at (-1, -1),
// (1, -1), (-1, 1)) that interpolates to their blend at (x, y), y < 1.
interpolation shaded_triangle_patch(const vec3 normals[3], float x, float y);

// The planar kinds (plane to polygon, shaded triangle, shaded polygon) in
// the plane z = 0; entering only.
float intersect_planar(const ray_object_inst *inst, vec3 o, vec3 d);
