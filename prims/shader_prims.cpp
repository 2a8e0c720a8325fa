// The shading and light built-ins of kepl_prims.
#include "prims/shader_prims.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/run/eval_exps.h"
#include "lang/run/prim_calls.h"
#include "lang/run/shadow_black.h"
#include "scene/coords.h"
#include "scene/lighting.h"
#include "scene/optics.h"
#include "scene/shade_context.h"
#include "prims/enum_maps.h"
#include "prims/shading.h"

#include <utility>

namespace {
void require_renderer() {
  if (lang_thread.renderer_active) return;
  console_printf("Error - shading functions may not be called\n");
  console_printf("        except in shaders which may be invoked\n");
  console_printf("        only by the renderer.\n");
  fatal_exit();
}

// The shaded point.
stack_value location_function(const stack_value *args, int) {
  return make_vector_value(get_sample_location(coords_argument(args[0].integer)));
}
stack_value normal_function(const stack_value *args, int) {
  return make_vector_value(get_sample_normal(coords_argument(args[0].integer)));
}
stack_value direction_function(const stack_value *args, int) {
  return make_vector_value(get_sample_direction(coords_argument(args[0].integer)));
}
stack_value distance_function(const stack_value *, int) {
  return make_scalar_value(get_sample_distance());
}
stack_value inside_glass_function(const stack_value *, int) {
  return make_boolean_value(scene_thread.shading_context->inside_glass != 0);
}
stack_value shadow_ray_function(const stack_value *, int) {
  return make_boolean_value(scene_thread.shading_context->ray_kind == shadow_ray);
}
stack_value reflection_level_function(const stack_value *, int) {
  return make_integer_value(scene_thread.shading_context->reflection_depth);
}
stack_value refraction_level_function(const stack_value *, int) {
  return make_integer_value(scene_thread.shading_context->refraction_depth);
}

// The procedures that set the shaded point: each clears what it sets.
stack_value set_location_procedure(const stack_value *, int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_location();
  set_sample_location(kind, get_local_vector(2));
  return no_prim_result();
}
stack_value set_normal_procedure(const stack_value *, int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_normal();
  set_sample_normal(kind, get_local_vector(2));
  return no_prim_result();
}
stack_value set_direction_procedure(const stack_value *, int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_direction();
  set_sample_direction(kind, get_local_vector(2));
  return no_prim_result();
}
stack_value set_distance_procedure(const stack_value *, int) {
  clear_sample_distance();
  set_sample_distance(get_local_scalar(1));
  return no_prim_result();
}

// An object statement binding its shader runs the shader's declarations
// before any light exists and with no point to shade: there the light
// and ray built-ins answer nothing and cast no ray.
bool binding_shader() { return lang_thread.shader_binding_only != 0; }

// The lights, as seen from the shaded point; nothing inside a shadow ray.
bool no_lights_seen() {
  return binding_shader() || scene_thread.shading_context->ray_kind == shadow_ray;
}
stack_value light_number_function(const stack_value *, int) {
  require_renderer();
  return make_integer_value(no_lights_seen() ? 0 : light_count());
}
stack_value light_direction_function(const stack_value *args, int) {
  require_renderer();
  vec3 l = vec3_zero;
  if (!no_lights_seen()) {
    float distance;
    l = light_direction(args[0].integer, get_sample_location(world_coords), distance);
  }
  return make_vector_value(l);
}
stack_value light_intensity_function(const stack_value *args, int) {
  require_renderer();
  vec3 c = vec3_zero;
  if (!no_lights_seen()) {
    c = light_intensity_at(args[0].integer, get_sample_location(world_coords));
  }
  return make_vector_value(c);
}

// Secondary rays from the shaded point.
stack_value reflect_function(const stack_value *args, int) {
  require_renderer();
  vec3 c = binding_shader() ? vec3_zero : reflect_colour(args[0].vector_);
  return make_vector_value(c);
}
stack_value refract_function(const stack_value *args, int) {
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
  using enum prim_form;
  using enum prim_threads;
  static constexpr prim_reg table[] = {
      {location_index, location_function, values, any},
      {normal_index, normal_function, values, any},
      {direction_index, direction_function, values, any},
      {distance_index, distance_function, values, any},
      {inside_glass_index, inside_glass_function, values, any},
      {shadow_ray_index, shadow_ray_function, values, any},
      {reflection_level_index, reflection_level_function, values, any},
      {refraction_level_index, refraction_level_function, values, any},
      {set_location_index, set_location_procedure, in_frame, any},
      {set_normal_index, set_normal_procedure, in_frame, any},
      {set_direction_index, set_direction_procedure, in_frame, any},
      {set_distance_index, set_distance_procedure, in_frame, any},
      {light_number_index, light_number_function, values, any},
      {light_direction_index, light_direction_function, values, any},
      // Shadow rays and secondary rays run the shaders of what they meet.
      {light_intensity_index, light_intensity_function, values_running_units, any},
      {reflect_index, reflect_function, values_running_units, any},
      {refract_index, refract_function, values_running_units, any},
  };
  register_prim_table(table);
  // What they give inside a shadow ray, where no light is seen and no
  // reflection cast; the point's queries stop only for a coordinate
  // system given that is not one of a shaded point's, and refract and the
  // set_ procedures are not followed.
  using enum prim_in_shadow;
  static constexpr std::pair<prim_index, prim_in_shadow> in_shadow[] = {
      {location_index, any_value_by_defaults}, {normal_index, any_value_by_defaults},
      {direction_index, any_value_by_defaults}, {distance_index, any_value},
      {inside_glass_index, any_value}, {shadow_ray_index, true_value},
      {reflection_level_index, any_value}, {refraction_level_index, any_value},
      {light_number_index, zero}, {light_direction_index, zero},
      {light_intensity_index, zero}, {reflect_index, zero},
  };
  for (auto [index, answer] : in_shadow) mark_prim_in_shadow(index, answer);
}
