// Shading a point: shaders, the built-in shading, fog and shadow rays.
#include "prims/shading.h"

#include "base/error_stops.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/run/eval_exps.h"
#include "lang/run/params.h"
#include "lang/run/prim_calls.h"
#include "lang/run/shadow_black.h"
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

#include <cstring>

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

// The context's secondary rays nest no deeper than the limit.
void check_ray_depth(const shade_context &c) {
  if (c.ray_depth >= secondary_ray_depth_limit) error_stop("Error - shader stack overflow\n");
}
shade_context &checked_ray_parent(shade_context &c) {
  check_ray_depth(c);
  return c;
}

// The start of a secondary ray's child that shades the hit: the frames
// the parent holds are kept when they are this hit's, and nothing else
// of the parent's sample counts, as the hit's sample is begun afresh,
// but for the slots whose conversion is under way.
void prepare_secondary_hit(secondary_ray_context &ray, const ray_hit &hit) {
  shade_context &child = ray.child;
  const shade_context &parent = ray.parent;
  std::memcpy(child.sample.busy, parent.sample.busy, sizeof child.sample.busy);
  copy_coords_frames(child.frames, parent.frames, holds_hit_frames(parent.frames.held, hit));
  child.records = parent.records;
}

// A secondary ray's hit shaded in the ray's own context, made from c
// and given the ray's state by start(child): a large record, on the
// stack only here.
template <class Start>
[[gnu::noinline]] vec3 shade_secondary_hit(shade_context &c, ray r, const ray_hit &hit, float t,
                                           Start start) {
  secondary_ray_context ray_context(c);
  shade_context &child = ray_context.child;
  start(child);
  child.last_ray_length = t;
  prepare_secondary_hit(ray_context, hit);
  child.frames.face_forward = 1;
  const attributes &merged = begin_hit_sample(child, r, hit, t, r.direction);
  return shade_point(child, merged, hit);
}

// The colour a secondary ray of the kind given, cast from c's hit,
// brings: miss when it meets nothing before the limit (the light for
// shadow rays, the background for shader rays), else the colour of the
// point it hits. The ray's own context is made only for a point that is
// shaded; the depth limit is checked first, whatever the ray meets.
template <class Start>
vec3 secondary_ray_colour(shade_context &c, ray r, float limit, int kind, vec3 miss,
                          Start start) {
  check_ray_depth(c);
  ray_hit hit;
  clear_ray_hit(hit);
  float t = 0;
  if (!secondary_ray_hit(c.hit, r, limit, hit, t)) return miss;
  if (!hit.inst) return render_state.background;
  // The built-in shading gives black inside a shadow ray, whatever the
  // point: nothing of the hit needs resolving.
  if (kind == shadow_ray && !holds_shader(hit)) return vec3_zero;
  return shade_secondary_hit(c, r, hit, t, start);
}
}  // namespace

void init_shading() {
  shade_context &c = picture_shade_context;
  clear_ray_hit(c.hit);
  c.records = hit_records{};
  c.attributes = attributes{};
  c.ray_kind = shader_ray;
  c.ray_weight = vec3_one;
  c.shadow_light = vec3_zero;
  c.ray_length_limit = infinity;
  c.last_ray_length = 0;
  c.reflection_depth = 0;
  c.refraction_depth = 0;
  c.inside_glass = 0;
  c.no_ambient = false;
  c.ray_depth = 0;
}

// The child is left uninitialised but for the ray's state copied here:
// the rest is made when it shades a hit (prepare_secondary_shading).
secondary_ray_context::secondary_ray_context(shade_context &from)
    : parent(checked_ray_parent(from)), scope(child) {
  copy_ray_hit(child.hit, parent.hit);
  child.attributes = parent.attributes;
  child.ray_kind = parent.ray_kind;
  child.ray_weight = parent.ray_weight;
  child.shadow_light = parent.shadow_light;
  child.ray_length_limit = parent.ray_length_limit;
  child.last_ray_length = parent.last_ray_length;
  child.reflection_depth = parent.reflection_depth;
  child.refraction_depth = parent.refraction_depth;
  child.inside_glass = parent.inside_glass;
  child.no_ambient = parent.no_ambient;
  child.ray_depth = parent.ray_depth + 1;
}

void prepare_secondary_shading(secondary_ray_context &ray) {
  shade_context &child = ray.child;
  const shade_context &parent = ray.parent;
  child.sample = parent.sample;
  copy_coords_frames(child.frames, parent.frames);
  child.records = parent.records;
}

namespace {
vec3 shade_builtin(shade_context &c, const attributes &attrs, const ray_hit &hit, const vec3 &p,
                   const vec3 &n);
}  // namespace

namespace {
// What a program reads as ambient_color: black inside a shadow ray (as
// ambient_light), else the variable.
stack_value read_ambient_color(int g) {
  if (scene_thread.shading_context->no_ambient) return make_vector_value(vec3_zero);
  return get_slot_value(g);
}
}  // namespace

void register_shading() {
  register_prim_variable_reader(ambient_color_index, read_ambient_color);
  set_shade_point_hook(shade_point);
  set_builtin_shading_hook(shade_builtin);
  set_shader_pure_test([](const bound_shader *shader) { return shader->call->pure; });
  // Inside a shadow ray ambient_color reads black (read_ambient_color).
  mark_prim_in_shadow(ambient_color_index, prim_in_shadow::zero);
  set_shader_black_in_shadow_test([](const bound_shader *shader) {
    return shader->call->pure && black_in_shadow_call(shader->call->node);
  });
  // A secondary ray may meet any instance of the ray database, which the
  // picture makes when it casts such rays.
  set_secondary_shaders_pure_test(
      [] { return !picture_casts_secondary_rays() || scene_shaders_pure(); });
}

vec3 shade_point(shade_context &c, const attributes &attrs, const ray_hit &hit) {
  shading_context_scope scope(c);
  c.attributes = attrs;
  if (attrs.shader) return run_shader(c, attrs.shader, hit);
  return default_shading(c, attrs.color, hit);
}

vec3 run_shader(shade_context &c, bound_shader *shader, const ray_hit &hit) {
  if (c.refraction_depth == 0) {
    c.inside_glass = 0;
    // A shadow ray keeps the way left to its light, whatever it passes
    // through.
    if (c.ray_kind == shader_ray) {
      c.ray_length_limit = infinity;
      c.last_ray_length = 0;
    }
  }
  copy_ray_hit(c.hit, hit);
  bool was_active = lang_thread.renderer_active;
  lang_thread.renderer_active = true;
  vec3 colour = run_bound_shader(shader).vector_;
  lang_thread.renderer_active = was_active;
  return fogged(colour, get_sample_distance(c));
}

namespace {
// The picture's flag, and the instance's attribute where it defines one.
bool flag_on(const shade_context &c, unsigned char attributes::*flag, int kind) {
  const attributes_stack *stack = object_attributes_stack;
  bool on = stack && stack->levels[stack->level].*flag;  // the top's, read in place
  const attributes &a = c.attributes;
  if (a.defined[kind]) on = on && a.*flag;
  return on;
}

// The weight of a secondary ray of weight w from c, whose first rays
// start at full weight. Past the depth limit the run stops, whether the
// ray is cast or not.
vec3 secondary_ray_weight(shade_context &c, vec3 w) {
  check_ray_depth(c);
  if (c.ray_depth == 0) c.ray_weight = vec3_one;
  return vec3_multiply(c.ray_weight, w);
}

// Whether a secondary ray of that weight is worth casting.
bool worth_casting(vec3 weight, bool on, int depth, int max_depth) {
  return on && depth < max_depth && vec3_dot(weight, weight) > render_state.min_ray_weight;
}

ray sample_ray(shade_context &c) {
  return ray{get_sample_location(c, world_coords), get_sample_direction(c, world_coords)};
}

bool shadows_on(const shade_context &c) { return flag_on(c, &attributes::shadows, shadow_attributes); }

vec3 ambient_light(const shade_context &c) {
  return c.no_ambient ? vec3_zero : render_state.ambient_color;
}

// shadow_light_colour's ray that shades what it meets, in a context of
// its own.
[[gnu::noinline]] vec3 shaded_shadow_light_colour(shade_context &c, const ray_hit &from,
                                                  vec3 arriving, ray r, float distance) {
  if (&from != &c.hit) copy_ray_hit(c.hit, from);
  auto start = [arriving, distance](shade_context &child) {
    child.ray_weight = arriving;
    child.shadow_light = arriving;
    child.ray_length_limit = distance;
    child.ray_kind = shadow_ray;
    child.no_ambient = true;
  };
  return secondary_ray_colour(c, r, distance, shadow_ray, arriving, start);
}

// The light arriving at p, as shadows let it through towards l, by a
// shadow ray that leaves the hit from (c's hit, or the one c shades,
// which c holds from then on).
vec3 shadow_light_colour(shade_context &c, const ray_hit &from, vec3 arriving, vec3 p, vec3 l,
                         float distance) {
  // When whatever the ray meets gives black (the built-in shading, or
  // shaders that surely do), nothing need be shaded: it asks only whether
  // anything lies before the light. The depth limit holds as for a ray
  // that shades what it meets.
  if (!shadow_rays_need_nearest_hit()) {
    check_ray_depth(c);
    return ray_blocked_before(from, ray{p, l}, distance) ? vec3_zero : arriving;
  }
  return shaded_shadow_light_colour(c, from, arriving, ray{p, l}, distance);
}

// The built-in shading of the hit's point p with its normal n, both in
// world coordinates.
vec3 lit_colour(shade_context &c, vec3 colour, const ray_hit &hit, vec3 p, vec3 n) {
  if (c.ray_kind == shadow_ray) return vec3_zero;
  bool shadows = shadows_on(c);
  vec3 sum = vec3_zero;
  int count;
  light_source *const *lights = lights_by_id(count);
  for (int i = 0; i < count; i++) {
    light_source *source = lights[i];
    light_at_point at;
    if (!light_facing(source, p, n, at)) continue;
    vec3 light = at.arriving;
    if (shadows && light_record_casts_shadows(source))
      light = shadow_light_colour(c, hit, light, p, at.direction, at.distance);
    sum = vec3_add(sum, vec3_scale(light, at.facing));
  }
  vec3 result = vec3_multiply(colour, vec3_add(sum, ambient_light(c)));
  if (render_state.fog_factor == 0) return result;
  return fogged(result, vec3_length(vec3_subtract(render_state.eye, p)));
}

vec3 shade_builtin(shade_context &c, const attributes &attrs, const ray_hit &hit, const vec3 &p,
                   const vec3 &n) {
  shading_context_scope scope(c);
  c.attributes = attrs;
  return lit_colour(c, attrs.color, hit, p, n);
}
}  // namespace

bool shadows_on() { return shadows_on(*scene_thread.shading_context); }

bool picture_casts_secondary_rays() {
  if (!object_attributes_stack) return false;
  const attributes a = top_attributes(object_attributes_stack);
  return a.shadows || a.reflections || a.refractions;
}

vec3 reflect_colour(vec3 w) {
  shade_context &c = *scene_thread.shading_context;
  if (c.ray_kind == shadow_ray) return vec3_zero;
  vec3 colour = render_state.background;
  bool on = flag_on(c, &attributes::reflections, reflection_attributes);
  vec3 weight = secondary_ray_weight(c, w);
  if (worth_casting(weight, on, c.reflection_depth, render_state.max_reflections)) {
    ray r = reflect_vector(sample_ray(c), get_sample_normal(c, world_coords));
    auto start = [weight](shade_context &child) {
      child.ray_weight = weight;
      child.reflection_depth++;
    };
    colour = secondary_ray_colour(c, r, c.ray_length_limit, c.ray_kind, render_state.background,
                                  start);
  }
  return vec3_multiply(colour, w);
}

vec3 refract_colour(double k, vec3 w) {
  shade_context &c = *scene_thread.shading_context;
  vec3 colour = render_state.background;
  bool on = flag_on(c, &attributes::refractions, refraction_attributes);
  vec3 weight = secondary_ray_weight(c, w);
  if (worth_casting(weight, on, c.refraction_depth, render_state.max_refractions)) {
    ray r = sample_ray(c);
    const bool bends = c.ray_kind == shader_ray && k != 1;
    vec3 n = bends ? get_sample_normal(c, world_coords) : vec3_zero;
    unsigned char inside_glass = c.inside_glass;
    float limit = c.ray_length_limit;
    switch (c.ray_kind) {
      case shader_ray:
        if (bends) {
          float length = vec3_length(r.direction);
          r = refract_vector(r, n, k, inside_glass);
          r.direction = vec3_scale(vec3_normalize(r.direction), length);
        } else {
          inside_glass = !inside_glass;
        }
        break;
      case shadow_ray:
        limit -= c.last_ray_length;
        inside_glass = !inside_glass;
        break;
      default: CASE_NOT_HANDLED();
    }
    auto start = [weight, inside_glass, limit](shade_context &child) {
      child.ray_weight = weight;
      child.refraction_depth++;
      child.inside_glass = inside_glass;
      child.ray_length_limit = limit;
    };
    // What lies beyond is weighed once here, as it comes back: a shadow
    // ray that meets nothing more brings the light as it left the lamp.
    vec3 miss = c.ray_kind == shadow_ray ? c.shadow_light : render_state.background;
    colour = secondary_ray_colour(c, r, limit, c.ray_kind, miss, start);
  }
  return vec3_multiply(colour, w);
}

vec3 ambient_light() { return ambient_light(*scene_thread.shading_context); }

vec3 default_shading(shade_context &c, vec3 colour, const ray_hit &hit) {
  if (c.ray_kind == shadow_ray) return vec3_zero;
  return lit_colour(c, colour, hit, get_sample_location(c, world_coords),
                    get_sample_normal(c, world_coords));
}

// Inside a shadow ray no ambient light counts: a shader that the ray
// meets and that adds ambient_color does not pass it on as light of the
// lamp, and the built-in shading already passes nothing.
vec3 light_intensity_at(int id, vec3 p) {
  shade_context &c = *scene_thread.shading_context;
  int count;
  light_source *const *lights = lights_by_id(count);
  // An id that names no light casts no shadow: the id's own functions
  // answer, with their messages.
  if (id < 1 || id > count) {
    if (shadows_on(c)) light_casts_shadows(id);
    return light_arriving(id, p);
  }
  light_source *light = lights[id - 1];
  if (!(shadows_on(c) && light_record_casts_shadows(light))) return light_arriving_from(light, p);
  light_at_point at;
  light_seen_from(light, p, at);
  return shadow_light_colour(c, c.hit, at.arriving, p, at.direction, at.distance);
}
