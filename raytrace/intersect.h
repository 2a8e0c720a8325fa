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
#include "scene/coord_axes.h"
#include "scene/ray_objects.h"
#include "scene/shared_records.h"
#include "raytrace/unit_shapes.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Whether the instance is a sphere without faces whose angles span the
// whole surface: its test then has no angles to check. The angles are
// compared by their bits, 0 360 -90 90 as the statements make them; the
// same angles with other bits (a zero of the other sign) take the
// general test, which gives the same.
constexpr std::uint64_t angle_pair_bits(float low, float high) {
  return std::uint64_t(std::bit_cast<std::uint32_t>(high)) << 32 |
         std::bit_cast<std::uint32_t>(low);
}
static_assert(offsetof(inst_shape, u_max) == offsetof(inst_shape, u_min) + sizeof(float) &&
              offsetof(inst_shape, v_min) == offsetof(inst_shape, u_min) + 2 * sizeof(float) &&
              offsetof(inst_shape, v_max) == offsetof(inst_shape, u_min) + 3 * sizeof(float));
inline bool is_whole_sphere(const ray_object_inst *inst) {
  if (inst->kind != int(primitive_kind::sphere) || inst->mesh_data) return false;
  std::uint64_t u, v;
  std::memcpy(&u, &inst->shape->u_min, sizeof u);
  std::memcpy(&v, &inst->shape->v_min, sizeof v);
  return u == angle_pair_bits(0, 360) && v == angle_pair_bits(-90, 90);
}


// Whether the entering test of the whole sphere inst, whose frame has its
// axes along their own coordinates, surely finds no crossing for the ray
// (in the space the instance lives in): the ray carried into the
// sphere's space in double, without rounding to float. False whenever in
// doubt: the test is then made. The ray's line passes the centre at h,
// its origin at o; the test's carried coordinates and its float terms
// are each within a few units of float rounding of these, so that its
// discriminant, 4 A (1 - h^2) exactly, is off by less than
// 5e-6 A (o^2 + 1) (some thirteen roundings of terms up to 4 A o^2, and
// the carry's own). A line at h^2 > 1 + 1e-5 (o^2 + 1) thus gives a
// negative discriminant, a miss. Within the bounds asked for, the terms
// neither overflow nor vanish, and A stays above epsilon |B|, where the
// test would take the ray for one crossing.
inline bool surely_misses_whole_sphere(const ray_object_inst *inst, const ray &r) {
  const coord_axes &frame = inst->object_frame;
  if (!axes_diagonal(frame.inverse_alignment)) return false;
  const trans &t = frame.inverse;
  const double sx = t.X_axis.x, sy = t.Y_axis.y, sz = t.Z_axis.z;
  const double ox = t.origin.x + r.origin.x * sx, oy = t.origin.y + r.origin.y * sy,
               oz = t.origin.z + r.origin.z * sz;
  const double dx = r.direction.x * sx, dy = r.direction.y * sy, dz = r.direction.z * sz;
  const double oo = ox * ox + oy * oy + oz * oz, dd = dx * dx + dy * dy + dz * dz,
               od = ox * dx + oy * dy + oz * dz;
  const double e = epsilon;
  if (!(oo < 1e12 && dd > 1e-20 && dd < 1e20 && dd > 5 * e * e * oo)) return false;
  return (oo * dd - od * od) - dd > 1e-5 * (oo + 1) * dd;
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
