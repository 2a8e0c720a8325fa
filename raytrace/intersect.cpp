// Primitive intersection: the dispatch by kind, the quadrics and the
// planar kinds. The torus and the blob are in torus_blob; the angle table,
// the sweeps and the box in unit_shapes.

#include "raytrace/intersect.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/trans.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/traced_meshes.h"
#include "scene/geometry/triangles.h"
#include "scene/geometry/volumes.h"
#include "raytrace/face_voxels.h"
#include "raytrace/torus_blob.h"
#include "raytrace/tri_voxels.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <variant>

void reset_intersect() {
  fill_atan_table();
  reset_metaball_hits();
}

// A mesh keeps its flag in the shape's data, a volume behind a pointer that may be null. A null
// volume and the other kinds count as not smooth.
bool smooth_flag(const ray_object_inst *inst) {
  if (const mesh_data *m = std::get_if<mesh_data>(&inst->shape->data)) return m->smooth != 0;
  if (volume *const *v = std::get_if<volume *>(&inst->shape->data))
    return *v && (*v)->smooth != 0;
  return false;
}

/* Quadrics */

namespace {
// Returns a, b and c of a*t*t + b*t + c = 0, found by putting the point o + t*d into the kind's
// surface equation. Each kind below gives the squared radius x*x + y*y as a function of z, and k
// shapes that profile.
quadric_equation quadric_equation_of(primitive_kind kind, vec3 o, vec3 d, float k) {
  if (kind == primitive_kind::sphere) return sphere_equation(o, d);
  // The others' terms across the axis.
  float dxy = d.x * d.x + d.y * d.y;
  float oxy = o.x * o.x + o.y * o.y;
  // Together the three terms give the squared distance from the axis along the ray: dxy*t*t +
  // 2*odxy*t + oxy.
  float odxy = o.x * d.x + o.y * d.y;
  switch (kind) {
    case primitive_kind::cylinder:
      return {dxy, 2 * odxy, oxy - 1};
    case primitive_kind::cone: {
      // The radius runs linearly from 1 at z = -1 to k at z = 1. With k = 0, h is -0.5 and the
      // radius at z = 0 is 0.5. Along the ray it grows by h * d.z per unit of t, which gives the
      // terms subtracted below.
      float h = (k - 1) / 2;
      float radius = 1 + h * (o.z + 1);
      return {dxy - h * h * d.z * d.z, 2 * (odxy - h * d.z * radius), oxy - radius * radius};
    }
    case primitive_kind::paraboloid:
      // The squared radius is (1 - z) / 2: 1 at z = -1, and 0 at the tip, z = 1.
      return {dxy, 2 * odxy + d.z / 2, oxy + (o.z - 1) / 2};
    case primitive_kind::hyperboloid1: {
      // The squared radius is k*k - g * below * below, so the radius is k at z = 1 and 1 at z =
      // -1. With k = 0.5, g is -0.1875, and at z = -1, where below is 2, the sum is 0.25 + 0.75 =
      // 1.
      float g = (k * k - 1) / 4;
      float below = 1 - o.z;
      return {dxy + g * d.z * d.z, 2 * (odxy - g * d.z * below), oxy + g * below * below - k * k};
    }
    case primitive_kind::hyperboloid2: {
      // The squared radius is below * below / (4n) + k * below / n. It is 0 at z = 1; at z = -1,
      // where below is 2, it is (1 + 2k) / n = 1, which is why n is 2k + 1.
      float n = 2 * k + 1;
      float below = 1 - o.z;
      return {dxy - d.z * d.z / (4 * n), 2 * odxy + d.z * below / (2 * n) + k * d.z / n,
              oxy - below * below / (4 * n) - k * below / n};
    }
    default:
      CASE_NOT_HANDLED();
  }
}

}  // namespace

float intersect_quadric(primitive_kind kind, int flag, vec3 o, vec3 d, float k,
                        const sweep_angles &sweeps) {
  check_hit_direction(flag);
  float t1, t2;
  if (!quadric_roots(quadric_equation_of(kind, o, d, k), t1, t2)) return infinity;
  bool sphere = kind == primitive_kind::sphere;
  // A full sweep skips the angle tests altogether. The v range counts only for the sphere; the
  // other quadrics are limited by z instead.
  bool swept = !(sweeps.u_min == 0 && sweeps.u_max == 360) ||
               (sphere && !(sweeps.v_min == -90 && sweeps.v_max == 90));
  auto tested = [&](float t) {
    vec3 p = point_at(o, d, t);
    // A crossing not beyond epsilon skips the angle tests and keeps its t, which is left to
    // crossing_for to judge.
    if (swept && t > epsilon) {
      if (!in_u_sweep(p.x, p.y, sweeps.u_min, sweeps.u_max)) return infinity;
      if (sphere && !in_v_sweep(p.x, p.y, p.z, sweeps.v_min, sweeps.v_max)) return infinity;
    }
    // The equations describe surfaces that run on past the unit space, so they are cut at z = -1
    // and z = 1. This also drops a cone's second half beyond its tip. No caps are added: the ends
    // are open.
    if (!sphere && !(p.z >= -1 && p.z <= 1)) return infinity;
    return t;
  };
  // Both roots are passed on, a cut one as infinity, because the flag decides which crossing is
  // wanted.
  return crossing_for(flag, tested(t1), tested(t2));
}

/* Planar kinds */

namespace {
interpolation corner_patch(float u, float v, vec3 c1, vec3 c2, vec3 c3, vec3 c4) {
  interpolation patch{};
  patch.u = u;
  patch.v = patch.w = v;
  patch.c1 = c1;
  patch.c2 = c2;
  patch.c3 = c3;
  patch.c4 = c4;
  return patch;
}

float shape_parameter(const ray_object_inst *inst) {
  const float *k = std::get_if<float>(&inst->shape->data);
  // Shapes whose data is not a single float give 0. The sphere gets this value too, and its
  // equation ignores k.
  return k ? *k : 0;
}

// The first triangle of the list that the ray crosses, and the place in
// it.
float intersect_polygon(const ray_object_inst *inst, vec3 o, vec3 d, surface_hit &hit) {
  if (!inst->mesh_data) return infinity;
  // The search stops at the first triangle crossed without comparing distances. That gives the
  // nearest hit only because a polygon's triangles lie in one plane.
  for (const triangle *tri = inst->mesh_data->triangles; tri; tri = tri->next) {
    float a, b;
    float t = triangle_distance(tri, ray{o, d}, a, b);
    if (t == infinity) continue;
    hit.triangle = tri;
    hit.u = a;
    hit.v = b;
    return t;
  }
  return infinity;
}

// Inside the triangle (-1,-1), (1,-1), (-1,1); on an edge, or off it by
// rounding, it is tested in the frame of its two short edges: the object
// space moved by (1, 1) and halved.
bool in_unit_triangle(float x, float y, vec3 o) {
  // Strictly inside points are settled cheaply: (-0.5, -0.5) has the sum -1 and passes. A point
  // such as (0, 0), on the long edge, goes on to the edge test as (0.5, 0.5).
  if (x > -1 && y > -1 && x + y < 0) return true;
  return in_edge_triangle((x + 1) / 2, (y + 1) / 2, vec3{(o.x + 1) / 2, (o.y + 1) / 2, 0});
}
}  // namespace

interpolation shaded_triangle_patch(const vec3 normals[3], float x, float y) {
  // The triangle is treated as a four-cornered patch with one side shrunk to the corner at y = 1,
  // hence normals[2] twice. v grows from 0 there to 1 at y = -1, and u is the share of the row's
  // width 1 - y: x = -0.5, y = 0 gives u = 0.5 and v = 0.5.
  float v = (1 - y) / 2;
  return corner_patch((x + 1) / (1 - y), v, normals[2], normals[0], normals[2], normals[1]);
}

float intersect_planar(const ray_object_inst *inst, vec3 o, vec3 d, surface_hit &hit) {
  float t;
  // The planar kinds lie in the plane z = 0 of object space, so one crossing serves them and only
  // the outline test differs.
  if (!plane_crossing(o, d, t)) return infinity;
  float x = o.x + t * d.x;
  float y = o.y + t * d.y;
  float r2 = x * x + y * y;
  bool inside;
  switch (static_cast<primitive_kind>(inst->kind)) {
    case primitive_kind::plane:
      inside = true;
      break;
    case primitive_kind::disk:
      inside = r2 <= 1 && in_u_sweep(x, y, inst->shape->u_min, inst->shape->u_max);
      break;
    case primitive_kind::ring: {
      // k is the inner radius, squared to compare with r2: k = 0.5 leaves a hole where r2 is below
      // 0.25.
      float k = shape_parameter(inst);
      inside =
          k * k <= r2 && r2 <= 1 && in_u_sweep(x, y, inst->shape->u_min, inst->shape->u_max);
      break;
    }
    case primitive_kind::triangle:
      inside = in_unit_triangle(x, y, o);
      break;
    case primitive_kind::parallelogram:
      // The bounds are strict: a crossing at exactly x = 1 is a miss.
      inside = x > -1 && x < 1 && y > -1 && y < 1;
      break;
    case primitive_kind::shaded_triangle:
      inside = in_unit_triangle(x, y, o);
      // The place is kept as plain object-space x and y, which shaded_triangle_patch later turns
      // into patch weights. It is written even on a miss, so it means something only when the
      // returned distance is finite.
      hit.u = x;
      hit.v = y;
      break;
    case primitive_kind::polygon:
    case primitive_kind::shaded_polygon:
      // The triangle list decides both the hit and its distance, so inside and t are not used
      // here.
      return intersect_polygon(inst, o, d, hit);
    default:
      CASE_NOT_HANDLED();
  }
  return inside ? t : infinity;
}

/* Dispatch */

namespace {

float intersect_triangle_mesh(const ray_object_inst *inst, ray r, surface_hit &hit,
                              const surface_origin &origin) {
  if (!inst->mesh_data) return infinity;
  return walk_triangle_voxels(inst->mesh_data, r, hit, origin);
}

// One choice by kind: a curved kind with mesh data is traced through its
// faces, a planar one only entering.
float intersect_in_object_space(const ray_object_inst *inst, int flag, const ray &r,
                                surface_hit &hit, const surface_origin &origin) {
  const vec3 &o = r.origin;
  const vec3 &d = r.direction;
  primitive_kind kind = static_cast<primitive_kind>(inst->kind);
  const inst_shape &shape = *inst->shape;
  switch (kind) {
    case primitive_kind::sphere:
    case primitive_kind::cylinder:
    case primitive_kind::cone:
    case primitive_kind::paraboloid:
    case primitive_kind::hyperboloid1:
    case primitive_kind::hyperboloid2:
      // The face walk takes no flag: entering and leaving both get the nearest face, and origin
      // keeps the ray from meeting again the face it starts on. The flag and the sweep angles
      // matter only to the exact equation below.
      if (inst->mesh_data) return walk_face_voxels(inst->mesh_data->face_octree, r, hit, origin);
      return intersect_quadric(kind, flag, o, d, shape_parameter(inst),
                               sweep_angles{shape.u_min, shape.u_max, shape.v_min, shape.v_max});
    case primitive_kind::torus:
      if (inst->mesh_data) return walk_face_voxels(inst->mesh_data->face_octree, r, hit, origin);
      return intersect_torus(flag, o, d, shape_parameter(inst), shape.u_min, shape.u_max,
                             shape.v_min, shape.v_max);
    case primitive_kind::blob: {
      if (inst->mesh_data) return walk_face_voxels(inst->mesh_data->face_octree, r, hit, origin);
      const blob_data *b = std::get_if<blob_data>(&inst->shape->data);
      // Without blob data there is nothing to meet, so the ray misses.
      if (!b) return infinity;
      return intersect_blob(flag, b->metaballs, o, d, b->threshold, b->axis_scales.x,
                            b->axis_scales.y, b->axis_scales.z);
    }
    case primitive_kind::complex_object:
    case primitive_kind::block:
      // A complex object is tested by its box alone here, just as a block is.
      return intersect_box(flag, o, d);
    case primitive_kind::mesh:
    case primitive_kind::volume:
      return intersect_triangle_mesh(inst, r, hit, origin);
    case primitive_kind::points:
    case primitive_kind::lines:
      // Points and lines have no surface for a ray to meet.
      return infinity;
    default:
      // A planar kind has no inside, so a leaving ray gets infinity without a test.
      if (is_planar_kind(kind)) return flag == entering ? intersect_planar(inst, o, d, hit) : infinity;
      // Lights and values beyond: the leaving side reaches here only past
      // the primitive kinds.
      CASE_NOT_HANDLED();
  }
}

// intersect_in_object_space of hit.object_ray, the commonest kinds first,
// without the dispatch.
[[gnu::always_inline]] inline float intersect_carried_kind(const ray_object_inst *inst, int flag,
                                                          surface_hit &hit,
                                                          const surface_origin &origin) {
  const vec3 &o = hit.object_ray.origin, &d = hit.object_ray.direction;
  // The shortcuts must give what the dispatch would give for the same inst; a change to the sphere
  // or the plane there has to be matched here. hit.object_ray must be filled before the call.
  if (is_whole_sphere(inst)) return intersect_whole_sphere(flag, o, d);
  if (flag == entering && inst->kind == int(primitive_kind::plane)) return intersect_plane(o, d);
  return intersect_in_object_space(inst, flag, hit.object_ray, hit, origin);
}

// Inline in its three callers, whose flags and origins are constants.
[[gnu::always_inline]] inline surface_hit intersect_with(ray_object_inst *inst,
                                                         const trans &to_object,
                                                         const axis_alignment alignment[3],
                                                         const ray &world, int flag,
                                                         const surface_origin &origin) {
  surface_hit hit;
  axes_carry_ray_to(hit.object_ray, world, to_object, alignment);
  // Cleared before the test because each kind fills only some of these: the face walk sets face, a
  // polygon sets triangle, u and v, and an exact quadric sets none.
  hit.face = nullptr;
  hit.triangle = nullptr;
  hit.u = hit.v = 0;
  hit.t = intersect_carried_kind(inst, flag, hit, origin);
  return hit;
}

surface_hit planar_leaving_miss() {
  // The braces zero the whole record, its object_ray included, as no ray is carried for it.
  surface_hit hit{};
  hit.t = infinity;
  return hit;
}
}  // namespace

surface_hit intersect_object(ray_object_inst *inst, const ray &r) {
  const coord_axes &frame = inst->object_frame;
  return intersect_with(inst, frame.inverse, frame.inverse_alignment, r, entering,
                        no_surface_origin);
}

surface_hit intersect_object_placed(ray_object_inst *inst, const trans &to_object,
                                    const axis_alignment alignment[3], const ray &r) {
  // to_object and alignment must describe the same transformation, as the inverse and
  // inverse_alignment of a frame do. The inst's own object_frame is not consulted.
  return intersect_with(inst, to_object, alignment, r, entering, no_surface_origin);
}

surface_hit intersect_carried_ray(ray_object_inst *inst, const ray &object_ray) {
  surface_hit hit;
  // The ray is already in object space, so it is copied as it is; the remaining steps match
  // intersect_with and should stay in line with it.
  hit.object_ray = object_ray;
  hit.face = nullptr;
  hit.triangle = nullptr;
  hit.u = hit.v = 0;
  hit.t = intersect_carried_kind(inst, entering, hit, no_surface_origin);
  return hit;
}

surface_hit intersect_object_leaving(ray_object_inst *inst, const ray &r,
                                     const surface_origin &origin) {
  // A surface without thickness is never left: no need to carry the ray.
  if (is_planar_kind(static_cast<primitive_kind>(inst->kind))) return planar_leaving_miss();
  const coord_axes &frame = inst->object_frame;
  // This is the one caller that passes on a real origin, so that a walk can leave out the face or
  // triangle the ray starts on.
  return intersect_with(inst, frame.inverse, frame.inverse_alignment, r, leaving, origin);
}

namespace {

// The corner records of the hit triangle: its vertex normals too when
// the surface is smooth.
void keep_triangle_records(const ray_hit &hit, hit_records &records, bool normals) {
  // A null first argument asks for no vertex normals; the parametrics and both tangents are
  // requested either way.
  triangle_corner_records(hit.triangle, hit.u, hit.v,
                          normals ? &records.corners[corner_normals] : nullptr,
                          records.corners[corner_parametrics], records.corners[corner_u_tangents],
                          records.corners[corner_v_tangents]);
}

}  // namespace

// hit.inst must not be null. What is written depends on the kind, and records that a kind does not
// fill keep their earlier contents.
void keep_records_of_kind(const ray_hit &hit, hit_records &records) {
  const ray_object_inst *inst = hit.inst;
  const ray_mesh_data *m = inst->mesh_data;
  primitive_kind kind = static_cast<primitive_kind>(inst->kind);
  switch (kind) {
    case primitive_kind::shaded_triangle: {
      triangle_normals *const *normals = std::get_if<triangle_normals *>(&inst->shape->data);
      // hit.u and hit.v are the x and y that intersect_planar stored, not weights. Without normals
      // no patch is written.
      if (normals && *normals)
        records.normal_patch = shaded_triangle_patch((*normals)->normals, hit.u, hit.v);
      return;
    }
    case primitive_kind::polygon:
    case primitive_kind::shaded_polygon:
      if (!m || !hit.triangle) return;
      // Only the shaded polygon asks for vertex normals; the plain one gets parametrics and
      // tangents alone.
      keep_triangle_records(hit, records, kind == primitive_kind::shaded_polygon);
      return;
    case primitive_kind::mesh:
    case primitive_kind::volume: {
      if (!m || !hit.triangle) return;
      // A smooth surface takes its normal from the triangle's corners, a flat one from the face
      // the triangle belongs to.
      const bool normals = smooth_flag(inst);
      if (!normals) {
        // A mesh traced without a B-rep keeps each face's normal beside it.
        const struct face *f = hit.triangle->face;
        // m->traced picks the source of the face normal: for a traced mesh it comes from
        // traced_face_normal, and f->geometry is not read.
        records.face_normal = m->traced ? traced_face_normal(f) : f->geometry->normal;
      }
      keep_triangle_records(hit, records, normals);
      return;
    }
    // The remaining kinds have no corner records, so nothing is kept.
    default: return;
  }
}
