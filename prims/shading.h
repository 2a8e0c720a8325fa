// The shading of one point: the object's KEPL shader or, without one,
// the built-in shading by the lights, with fog; and the secondary rays
// that shaders cast, each shaded in a context of its own.
#pragma once

#include "base/vectors.h"
#include "scene/attributes.h"
#include "scene/coords.h"
#include "scene/ray_objects.h"
#include "scene/shade_context.h"

// Secondary rays nested at most; the one past them stops the run with
// "Error - shader stack overflow\n".
constexpr int secondary_ray_depth_limit = 255;

// A secondary ray's context for the lifetime of the object: made from
// the context it is cast from (the ray's state and the hit it leaves are
// copied; its sample is made only when the ray hits something to shade)
// and made the one being shaded, and the context it was made from is the
// one being shaded again as the object ends, however it ends (a stop
// thrown on a worker included). Nothing of that context needs making
// again: its frames are its own. One past the depth limit stops the run.
struct secondary_ray_context {
  shade_context &parent;
  shade_context child;
  shading_context_scope scope;
  explicit secondary_ray_context(shade_context &from);
  secondary_ray_context(const secondary_ray_context &) = delete;
  secondary_ray_context &operator=(const secondary_ray_context &) = delete;
};
// Before the child shades a hit of its own: the sample, frames and hit
// records of the context it leaves become its starting point.
void prepare_secondary_shading(secondary_ray_context &ray);

// Run-start reset.
void init_shading();
// Makes the renderers' shaded points come here.
void register_shading();

// The colour of the point whose context c the renderer built, on the
// hit instance: c is the one being shaded meanwhile.
vec3 shade_point(shade_context &c, const attributes &attrs, const ray_hit &hit);
vec3 run_shader(shade_context &c, bound_shader *shader, const ray_hit &hit);

// The ambient light at the point being shaded: black inside a
// shadow ray, else the render state's ambient_color.
vec3 ambient_light();
vec3 default_shading(shade_context &c, vec3 colour, const ray_hit &hit);
// What light_intensity gives for light id at p: the light arriving
// through a shadow ray when shadows are on for the instance being shaded
// and the light casts them, else the light arriving.
vec3 light_intensity_at(int id, vec3 p);
// The colour a reflected ray brings, times weight w: the background
// when no ray is cast, zero inside a shadow ray.
vec3 reflect_colour(vec3 w);
// The colour a ray refracted by index k brings, times weight w; inside a
// shadow ray it goes straight on, through the rest of the light's way.
vec3 refract_colour(double k, vec3 w);
// Whether shadows are on for the instance being shaded.
bool shadows_on();
// Whether the picture casts secondary rays: its shadows, reflections or
// refractions are on (an instance's attributes only turn them off).
bool picture_casts_secondary_rays();
