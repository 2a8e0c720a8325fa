// The shading of one point: the object's KEPL shader or, without one,
// the built-in shading by the lights, with fog; and the state that the
// shading built-ins read while a shader runs.
#pragma once

#include "base/vectors.h"
#include "scene/attributes.h"
#include "scene/coords.h"
#include "scene/ray_objects.h"

enum ray_kind : int { shader_ray, shadow_ray };

// The shading state, saved and restored around every secondary ray (field
// by field: a new field goes into copy_shading_state too).
struct shading_state {
  ray_hit current_hit;
  ::attributes current_attributes;
  int current_ray_kind;  // ray_kind
  vec3 ray_weight;
  float ray_length_limit;
  float last_ray_length;
  int reflection_depth;
  int refraction_depth;
};
extern shading_state current_shading;
// 1 while no secondary ray is in progress.
extern int shader_stack_top;

// One saved shading: the shading state with the sample it shades (as
// known in every system), where the next ray starts from, and the corner
// records of the hit instance, which a secondary ray hitting the same
// mesh would overwrite.
struct shader_state {
  coords_sample sample;
  shading_state shading;
  const void *origin_face;
  point *origin_point;
  unsigned char inside_glass_flag;
  interpolation corner_data[4];
  vec3 hit_normal;
  // The frames of the point being shaded, kept only when a secondary ray
  // is about to shade a hit and so replace them (and the ray tracer's
  // resolved instance), which frames_changed records.
  coords_frames frames;
  unsigned char frames_changed;
  interpolation hit_interpolation;
};
constexpr int shader_stack_size = 257;
// The most levels saved at once; the push past them stops the run with
// "Error - shader stack overflow\n".
constexpr int shader_stack_limit = 256;

// Saves the state into entry shader_stack_top and advances the top.
void push_shader_state();
// Steps the top back and restores that entry; with nothing saved the run
// stops with "Error - shader stack underflow\n".
void pop_shader_state();

// Run-start reset.
void init_shading();
// Makes the renderers' shaded points come here.
void register_shading();

// The colour of the sample's point on the hit instance.
vec3 shade_point(const attributes &attrs, const ray_hit &hit);
vec3 run_shader(bound_shader *shader, const ray_hit &hit);
vec3 default_shading(vec3 colour, const ray_hit &hit);
// The light of light i reaching p, through a shadow ray.
vec3 shadow_light_colour(int light, vec3 p);
// The same with the light's direction l from p and its distance, as
// light_direction gives them, already known.
vec3 shadow_light_colour(int light, vec3 p, vec3 l, float distance);
// The colour a reflected ray brings, times weight w: the background
// when no ray is cast, zero inside a shadow ray.
vec3 reflect_colour(vec3 w);
// The colour a ray refracted by index k brings, times weight w; inside a
// shadow ray it goes straight on, through the rest of the light's way.
vec3 refract_colour(double k, vec3 w);
// Whether shadows are on for the instance being shaded.
bool shadows_on();
