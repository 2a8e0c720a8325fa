// Shading a point: shaders, the built-in shading, fog and shadow rays.
#include "prims/shading.h"

#include "base/error_stops.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/run/eval_exps.h"
#include "lang/run/params.h"
#include "scene/coords.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/optics.h"
#include "scene/shading_hooks.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "raytrace/make_voxels.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/walk_voxels.h"

shading_state current_shading;
int shader_stack_top;

namespace {
shader_state shader_stack[shader_stack_size];

// to := from, the hit with only the path entries in use: a state is saved
// and restored around every shadow ray.
void copy_shading_state(shading_state &to, const shading_state &from) {
  copy_ray_hit(to.current_hit, from.current_hit);
  to.current_attributes = from.current_attributes;
  to.current_ray_kind = from.current_ray_kind;
  to.ray_weight = from.ray_weight;
  to.ray_length_limit = from.ray_length_limit;
  to.last_ray_length = from.last_ray_length;
  to.reflection_depth = from.reflection_depth;
  to.refraction_depth = from.refraction_depth;
}

vec3 fogged(vec3 colour, double distance) {
  if (fog_factor == 0) return colour;
  return attenuate_colour(colour, background, distance, fog_factor);
}

// Whether the hit instance or an instance on its path has a shader: the
// shader of the resolved hit.
bool holds_shader(const ray_hit &hit) {
  if (hit.inst->attributes.shader) return true;
  for (int i = 0; i < hit.path_count; i++) {
    if (hit.path[i]->attributes.shader) return true;
  }
  return false;
}

// The colour of the point a secondary ray hits, or what arrives without
// a hit: the background for shader rays, the light for shadow rays.
vec3 secondary_ray_colour(ray r, float limit) {
  ray_hit hit;
  clear_ray_hit(hit);
  float t = 0;
  if (!call_secondary_ray(r, limit, hit, t))
    return current_shading.current_ray_kind == shadow_ray ? current_shading.ray_weight : background;
  current_shading.last_ray_length = t;
  int face_forward = get_face_forward();
  set_face_forward(1);
  vec3 colour = background;
  if (hit.inst && current_shading.current_ray_kind == shadow_ray && !holds_shader(hit)) {
    // The built-in shading gives black inside a shadow ray, whatever the
    // point: nothing of the hit needs resolving, and everything that
    // shading would have set the pop restores anyway.
    colour = vec3_zero;
  } else if (hit.inst) {
    if (shader_stack_top > 1) {
      // The frames are still those of the push: keep them for the pop.
      shader_state &entry = shader_stack[shader_stack_top - 1];
      entry.frames = get_coords_frames();
      entry.frames_changed = 1;
    }
    const attributes &merged = begin_hit_sample(r, hit, t, r.direction);
    colour = shade_point(merged, hit);
  }
  set_face_forward(face_forward);
  return colour;
}
}  // namespace

void init_shading() {
  clear_ray_hit(current_shading.current_hit);
  current_shading.current_attributes = attributes{};
  current_shading.current_ray_kind = shader_ray;
  current_shading.ray_weight = vec3_one;
  current_shading.ray_length_limit = infinity;
  current_shading.last_ray_length = 0;
  current_shading.reflection_depth = 0;
  current_shading.refraction_depth = 0;
  shader_stack_top = 1;
  init_optics();
}

void push_shader_state() {
  if (shader_stack_top >= shader_stack_limit) error_stop("Error - shader stack overflow\n");
  shader_state &entry = shader_stack[shader_stack_top];
  save_sample(entry.sample);
  copy_shading_state(entry.shading, current_shading);
  entry.origin_face = origin_face;
  entry.origin_point = origin_point;
  entry.inside_glass_flag = inside_glass_flag;
  if (const ray_object_inst *inst = current_shading.current_hit.inst) {
    if (inst->mesh_data) {
      for (int i = 0; i < 4; i++) entry.corner_data[i] = inst->mesh_data->corner_data[i];
      entry.hit_normal = inst->mesh_data->hit_normal;
    }
    if (inst->interpolation) entry.hit_interpolation = *inst->interpolation;
  }
  entry.frames_changed = 0;
  shader_stack_top++;
}

void pop_shader_state() {
  if (shader_stack_top <= 1) error_stop("Error - shader stack underflow\n");
  shader_stack_top--;
  const shader_state &entry = shader_stack[shader_stack_top];
  copy_shading_state(current_shading, entry.shading);
  if (entry.frames_changed) {
    // The ray tracer's frames and resolved instance were overwritten:
    // they are resolved again from the hit; other frames come back as
    // they were.
    if (is_resolved_hit_frames(entry.frames.positions) && current_shading.current_hit.inst)
      set_hit_frames(current_shading.current_hit);
    else
      set_coords_frames(entry.frames);
  }
  restore_sample(entry.sample);
  origin_face = entry.origin_face;
  origin_point = entry.origin_point;
  inside_glass_flag = entry.inside_glass_flag;
  if (ray_object_inst *inst = current_shading.current_hit.inst) {
    if (inst->mesh_data) {
      for (int i = 0; i < 4; i++) inst->mesh_data->corner_data[i] = entry.corner_data[i];
      inst->mesh_data->hit_normal = entry.hit_normal;
    }
    if (inst->interpolation) *inst->interpolation = entry.hit_interpolation;
  }
}

namespace {
// Secondary rays leave the hit being shaded.
bool secondary_ray_from_current_hit(ray r, float limit, ray_hit &hit, float &t) {
  return secondary_ray_hit(current_shading.current_hit, r, limit, hit, t);
}

vec3 shade_builtin(const attributes &attrs, const ray_hit &hit, vec3 p, vec3 n);
}  // namespace

void register_shading() {
  set_shade_point_hook(shade_point);
  set_secondary_ray_hook(secondary_ray_from_current_hit);
  set_builtin_shading_hook(shade_builtin);
}

vec3 shade_point(const attributes &attrs, const ray_hit &hit) {
  current_shading.current_attributes = attrs;
  if (attrs.shader) return run_shader(attrs.shader, hit);
  return default_shading(attrs.color, hit);
}

vec3 run_shader(bound_shader *shader, const ray_hit &hit) {
  if (current_shading.refraction_depth == 0) {
    inside_glass_flag = 0;
    current_shading.ray_length_limit = infinity;
    current_shading.last_ray_length = 0;
  }
  current_shading.current_hit = hit;
  bool was_active = renderer_active;
  renderer_active = true;
  vec3 colour = run_bound_shader(shader).vector_;
  renderer_active = was_active;
  return fogged(colour, get_sample_distance());
}

namespace {
// The picture's flag, and the instance's attribute where it defines one.
bool flag_on(unsigned char attributes::*flag, int kind) {
  bool on = object_attributes_stack && top_attributes(object_attributes_stack).*flag;
  const attributes &a = current_shading.current_attributes;
  if (a.defined[kind]) on = on && a.*flag;
  return on;
}

// Starts a secondary ray of weight w: the outermost shader's rays start
// at full weight. Whether the ray is worth casting.
bool begin_weighted_ray(vec3 w, bool on, int depth, int max_depth) {
  if (shader_stack_top == 1) current_shading.ray_weight = vec3_one;
  push_shader_state();
  current_shading.ray_weight = vec3_multiply(current_shading.ray_weight, w);
  vec3 weight = current_shading.ray_weight;
  return on && depth < max_depth && vec3_dot(weight, weight) > min_ray_weight;
}

vec3 end_weighted_ray(vec3 colour, vec3 w) {
  colour = vec3_multiply(colour, w);
  pop_shader_state();
  return colour;
}

ray sample_ray() {
  return ray{get_sample_location(world_coords), get_sample_direction(world_coords)};
}
}  // namespace

bool shadows_on() { return flag_on(&attributes::shadows, shadow_attributes); }

vec3 reflect_colour(vec3 w) {
  if (current_shading.current_ray_kind == shadow_ray) return vec3_zero;
  vec3 colour = background;
  if (begin_weighted_ray(w, flag_on(&attributes::reflections, reflection_attributes),
                         current_shading.reflection_depth, max_reflections)) {
    ray r = reflect_vector(sample_ray(), get_sample_normal(world_coords));
    current_shading.reflection_depth++;
    colour = secondary_ray_colour(r, current_shading.ray_length_limit);
    current_shading.reflection_depth--;
  }
  return end_weighted_ray(colour, w);
}

vec3 refract_colour(double k, vec3 w) {
  vec3 colour = background;
  if (begin_weighted_ray(w, flag_on(&attributes::refractions, refraction_attributes),
                         current_shading.refraction_depth, max_refractions)) {
    ray r = sample_ray();
    current_shading.refraction_depth++;
    switch (current_shading.current_ray_kind) {
      case shader_ray:
        if (k != 1) {
          float length = vec3_length(r.direction);
          r = refract_vector(r, get_sample_normal(world_coords), k);
          r.direction = vec3_scale(vec3_normalize(r.direction), length);
        } else {
          inside_glass_flag = !inside_glass_flag;
        }
        break;
      case shadow_ray:
        current_shading.ray_length_limit -= current_shading.last_ray_length;
        inside_glass_flag = !inside_glass_flag;
        break;
      default: CASE_NOT_HANDLED();
    }
    colour = secondary_ray_colour(r, current_shading.ray_length_limit);
    current_shading.refraction_depth--;
  }
  return end_weighted_ray(colour, w);
}

namespace {
// The built-in shading of the hit's point p with its normal n, both in
// world coordinates.
vec3 lit_colour(vec3 colour, const ray_hit &hit, vec3 p, vec3 n) {
  if (current_shading.current_ray_kind == shadow_ray) return vec3_zero;
  copy_ray_hit(current_shading.current_hit, hit);
  bool shadows = shadows_on();
  vec3 sum = vec3_zero;
  for (int i = 1, count = light_count(); i <= count; i++) {
    float distance;
    vec3 l = light_direction(i, p, distance);
    float facing = vec3_dot(n, l);
    if (facing <= 0) continue;
    vec3 light = shadows && select_light(i) ? shadow_light_colour(i, p, l, distance)
                                            : light_arriving(i, p);
    sum = vec3_add(sum, vec3_scale(light, facing));
  }
  vec3 result = vec3_multiply(colour, vec3_add(sum, ambient_color));
  if (fog_factor == 0) return result;
  return fogged(result, vec3_length(vec3_subtract(eye, p)));
}

vec3 shade_builtin(const attributes &attrs, const ray_hit &hit, vec3 p, vec3 n) {
  current_shading.current_attributes = attrs;
  return lit_colour(attrs.color, hit, p, n);
}
}  // namespace

vec3 default_shading(vec3 colour, const ray_hit &hit) {
  if (current_shading.current_ray_kind == shadow_ray) return vec3_zero;
  return lit_colour(colour, hit, get_sample_location(world_coords),
                    get_sample_normal(world_coords));
}

namespace {
// The ambient colour as the shading and the program's shaders read it:
// the render state's copy and the built-in variable. Set directly, not
// as a store by the program, so nothing else follows the change.
void set_ambient_color(vec3 c) {
  ambient_color = c;
  // The built-in variables live on the run-time stack of a running program.
  if (run_stack_slots) set_slot_value(prim_offset(ambient_color_index), make_vector_value(c));
}
}  // namespace

// Inside a shadow ray no ambient light counts: a shader that the ray
// meets and that adds ambient_color does not pass it on as light of the
// lamp, and the built-in shading already passes nothing.
vec3 shadow_light_colour(int light, vec3 p) {
  float distance;
  vec3 l = light_direction(light, p, distance);
  return shadow_light_colour(light, p, l, distance);
}

vec3 shadow_light_colour(int light, vec3 p, vec3 l, float distance) {
  vec3 c = light_arriving(light, p);
  // Without a shader in the scene whatever the ray meets gives black, and
  // nothing is shaded: it asks only whether anything lies before the light.
  if (!shadow_rays_need_nearest_hit())
    return ray_blocked_before(current_shading.current_hit, ray{p, l}, distance) ? vec3_zero : c;
  vec3 ambient = ambient_color;
  set_ambient_color(vec3_zero);
  push_shader_state();
  current_shading.ray_weight = c;
  current_shading.current_ray_kind = shadow_ray;
  vec3 result = secondary_ray_colour(ray{p, l}, distance);
  pop_shader_state();
  set_ambient_color(ambient);
  return result;
}
