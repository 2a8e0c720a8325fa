// The colour of a point that a renderer shades.
//
// The z-buffer renderer fills one request per shaded face, vertex or
// pixel, with everything in world coordinates, and asks the shading layer
// above (the program's shaders, or the built-in shading) for its colour
// through the hook registered at start. Without a hook, every point takes
// the colour of the attributes it is drawn with.
#pragma once

#include "base/vectors.h"
#include "scene/attributes.h"
#include "scene/ray_objects.h"

struct shade_request {
  vec3 location;    // world coordinates
  vec3 normal;      // world coordinates
  vec3 direction;   // unit, from the eye to the location
  vec3 parametric;  // u, v and 1
  vec3 tangent_u, tangent_v;
  double distance;  // from the eye
  bool object_tangents;  // tangents in object coordinates (else primitive ones)
  int face_forward;      // 1: the normal is turned to face the viewer
};

using shade_point_hook = vec3 (*)(const shade_request &request, const attributes &a,
                                  const ray_hit &hit);
// None restores the attributes' colour.
void set_shade_point_hook(shade_point_hook hook);
vec3 shade_point_through_hook(const shade_request &request, const attributes &a,
                              const ray_hit &hit);
