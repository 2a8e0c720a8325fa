// The input and screen built-ins of kepl_prims.
#include "prims/input_prims.h"

#include "platform/frame_pump.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "lang/run/platform_ops.h"
#include "lang/run/prim_calls.h"
#include "display/picture_geometry.h"
#include "scene/geometry/coord_axes.h"
#include "scene/eye.h"
#include "scene/project.h"
#include "prims/enum_maps.h"

namespace {
// The coordinate systems that project and get_mouse take.
constexpr int display_system = 0;
constexpr int screen_system = 1;

// The coordinate-system argument of project or get_mouse (the built-in
// at global offset g): display or screen coordinates; any other system
// stops the run.
int picture_system_argument(int g, int value) {
  int kind = coords_argument(value);
  if (kind == display_system || kind == screen_system) return kind;
  console_printf("Error - %s takes a position in display_coords\n", prim_unit_name(g).c_str());
  console_printf("        or screen_coords only.\n");
  fatal_exit();
}

// Whether a picture has given the picture size and the projection that
// positions in the picture are measured by.
bool picture_known() {
  return picture_width > 0 && picture_height > 0 && picture_diagonal > 0;
}

// A picture position to the world direction of the camera ray through
// it; zero before the first picture.
vec3 project_position(vec3 p, int system) {
  if (!picture_known()) return vec3_zero;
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

// The mouse in the picture window; in screen coordinates zero before the
// first picture.
vec3 mouse_position(int system) {
  poll_events();
  float x, y;
  platform_mouse_position(&x, &y);
  switch (system) {
    case display_system: return vec3{x, y, 0};
    case screen_system:
      if (!picture_known()) return vec3_zero;
      return vec3{2 * x / float(picture_width) - 1, 1 - 2 * y / float(picture_height), 0};
    default: CASE_NOT_HANDLED();
  }
}

vec3 time_of_day() {
  vec3 t;
  get_time_of_day(&t.x, &t.y, &t.z);
  return t;
}

// The functions that answer here; each gives the value its return
// variable receives.
stack_value screen_width_function(const stack_value *, int) {
  return make_integer_value(desktop_width);
}
stack_value screen_height_function(const stack_value *, int) {
  return make_integer_value(desktop_height);
}
stack_value project_function(const stack_value *, int g) {
  vec3 p = get_local_vector(1);
  int system = picture_system_argument(g, get_local_integer(2));
  return make_vector_value(project_position(p, system));
}
stack_value get_mouse_function(const stack_value *, int g) {
  int system = picture_system_argument(g, get_local_integer(1));
  return make_vector_value(mouse_position(system));
}
stack_value mouse_down_function(const stack_value *, int) {
  poll_events();
  return make_boolean_value(platform_mouse_button(get_local_integer(1)));
}
// The key built-ins poll the frame pump as the mouse ones do: a loop that
// waits for a key gets it, its windows repaint, and a close ends it.
stack_value get_key_function(const stack_value *, int) {
  poll_events();
  return make_integer_value(platform_last_key());
}
stack_value key_down_function(const stack_value *, int) {
  poll_events();
  return make_boolean_value(platform_key_down(get_local_integer(1)));
}
stack_value key_to_char_function(const stack_value *, int) {
  return make_char_value(platform_key_to_char(get_local_integer(1)));
}
stack_value char_to_key_function(const stack_value *, int) {
  return make_integer_value(platform_char_to_key(get_local_char(1)));
}
stack_value get_time_function(const stack_value *, int) { return make_vector_value(time_of_day()); }
}  // namespace

void register_input_prims() {
  using enum prim_form;
  using enum prim_threads;
  static constexpr prim_reg table[] = {
      {screen_width_index, screen_width_function, in_frame, main_only},
      {screen_height_index, screen_height_function, in_frame, main_only},
      {project_index, project_function, in_frame, main_only},
      {get_mouse_index, get_mouse_function, in_frame, main_only},
      {mouse_down_index, mouse_down_function, in_frame, main_only},
      {get_key_index, get_key_function, in_frame, main_only},
      {key_down_index, key_down_function, in_frame, main_only},
      {key_to_char_index, key_to_char_function, in_frame, main_only},
      {char_to_key_index, char_to_key_function, in_frame, main_only},
      {get_time_index, get_time_function, in_frame, main_only},
  };
  register_prim_table(table);
}
