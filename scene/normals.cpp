// Normals and surface axes of the traced primitives, by kind.

#include "scene/normals.h"

#include "base/error_stops.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/ray_objects.h"

#include <cmath>
#include <variant>

// The float shape parameter of the kind: ratio, shape value or tube radius.
static float shape_parameter(const ray_object_inst *inst) {
  const float *q = std::get_if<float>(&inst->shape->data);
  return q ? *q : 0.0f;
}

static vec3 corner_value(const hit_records &records, corner_record which) {
  return bilinear_interpolate(records.corners[which]);
}

// Minus the gradient of the blob's summed field, at p scaled up to the
// blob's full size about its centre, then taken back to the unit space
// that p is in: there each component of the gradient is the full-size
// one times its axis scale.
static vec3 blob_normal(const blob_data &blob, vec3 p) {
  p = vec3_multiply(p, blob.axis_scales);
  vec3 n = vec3_zero;
  for (const metaball *m = blob.metaballs; m; m = m->next) {
    vec3 d = vec3_subtract(p, m->centre);
    float d2 = vec3_dot(d, d);
    if (d2 < m->radius2) n = vec3_add(n, vec3_scale(d, (m->c4 * d2 * 2 + m->c2) * -2));
  }
  return vec3_multiply(n, blob.axis_scales);
}

// The axis of the largest coordinate; it has no sign.
static vec3 block_normal(vec3 p) {
  float x = std::fabs(p.x), y = std::fabs(p.y), z = std::fabs(p.z);
  if (x <= z) return y <= z ? vec3_z : vec3_y;
  return x <= y ? vec3_y : vec3_x;
}

vec3 shaped_normal_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p) {
  float q = shape_parameter(inst);
  switch (static_cast<primitive_kind>(inst->kind)) {
    case primitive_kind::cone: {
      float r = (q - 1) * (p.z + 1) / 2 + 1;  // the radius at z
      return {p.x, p.y, r * (1 - q) / 2};
    }
    case primitive_kind::paraboloid:
      return {p.x, p.y, 0.25f};
    // Half the gradients of x² + y² + g (1 - z)² - q², g = (q² - 1) / 4,
    // and of x² + y² - ((1 - z)² / 4 + q (1 - z)) / (2q + 1).
    case primitive_kind::hyperboloid1:
      return {p.x, p.y, ((1 - q * q) / 4) * (1 - p.z)};
    case primitive_kind::hyperboloid2: {
      float h = (1 - p.z) / 2 + q;
      return {p.x, p.y, h / (4 * q + 2)};
    }
    case primitive_kind::torus: {
      vec3 centre = vec3_normalize({p.x, p.y, 0});  // of the tube, at unit distance
      float ring = 1 - q;
      return {p.x - ring * centre.x, p.y - ring * centre.y, q * q * p.z};
    }
    case primitive_kind::block:
      return block_normal(p);
    case primitive_kind::shaded_triangle:
      return bilinear_interpolate(records.normal_patch);
    case primitive_kind::shaded_polygon:
      return corner_value(records, corner_normals);
    case primitive_kind::mesh: {
      const mesh_data *m = std::get_if<mesh_data>(&inst->shape->data);
      if (m && !m->smooth) return records.face_normal;
      return corner_value(records, corner_normals);
    }
    case primitive_kind::blob:
      return blob_normal(std::get<blob_data>(inst->shape->data), p);
    case primitive_kind::volume: {
      ::volume *const *v = std::get_if<::volume *>(&inst->shape->data);
      if (v && *v && !(*v)->smooth) return records.face_normal;
      return corner_value(records, corner_normals);
    }
    default:
      CASE_NOT_HANDLED();
  }
}

void surface_axes_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p, vec3 n,
                           vec3 &u, vec3 &v) {
  vec3 around = {-p.y, p.x, 0};  // the way the sweep angle grows
  switch (static_cast<primitive_kind>(inst->kind)) {
    case primitive_kind::sphere:
    case primitive_kind::cone:
    case primitive_kind::paraboloid:
    case primitive_kind::hyperboloid1:
    case primitive_kind::hyperboloid2:
    case primitive_kind::torus:
    case primitive_kind::blob:
      u = around;
      v = vec3_cross(n, u);
      return;
    case primitive_kind::cylinder:
      u = around;
      v = vec3_z;
      return;
    case primitive_kind::plane:
    case primitive_kind::triangle:
    case primitive_kind::parallelogram:
    case primitive_kind::shaded_triangle:
    case primitive_kind::points:
    case primitive_kind::lines:
      u = vec3_x;
      v = vec3_y;
      return;
    case primitive_kind::disk:
    case primitive_kind::ring:
      u = around;
      v = {-p.x, -p.y, 0};
      return;
    case primitive_kind::polygon:
    case primitive_kind::shaded_polygon:
    case primitive_kind::mesh:
    case primitive_kind::volume:
      u = corner_value(records, corner_u_tangents);
      v = corner_value(records, corner_v_tangents);
      return;
    case primitive_kind::block:
      if (n.x != 0 || n.y != 0) {
        u = vec3_cross(n, vec3_z);
        v = vec3_z;
      } else {
        u = vec3_x;
        v = vec3_cross(n, vec3_x);
      }
      return;
    default:
      CASE_NOT_HANDLED();
  }
}
