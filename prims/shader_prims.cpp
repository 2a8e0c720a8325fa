// The shading and light built-ins of kepl_prims.
#include "prims/shader_prims.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/run/eval_exps.h"
#include "lang/run/prim_calls.h"
#include "scene/coords.h"
#include "scene/lighting.h"
#include "scene/optics.h"
#include "scene/shade_context.h"
#include "prims/enum_maps.h"
#include "prims/shading.h"

namespace {
void require_renderer() {
  if (lang_thread.renderer_active) return;
  console_printf("Error - shading functions may not be called\n");
  console_printf("        except in shaders which may be invoked\n");
  console_printf("        only by the renderer.\n");
  fatal_exit();
}

// The shaded point.
stack_value location_function(const stack_value *args) {
  return make_vector_value(get_sample_location(coords_argument(args[0].integer)));
}
stack_value normal_function(const stack_value *args) {
  return make_vector_value(get_sample_normal(coords_argument(args[0].integer)));
}
stack_value direction_function(const stack_value *args) {
  return make_vector_value(get_sample_direction(coords_argument(args[0].integer)));
}
stack_value distance_function(const stack_value *) { return make_scalar_value(get_sample_distance()); }
stack_value inside_glass_function(const stack_value *) { return make_boolean_value(scene_thread.shading_context->inside_glass != 0); }
stack_value shadow_ray_function(const stack_value *) {
  return make_boolean_value(scene_thread.shading_context->ray_kind == shadow_ray);
}
stack_value reflection_level_function(const stack_value *) {
  return make_integer_value(scene_thread.shading_context->reflection_depth);
}
stack_value refraction_level_function(const stack_value *) {
  return make_integer_value(scene_thread.shading_context->refraction_depth);
}

// The procedures that set the shaded point: each clears what it sets.
void set_location_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_location();
  set_sample_location(kind, get_local_vector(2));
}
void set_normal_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_normal();
  set_sample_normal(kind, get_local_vector(2));
}
void set_direction_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_direction();
  set_sample_direction(kind, get_local_vector(2));
}
void set_distance_procedure(int) {
  clear_sample_distance();
  set_sample_distance(get_local_scalar(1));
}

// An object statement binding its shader runs the shader's declarations
// before any light exists and with no point to shade: there the light
// and ray built-ins answer nothing and cast no ray.
bool binding_shader() { return lang_thread.shader_binding_only != 0; }

// The lights, as seen from the shaded point; nothing inside a shadow ray.
bool no_lights_seen() {
  return binding_shader() || scene_thread.shading_context->ray_kind == shadow_ray;
}
stack_value light_number_function(const stack_value *) {
  require_renderer();
  return make_integer_value(no_lights_seen() ? 0 : light_count());
}
stack_value light_direction_function(const stack_value *args) {
  require_renderer();
  vec3 l = vec3_zero;
  if (!no_lights_seen()) {
    float distance;
    l = light_direction(args[0].integer, get_sample_location(world_coords), distance);
  }
  return make_vector_value(l);
}
stack_value light_intensity_function(const stack_value *args) {
  require_renderer();
  vec3 c = vec3_zero;
  if (!no_lights_seen()) {
    int light = args[0].integer;
    vec3 p = get_sample_location(world_coords);
    c = shadows_on() && light_casts_shadows(light) ? shadow_light_colour(light, p)
                                            : light_arriving(light, p);
  }
  return make_vector_value(c);
}

// Secondary rays from the shaded point.
stack_value reflect_function(const stack_value *args) {
  require_renderer();
  vec3 c = binding_shader() ? vec3_zero : reflect_colour(args[0].vector_);
  return make_vector_value(c);
}
stack_value refract_function(const stack_value *args) {
  require_renderer();
  vec3 w = args[1].vector_;
  float index = args[0].scalar;
  vec3 c = binding_shader() ? vec3_zero : refract_colour(index, w);
  return make_vector_value(c);
}
}  // namespace

// Each of these reads and writes the running shading context, the lights
// and the scene as the picture made them (read only while it renders),
// walk state of the thread's own, and its result: a shader that calls
// them may run on any thread.
void register_shader_prims() {
  constexpr prim_units none = prim_units::runs_none, units = prim_units::runs_units;
  register_thread_safe_prim_function(location_index, location_function, none);
  register_thread_safe_prim_function(normal_index, normal_function, none);
  register_thread_safe_prim_function(direction_index, direction_function, none);
  register_thread_safe_prim_function(distance_index, distance_function, none);
  register_thread_safe_prim_function(inside_glass_index, inside_glass_function, none);
  register_thread_safe_prim_function(shadow_ray_index, shadow_ray_function, none);
  register_thread_safe_prim_function(reflection_level_index, reflection_level_function, none);
  register_thread_safe_prim_function(refraction_level_index, refraction_level_function, none);
  register_thread_safe_prim(set_location_index, set_location_procedure);
  register_thread_safe_prim(set_normal_index, set_normal_procedure);
  register_thread_safe_prim(set_direction_index, set_direction_procedure);
  register_thread_safe_prim(set_distance_index, set_distance_procedure);
  register_thread_safe_prim_function(light_number_index, light_number_function, none);
  register_thread_safe_prim_function(light_direction_index, light_direction_function, none);
  // Shadow rays and secondary rays run the shaders of what they meet.
  register_thread_safe_prim_function(light_intensity_index, light_intensity_function, units);
  register_thread_safe_prim_function(reflect_index, reflect_function, units);
  register_thread_safe_prim_function(refract_index, refract_function, units);
}
