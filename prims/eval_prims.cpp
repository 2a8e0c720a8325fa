// The built-in functions of kepl_prims.
#include "prims/eval_prims.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "platform/frame_pump.h"
#include "prims/interp_prims.h"
#include "lang/run/platform_ops.h"
#include "lang/run/eval_exps.h"
#include "lang/run/prim_calls.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "scene/coord_axes.h"
#include "scene/eye.h"
#include "display/picture_geometry.h"
#include "scene/project.h"

namespace {
// The coordinate systems that project and get_mouse take.
constexpr int display_system = 0;
constexpr int screen_system = 1;

void require_renderer() {
  if (renderer_active) return;
  console_printf("Error - shading functions may not be called\n");
  console_printf("        except in shaders which may be invoked\n");
  console_printf("        only by the renderer.\n");
  fatal_exit();
}

// A picture position to the world direction of the camera ray through it.
vec3 project_position(vec3 p, int system) {
  float u, v;
  switch (system) {
    case display_system:
      u = p.x - float(picture_center_x);
      v = float(picture_center_y) - p.y;
      break;
    case screen_system:
      u = float(picture_width) * p.x / 2;
      v = float(picture_height) * p.y / 2;
      break;
    default: CASE_NOT_HANDLED();
  }
  vec3 direction = screen_ray(u, v).direction;
  axes_unxform_vector(direction, make_coord_axes(centre_eye_trans));
  return direction;
}

vec3 mouse_position(int system) {
  poll_events();
  float x, y;
  platform_mouse_position(&x, &y);
  switch (system) {
    case display_system: return vec3{x, y, 0};
    case screen_system:
      return vec3{2 * x / float(picture_width) - 1, 1 - 2 * y / float(picture_height), 0};
    default: CASE_NOT_HANDLED();
  }
}

vec3 time_of_day() {
  vec3 t;
  get_time_of_day(&t.x, &t.y, &t.z);
  return t;
}

// The functions that answer here; each stores its result in the
// function's return variable.
void screen_width_function(int g) { store_result(g, make_integer_value(desktop_width)); }
void screen_height_function(int g) { store_result(g, make_integer_value(desktop_height)); }
void project_function(int g) {
  vec3 p = get_local_vector(1);
  store_result(g, make_vector_value(project_position(p, map_coords(get_local_integer(2)))));
}
void get_mouse_function(int g) {
  store_result(g, make_vector_value(mouse_position(map_coords(get_local_integer(1)))));
}
void mouse_down_function(int g) {
  poll_events();
  store_result(g, make_boolean_value(platform_mouse_button(get_local_integer(1))));
}
void get_key_function(int g) { store_result(g, make_integer_value(platform_last_key())); }
void key_down_function(int g) {
  store_result(g, make_boolean_value(platform_key_down(get_local_integer(1))));
}
void key_to_char_function(int g) {
  store_result(g, make_char_value(platform_key_to_char(get_local_integer(1))));
}
void char_to_key_function(int g) {
  store_result(g, make_integer_value(platform_char_to_key(get_local_char(1))));
}
void get_time_function(int g) { store_result(g, make_vector_value(time_of_day())); }

// The shading functions run only inside a shader; their modules are not
// part of tsl yet.
void shading_function(int g) {
  require_renderer();
  prim_not_available(g);
}
}  // namespace

void init_eval_prims() { renderer_active = false; }

void register_prim_functions() {
  struct entry {
    prim_index index;
    prim_handler handler;
  };
  const entry entries[] = {
      {screen_width_index, screen_width_function},
      {screen_height_index, screen_height_function},
      {project_index, project_function},
      {get_mouse_index, get_mouse_function},
      {mouse_down_index, mouse_down_function},
      {get_key_index, get_key_function},
      {key_down_index, key_down_function},
      {key_to_char_index, key_to_char_function},
      {char_to_key_index, char_to_key_function},
      {get_time_index, get_time_function},
      {light_number_index, shading_function},
      {light_direction_index, shading_function},
      {light_intensity_index, shading_function},
      {reflect_index, shading_function},
      {refract_index, shading_function},
  };
  for (const entry &e : entries) register_prim_handler(e.index, e.handler);
}
