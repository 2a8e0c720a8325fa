/*
 * Colours a shaded point through one replaceable function, which is never null: a null hook is
 * swapped for attribute_color, so calls need no test.
 */
#include "scene/shade_hook.h"

namespace {
vec3 attribute_color(const shade_request &, const attributes &a, const ray_hit &) {
  return a.color;
}
shade_point_hook current_hook = attribute_color;
}  // namespace

void set_shade_point_hook(shade_point_hook hook) { current_hook = hook ? hook : attribute_color; }

vec3 shade_point_through_hook(const shade_request &request, const attributes &a,
                              const ray_hit &hit) {
  return current_hook(request, a, hit);
}
