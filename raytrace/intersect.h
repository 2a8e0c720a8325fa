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
#include "scene/geometry/coord_axes.h"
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


// The tests' shared steps, inline where the rays are carried: the
// whole sphere's and the plane's, which are also made straight from a
// ray in the space an instance lives in (quick_primitive_distance).

// A t² + B t + C = 0 along the ray.
struct quadric_equation {
  float a, b, c;
};

[[gnu::always_inline]] inline quadric_equation sphere_equation(vec3 o, vec3 d) {
  return {vec3_dot(d, d), 2 * vec3_dot(o, d), vec3_dot(o, o) - 1};
}

// The two roots, t1 the one with -sqrt(disc); false when there is none.
// The forms avoid cancelling B against sqrt(disc); when A is negligible
// against B the ray crosses the surface once, at t = -C / B.
[[gnu::always_inline]] inline bool quadric_roots(quadric_equation q, float &t1, float &t2) {
  if (std::fabs(q.a) <= epsilon * std::fabs(q.b)) {
    if (q.b == 0) return false;
    t1 = t2 = -q.c / q.b;
    return std::isfinite(t1);
  }
  float disc = q.b * q.b - 4 * q.a * q.c;
  if (!(disc >= 0)) return false;
  float s = std::sqrt(disc);
  if (q.b >= 0) {
    float h = -(s + q.b) / 2;  // A t1
    t1 = h / q.a;
    t2 = h != 0 ? q.c / h : 0;
  } else {
    float h = (s - q.b) / 2;  // A t2
    t2 = h / q.a;
    t1 = q.c / h;
  }
  return std::isfinite(t1) && std::isfinite(t2);
}

// Of the two crossings t1 and t2 that passed their tests: entering, the
// nearer one ahead; leaving, the farther one from the start, if ahead.
[[gnu::always_inline]] inline float crossing_for(int flag, float t1, float t2) {
  if (flag == entering) {
    if (!(t1 >= epsilon)) t1 = infinity;
    if (!(t2 >= epsilon)) t2 = infinity;
    return t2 > t1 ? t1 : t2;
  }
  float t = std::fabs(t1) > std::fabs(t2) ? t1 : t2;
  return t >= epsilon ? t : infinity;
}

// intersect_quadric of a whole sphere: its crossings need no test.
// Inline where the ray is carried: its coordinates stay in registers.
[[gnu::always_inline]] inline float intersect_whole_sphere(int flag, vec3 o, vec3 d) {
  check_hit_direction(flag);
  float t1, t2;
  if (!quadric_roots(sphere_equation(o, d), t1, t2)) return infinity;
  return crossing_for(flag, t1, t2);
}

// Where the ray crosses z = 0 ahead of its origin, as t; false when it
// runs along the plane or crosses it behind.
[[gnu::always_inline]] inline bool plane_crossing(vec3 o, vec3 d, float &t) {
  if (!(std::fabs(d.z) >= epsilon)) return false;
  t = -o.z / d.z;
  return t >= epsilon;
}

// intersect_planar of a plane, which every crossing ahead meets.
[[gnu::always_inline]] inline float intersect_plane(vec3 o, vec3 d) {
  float t;
  return plane_crossing(o, d, t) ? t : infinity;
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

// A coordinate of a point (from base) or a vector (base +0) carried by a
// frame whose axes lie along their own coordinates, the axis's scale
// given: carry_ray_diagonal's bits for that coordinate alone.
inline float carried_diagonal_coordinate(float base, float component, float scale) {
  if (component == 0) return base;
  return float(double(base) + double(component) * double(scale));
}

// The distance intersect_object (flag entering) or
// intersect_object_leaving (leaving) finds for the ray, where it is made
// without the general test: for a whole sphere, and a plane entering,
// whose frame has its axes along their own coordinates, by the very steps
// those tests take (the same carry, the same crossing), so with their
// bits; for the other planar kinds entering, infinity when the ray
// crosses no z = 0 ahead, as their tests find first. False where the
// general test must say.
[[gnu::always_inline]] inline bool quick_primitive_distance(const ray_object_inst *inst,
                                                           const ray &r, int flag, float &t) {
  const coord_axes &frame = inst->object_frame;
  if (!axes_diagonal(frame.inverse_alignment)) return false;
  if (is_whole_sphere(inst)) {
    ray local;
    carry_ray_diagonal(local, r, frame.inverse);
    t = intersect_whole_sphere(flag, local.origin, local.direction);
    return true;
  }
  if (flag != entering || !is_planar_kind(static_cast<primitive_kind>(inst->kind))) return false;
  // The plane's crossing reads only the z coordinates.
  const trans &to_object = frame.inverse;
  const vec3 o{0, 0, carried_diagonal_coordinate(to_object.origin.z, r.origin.z, to_object.Z_axis.z)};
  const vec3 d{0, 0, carried_diagonal_coordinate(0, r.direction.z, to_object.Z_axis.z)};
  float crossing;
  const bool crosses = plane_crossing(o, d, crossing);
  if (inst->kind == int(primitive_kind::plane)) {
    t = crosses ? crossing : infinity;
    return true;
  }
  if (crosses) return false;
  t = infinity;
  return true;
}

// The kinds whose hits keep corner records.
inline bool keeps_hit_records(int kind) {
  switch (static_cast<primitive_kind>(kind)) {
    case primitive_kind::shaded_triangle:
    case primitive_kind::polygon:
    case primitive_kind::shaded_polygon:
    case primitive_kind::mesh:
    case primitive_kind::volume:
      return true;
    default:
      return false;
  }
}
// keep_hit_records of a hit of one of those kinds.
void keep_records_of_kind(const ray_hit &hit, hit_records &records);
// The corner records of the hit into records (those of its shading
// context), where the normals and the textures of the shaded point read
// them: a polygon's parametric coordinates and tangents, a shaded
// triangle's normals, a shaded polygon's, mesh's or volume's normals (or,
// flat, its face normal) with the others. Other kinds keep none, without
// a call: every traced pixel of a sphere or a plane asks.
inline void keep_hit_records(const ray_hit &hit, hit_records &records) {
  if (hit.inst && keeps_hit_records(hit.inst->kind)) keep_records_of_kind(hit, records);
}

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
