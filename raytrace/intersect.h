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
#include "scene/ray_objects.h"

// The flag of the solid kinds' tests.
enum hit_direction : int { entering = 0, leaving = 1 };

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

// Entry i: arctan(i / 512) in degrees.
constexpr int atan_table_size = 513;
extern float atan_table[atan_table_size];

// Run start: no closest hit, the arctangent table filled, the metaball
// hit free lists emptied.
void reset_intersect();

// The ray is in the space the instance lives in; the distance is the same
// in object space.
float intersect_object(ray_object_inst *inst, const ray &r);
float intersect_object_leaving(ray_object_inst *inst, const ray &r);

// A mesh or volume whose normals are interpolated across its faces.
bool smooth_flag(const ray_object_inst *inst);

// arctan(y / x) in degrees, from the table.
float atan_degrees(float y, float x);
// The polar angle of (x, y) in [0, 360).
float angle_degrees(float x, float y);
// Whether the angle of (x, y) lies in the sweep umin..umax (degrees),
// which wraps through 0 when umin >= umax; 0..360 always holds.
bool in_u_sweep(float x, float y, float umin, float umax);
// Whether the latitude of (x, y, z) lies in vmin..vmax; -90..90 always
// holds.
bool in_v_sweep(float x, float y, float z, float vmin, float vmax);

// Whether the point lies in the unit box, faces included within epsilon.
bool inside_unit_box(vec3 o);
// The box -1..1 on every axis: entering from outside the near face, from
// inside or leaving the far face. A leaving ray that goes out through the
// face it starts on (within leaving_start_tolerance) meets nothing.
float intersect_box(int flag, vec3 o, vec3 d);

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

// A flag other than entering or leaving is a case not handled.
void check_hit_direction(int flag);

// Prints "entering" or "leaving".
void print_hit_direction(int flag);

// The planar kinds (plane to polygon, shaded triangle, shaded polygon) in
// the plane z = 0; entering only.
float intersect_planar(const ray_object_inst *inst, vec3 o, vec3 d);
