// Shading a point: shaders, the built-in shading, fog and shadow rays.
#include "prims/shading.h"

#include "base/error_stops.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/run/eval_exps.h"
#include "lang/run/params.h"
#include "lang/run/prim_calls.h"
#include "scene/coords.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/optics.h"
#include "scene/pixel_threads.h"
#include "scene/shading_hooks.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "raytrace/make_voxels.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/walk_voxels.h"

namespace {
vec3 fogged(vec3 colour, double distance) {
  if (render_state.fog_factor == 0) return colour;
  return attenuate_colour(colour, render_state.background, distance, render_state.fog_factor);
}

// Whether the hit instance or an instance on its path has a shader: the
// shader of the resolved hit.
bool holds_shader(const ray_hit &hit) {
  if (hit.inst->attributes->shader) return true;
  for (int i = 0; i < hit.path_count; i++) {
    if (hit.path[i]->attributes->shader) return true;
  }
  return false;
}

// The colour of the point a secondary ray hits, or what arrives without
// a hit: the background for shader rays, the light for shadow rays. The
// ray's own context is the running one.
vec3 secondary_ray_colour(ray r, float limit) {
  shade_context &c = *shading_context;
  ray_hit hit;
  clear_ray_hit(hit);
  float t = 0;
  if (!call_secondary_ray(r, limit, hit, t))
    return c.ray_kind == shadow_ray ? c.ray_weight : render_state.background;
  c.last_ray_length = t;
  if (!hit.inst) return render_state.background;
  // The built-in shading gives black inside a shadow ray, whatever the
  // point: nothing of the hit needs resolving.
  if (c.ray_kind == shadow_ray && !holds_shader(hit)) return vec3_zero;
  prepare_secondary_shading(c);
  set_face_forward(1);
  const attributes &merged = begin_hit_sample(r, hit, t, r.direction);
  return shade_point(merged, hit);
}

// The running context's secondary rays nest no deeper than the limit.
void check_ray_depth() {
  if (shading_context->ray_depth >= secondary_ray_depth_limit)
    error_stop("Error - shader stack overflow\n");
}
}  // namespace

void init_shading() {
  shade_context &c = picture_shade_context;
  clear_ray_hit(c.hit);
  c.records = hit_records{};
  c.attributes = attributes{};
  c.ray_kind = shader_ray;
  c.ray_weight = vec3_one;
  c.ray_length_limit = infinity;
  c.last_ray_length = 0;
  c.reflection_depth = 0;
  c.refraction_depth = 0;
  c.inside_glass = 0;
  c.no_ambient = false;
  c.ray_depth = 0;
  c.parent = nullptr;
  c.shades_hit = false;
}

void enter_secondary_context(shade_context &child) {
  check_ray_depth();
  shade_context &parent = *shading_context;
  copy_ray_hit(child.hit, parent.hit);
  child.attributes = parent.attributes;
  child.ray_kind = parent.ray_kind;
  child.ray_weight = parent.ray_weight;
  child.ray_length_limit = parent.ray_length_limit;
  child.last_ray_length = parent.last_ray_length;
  child.reflection_depth = parent.reflection_depth;
  child.refraction_depth = parent.refraction_depth;
  child.inside_glass = parent.inside_glass;
  child.no_ambient = parent.no_ambient;
  child.ray_depth = parent.ray_depth + 1;
  child.parent = &parent;
  child.shades_hit = false;
  shading_context = &child;
}

void prepare_secondary_shading(shade_context &child) {
  const shade_context &parent = *child.parent;
  child.sample = parent.sample;
  child.frames = parent.frames;
  child.records = parent.records;
  child.shades_hit = true;
}

namespace {
// Whether a context's frames are those its thread's walk resolved for
// its hit; and the same frames resolved again on the running thread for
// the running context, c.
bool frames_of_walk(const shade_context &c) {
  return c.hit.inst && is_resolved_hit_frames(c.frames.positions);
}
void resolve_hit_frames_again(shade_context &c) { set_hit_frames(c.hit); }
}  // namespace

void leave_secondary_context(shade_context &child) {
  shade_context &parent = *child.parent;
  shading_context = &parent;
  if (!child.shades_hit) return;
  // The child's hit was resolved into the ray tracer's frames, which the
  // parent's may be: those are resolved for the parent's hit again.
  if (frames_of_walk(parent)) resolve_hit_frames_again(parent);
}

namespace {
// Secondary rays leave the hit being shaded.
bool secondary_ray_from_current_hit(ray r, float limit, ray_hit &hit, float &t) {
  return secondary_ray_hit(shading_context->hit, r, limit, hit, t);
}

vec3 shade_builtin(const attributes &attrs, const ray_hit &hit, vec3 p, vec3 n);

// A worker's state for a batch: walks of its own, then the shared run
// state of its shaders.
void enter_worker_state() {
  begin_walker_thread();
  enter_shared_run_state();
}
}  // namespace

namespace {
// What a program reads as ambient_color: black inside a shadow ray (as
// ambient_light), else the variable.
stack_value read_ambient_color(int g) {
  if (shading_context->no_ambient) return make_vector_value(vec3_zero);
  return get_slot_value(g);
}
}  // namespace

void register_shading() {
  register_prim_variable_reader(ambient_color_index, read_ambient_color);
  set_shade_point_hook(shade_point);
  set_secondary_ray_hook(secondary_ray_from_current_hit);
  set_builtin_shading_hook(shade_builtin);
  set_pixel_thread_hooks(
      {share_run_state, enter_worker_state, leave_shared_run_state});
  set_pixel_hand_back_hooks({frames_of_walk, resolve_hit_frames_again});
  set_shader_pure_test([](const bound_shader *shader) { return shader->call->pure; });
  // A secondary ray may meet any instance of the ray database, which the
  // picture makes when it casts such rays.
  set_secondary_shaders_pure_test(
      [] { return !picture_casts_secondary_rays() || scene_shaders_pure(); });
}

vec3 ambient_light() {
  return shading_context->no_ambient ? vec3_zero : render_state.ambient_color;
}

vec3 shade_point(const attributes &attrs, const ray_hit &hit) {
  shading_context->attributes = attrs;
  if (attrs.shader) return run_shader(attrs.shader, hit);
  return default_shading(attrs.color, hit);
}

vec3 run_shader(bound_shader *shader, const ray_hit &hit) {
  shade_context &c = *shading_context;
  if (c.refraction_depth == 0) {
    c.inside_glass = 0;
    c.ray_length_limit = infinity;
    c.last_ray_length = 0;
  }
  c.hit = hit;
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
  const attributes &a = shading_context->attributes;
  if (a.defined[kind]) on = on && a.*flag;
  return on;
}

// The weight of a secondary ray of weight w from the running context,
// whose first rays start at full weight. Past the depth limit the run
// stops, whether the ray is cast or not.
vec3 secondary_ray_weight(vec3 w) {
  check_ray_depth();
  shade_context &c = *shading_context;
  if (c.ray_depth == 0) c.ray_weight = vec3_one;
  return vec3_multiply(c.ray_weight, w);
}

// Whether a secondary ray of that weight is worth casting.
bool worth_casting(vec3 weight, bool on, int depth, int max_depth) {
  return on && depth < max_depth && vec3_dot(weight, weight) > render_state.min_ray_weight;
}

ray sample_ray() {
  return ray{get_sample_location(world_coords), get_sample_direction(world_coords)};
}
}  // namespace

bool shadows_on() { return flag_on(&attributes::shadows, shadow_attributes); }

bool picture_casts_secondary_rays() {
  if (!object_attributes_stack) return false;
  const attributes a = top_attributes(object_attributes_stack);
  return a.shadows || a.reflections || a.refractions;
}

vec3 reflect_colour(vec3 w) {
  if (shading_context->ray_kind == shadow_ray) return vec3_zero;
  vec3 colour = render_state.background;
  bool on = flag_on(&attributes::reflections, reflection_attributes);
  vec3 weight = secondary_ray_weight(w);
  if (worth_casting(weight, on, shading_context->reflection_depth, render_state.max_reflections)) {
    ray r = reflect_vector(sample_ray(), get_sample_normal(world_coords));
    shade_context child;
    enter_secondary_context(child);
    child.ray_weight = weight;
    child.reflection_depth++;
    colour = secondary_ray_colour(r, child.ray_length_limit);
    leave_secondary_context(child);
  }
  return vec3_multiply(colour, w);
}

vec3 refract_colour(double k, vec3 w) {
  vec3 colour = render_state.background;
  bool on = flag_on(&attributes::refractions, refraction_attributes);
  vec3 weight = secondary_ray_weight(w);
  if (worth_casting(weight, on, shading_context->refraction_depth, render_state.max_refractions)) {
    ray r = sample_ray();
    const bool bends = shading_context->ray_kind == shader_ray && k != 1;
    vec3 n = bends ? get_sample_normal(world_coords) : vec3_zero;
    shade_context child;
    enter_secondary_context(child);
    child.ray_weight = weight;
    child.refraction_depth++;
    switch (child.ray_kind) {
      case shader_ray:
        if (bends) {
          float length = vec3_length(r.direction);
          r = refract_vector(r, n, k, child.inside_glass);
          r.direction = vec3_scale(vec3_normalize(r.direction), length);
        } else {
          child.inside_glass = !child.inside_glass;
        }
        break;
      case shadow_ray:
        child.ray_length_limit -= child.last_ray_length;
        child.inside_glass = !child.inside_glass;
        break;
      default: CASE_NOT_HANDLED();
    }
    colour = secondary_ray_colour(r, child.ray_length_limit);
    leave_secondary_context(child);
  }
  return vec3_multiply(colour, w);
}

namespace {
// The built-in shading of the hit's point p with its normal n, both in
// world coordinates.
vec3 lit_colour(vec3 colour, const ray_hit &hit, vec3 p, vec3 n) {
  if (shading_context->ray_kind == shadow_ray) return vec3_zero;
  copy_ray_hit(shading_context->hit, hit);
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
  vec3 result = vec3_multiply(colour, vec3_add(sum, ambient_light()));
  if (render_state.fog_factor == 0) return result;
  return fogged(result, vec3_length(vec3_subtract(render_state.eye, p)));
}

vec3 shade_builtin(const attributes &attrs, const ray_hit &hit, vec3 p, vec3 n) {
  shading_context->attributes = attrs;
  return lit_colour(attrs.color, hit, p, n);
}
}  // namespace

vec3 default_shading(vec3 colour, const ray_hit &hit) {
  if (shading_context->ray_kind == shadow_ray) return vec3_zero;
  return lit_colour(colour, hit, get_sample_location(world_coords),
                    get_sample_normal(world_coords));
}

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
    return ray_blocked_before(shading_context->hit, ray{p, l}, distance) ? vec3_zero : c;
  shade_context child;
  enter_secondary_context(child);
  child.ray_weight = c;
  child.ray_kind = shadow_ray;
  child.no_ambient = true;
  vec3 result = secondary_ray_colour(ray{p, l}, distance);
  leave_secondary_context(child);
  return result;
}
