// How the renderers reach the shading of a point and the shading reaches
// the ray tracer: both lie above the scene model, so each registers its
// entry here at start.
#pragma once

#include "base/vectors.h"

struct attributes;
struct ray_hit;

// The colour of the sample's point on the hit instance with its
// attributes; black until the shading is registered.
using shade_point_hook = vec3 (*)(const attributes &attrs, const ray_hit &hit);
void set_shade_point_hook(shade_point_hook hook);
vec3 call_shade_point(const attributes &attrs, const ray_hit &hit);

// The nearest hit of a secondary ray from the hit being shaded, closer
// than limit: true with the hit and its distance. Finds nothing until the
// ray tracer registers its walk.
using secondary_ray_hook = bool (*)(ray r, float limit, ray_hit &hit, float &t);
void set_secondary_ray_hook(secondary_ray_hook hook);
bool call_secondary_ray(ray r, float limit, ray_hit &hit, float &t);
