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
  if (renderer_active) return;
  console_printf("Error - shading functions may not be called\n");
  console_printf("        except in shaders which may be invoked\n");
  console_printf("        only by the renderer.\n");
  fatal_exit();
}

// The shaded point.
void location_function(int g) {
  store_result(g, make_vector_value(get_sample_location(coords_argument(get_local_integer(1)))));
}
void normal_function(int g) {
  store_result(g, make_vector_value(get_sample_normal(coords_argument(get_local_integer(1)))));
}
void direction_function(int g) {
  store_result(g, make_vector_value(get_sample_direction(coords_argument(get_local_integer(1)))));
}
void distance_function(int g) { store_result(g, make_scalar_value(get_sample_distance())); }
void inside_glass_function(int g) { store_result(g, make_boolean_value(shading_context->inside_glass != 0)); }
void shadow_ray_function(int g) {
  store_result(g, make_boolean_value(shading_context->ray_kind == shadow_ray));
}
void reflection_level_function(int g) {
  store_result(g, make_integer_value(shading_context->reflection_depth));
}
void refraction_level_function(int g) {
  store_result(g, make_integer_value(shading_context->refraction_depth));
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
bool binding_shader() { return shader_binding_only != 0; }

// The lights, as seen from the shaded point; nothing inside a shadow ray.
bool no_lights_seen() {
  return binding_shader() || shading_context->ray_kind == shadow_ray;
}
void light_number_function(int g) {
  require_renderer();
  store_result(g, make_integer_value(no_lights_seen() ? 0 : light_count()));
}
void light_direction_function(int g) {
  require_renderer();
  vec3 l = vec3_zero;
  if (!no_lights_seen()) {
    float distance;
    l = light_direction(get_local_integer(1), get_sample_location(world_coords), distance);
  }
  store_result(g, make_vector_value(l));
}
void light_intensity_function(int g) {
  require_renderer();
  vec3 c = vec3_zero;
  if (!no_lights_seen()) {
    int light = get_local_integer(1);
    vec3 p = get_sample_location(world_coords);
    c = shadows_on() && select_light(light) ? shadow_light_colour(light, p)
                                            : light_arriving(light, p);
  }
  store_result(g, make_vector_value(c));
}

// Secondary rays from the shaded point.
void reflect_function(int g) {
  require_renderer();
  vec3 c = binding_shader() ? vec3_zero : reflect_colour(get_local_vector(1));
  store_result(g, make_vector_value(c));
}
void refract_function(int g) {
  require_renderer();
  vec3 w = get_local_vector(2);
  vec3 c = binding_shader() ? vec3_zero : refract_colour(get_local_scalar(1), w);
  store_result(g, make_vector_value(c));
}
}  // namespace

// Each of these reads and writes the running shading context, the lights
// and the scene as the picture made them (read only while it renders),
// walk state of the thread's own, and its result: a shader that calls
// them may run on any thread.
void register_shader_prims() {
  register_thread_safe_prim(location_index, location_function);
  register_thread_safe_prim(normal_index, normal_function);
  register_thread_safe_prim(direction_index, direction_function);
  register_thread_safe_prim(distance_index, distance_function);
  register_thread_safe_prim(inside_glass_index, inside_glass_function);
  register_thread_safe_prim(shadow_ray_index, shadow_ray_function);
  register_thread_safe_prim(reflection_level_index, reflection_level_function);
  register_thread_safe_prim(refraction_level_index, refraction_level_function);
  register_thread_safe_prim(set_location_index, set_location_procedure);
  register_thread_safe_prim(set_normal_index, set_normal_procedure);
  register_thread_safe_prim(set_direction_index, set_direction_procedure);
  register_thread_safe_prim(set_distance_index, set_distance_procedure);
  register_thread_safe_prim(light_number_index, light_number_function);
  register_thread_safe_prim(light_direction_index, light_direction_function);
  register_thread_safe_prim(light_intensity_index, light_intensity_function);
  register_thread_safe_prim(reflect_index, reflect_function);
  register_thread_safe_prim(refract_index, refract_function);
}
