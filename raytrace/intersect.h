// Rays against primitives: the distance along a ray to the surface of one
// primitive instance, entering (the nearest surface in front of the
// origin) or leaving (for a ray that starts on this very primitive).
//
// The ray is carried into the instance's object space, where every
// primitive is a unit shape inside the box -1..1 (the planar ones in
// z = 0). Every test returns infinity for a miss, never an undefined
// value. A test gives its hit as a value: the distance, the ray in the
// primitive's space, and for the faceted and triangulated kinds the face,
// triangle and place hit; the corner records that normals and textures
// read are made from it only for the hit that is shaded.
#pragma once

#include "base/vectors.h"
#include "scene/ray_objects.h"
#include "raytrace/unit_shapes.h"

// Run start: the arctangent table filled, the metaball hit free lists
// emptied.
void reset_intersect();

// The kinds that intersect_planar tests: surfaces without thickness, which
// a ray leaving one never meets again.
inline bool is_planar_kind(primitive_kind kind) {
  switch (kind) {
    case primitive_kind::plane:
    case primitive_kind::disk:
    case primitive_kind::ring:
    case primitive_kind::triangle:
    case primitive_kind::parallelogram:
    case primitive_kind::polygon:
    case primitive_kind::shaded_triangle:
    case primitive_kind::shaded_polygon:
      return true;
    default:
      return false;
  }
}

// The ray is in the space the instance lives in; the distance is the same
// in object space. A planar kind's leaving test is a miss at once; the
// ray leaves from the origin's face and point, which a faceted kind's
// walk never reports.
surface_hit intersect_object(ray_object_inst *inst, const ray &r);
surface_hit intersect_object_leaving(ray_object_inst *inst, const ray &r,
                                     const surface_origin &origin = no_surface_origin);
// intersect_object with the ray carried into object space by to_object
// (a frame's inverse, its axes of the given alignments) in place of the
// instance's own object frame: the instance placed elsewhere.
surface_hit intersect_object_placed(ray_object_inst *inst, const trans &to_object,
                                    const axis_alignment alignment[3], const ray &r);
// intersect_object of a ray already carried into the instance's object
// space (object_ray, which the hit keeps as it is).
surface_hit intersect_carried_ray(ray_object_inst *inst, const ray &object_ray);

// The corner records of the hit into records (those of its shading
// context), where the normals and the textures of the shaded point read
// them: a
// polygon's parametric coordinates and tangents, a shaded triangle's
// normals, a shaded polygon's, mesh's or volume's normals (or, flat, its
// face normal) with the others. Other kinds keep none.
void keep_hit_records(const ray_hit &hit, hit_records &records);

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
// the plane z = 0; entering only. A polygon's hit names its triangle and
// the place in it, a shaded triangle's the point (x, y).
float intersect_planar(const ray_object_inst *inst, vec3 o, vec3 d, surface_hit &hit);
