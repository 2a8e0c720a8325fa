// The exact normal and the surface axes of a traced primitive at a point
// of its unit shape, in its primitive coordinates.
//
// Normals are neither normalised nor oriented: the callers normalise them
// and turn them against the ray or toward the eye.
#pragma once

#include "base/vectors.h"
#include "scene/geometry.h"
#include "scene/ray_objects.h"

// normal_at_point of the kinds whose normal needs more than the point.
vec3 shaped_normal_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p);

// By the instance's kind; the mesh-like kinds read the corner records and
// the face normal that their hit keeps in records. A kind without a
// surface is a case not handled.
inline vec3 normal_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p) {
  switch (static_cast<primitive_kind>(inst->kind)) {
    case primitive_kind::sphere:
      return p;
    case primitive_kind::cylinder:
      return {p.x, p.y, 0};
    case primitive_kind::plane:
    case primitive_kind::disk:
    case primitive_kind::ring:
    case primitive_kind::triangle:
    case primitive_kind::parallelogram:
    case primitive_kind::polygon:
    case primitive_kind::points:
    case primitive_kind::lines:
      return vec3_z;
    default:
      return shaped_normal_at_point(inst, records, p);
  }
}
// The two axes u and v of the surface at p with normal n.
void surface_axes_at_point(const ray_object_inst *inst, const hit_records &records, vec3 p, vec3 n,
                           vec3 &u, vec3 &v);
