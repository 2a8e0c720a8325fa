// The built-in functions of kepl_prims.
#include "lang/eval_prims.h"

#include "lang/console.h"
#include "lang/error_stops.h"
#include "lang/frame_pump.h"
#include "lang/interp_prims.h"
#include "lang/platform_ops.h"
#include "lang/prim_variables.h"
#include "lang/stacks.h"
#include "lang/syntax_tree.h"
#include "scene/coord_axes.h"
#include "scene/eye.h"
#include "scene/picture_geometry.h"
#include "scene/project.h"

bool renderer_active = false;

namespace {
// An enumerator without a value counts on from the one before it: light_intensity_index is 106 and
// char_to_key_index is 131. The numbers must match what prim_index_of_offset gives.
enum prim_function_index : int {
  screen_width_index = 9, screen_height_index = 10,
  light_number_index = 104, light_direction_index, light_intensity_index,
  reflect_index = 111, refract_index = 112,
  project_index = 125, get_mouse_index, mouse_down_index, get_key_index, key_down_index,
  key_to_char_index, char_to_key_index,
  get_time_index = 133
};

// The coordinate systems that project and get_mouse take.
constexpr int display_system = 0;
constexpr int screen_system = 1;

// The local of the function's return variable: the first declaration of
// its return section.
int result_local(int global_offset) {
  // The function's own slot holds its declaration node. From there op9 is the return section, op2
  // the variable's identifier node and op1 its offset, so the result finds its local whatever the
  // number of arguments.
  ast_node *unit = get_slot_pointer(global_offset);
  ast_node *returned = unit ? unit->op9.node : nullptr;
  if (!returned || returned->kind != node_kind::data_decl) CASE_NOT_HANDLED();
  return returned->op2.node->op1.i;
}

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
      // Pixels count from the top left, while u and v count from the centre with v upwards: with
      // the centre at (400, 300), the point (410, 290) gives u = 10 and v = 10.
      u = p.x - float(picture_center_x);
      v = float(picture_center_y) - p.y;
      break;
    case screen_system:
      // Here -1..1 spans the picture, so half the size is the scale: at a width of 800, p.x = 0.5
      // gives u = 200.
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
      // The inverse scaling of project_position: x = 0 gives -1 and x = picture_width gives 1,
      // while y = 0, the top edge, gives 1.
      return vec3{2 * x / float(picture_width) - 1, 1 - 2 * y / float(picture_height), 0};
    default: CASE_NOT_HANDLED();
  }
}

// The built-in functions whose modules (the current transformation, the
// shaded point, the shading state, images, queries) are not part of tsl
// yet.
bool waits_for_its_module(int index) {
  // The gaps between these ranges hold the indexes of the shading functions, which
  // call_prim_function picks out before the dispatcher sees them.
  return (index >= 99 && index <= 103) || (index >= 107 && index <= 110) ||
         (index >= 113 && index <= 115) || (index >= 121 && index <= 124);
}

vec3 time_of_day() {
  vec3 t;
  get_time_of_day(&t.x, &t.y, &t.z);
  return t;
}
}  // namespace

void init_eval_prims() { renderer_active = false; }

void call_prim_function(int g) {
  switch (prim_index_of_offset(g)) {
    case light_number_index:
    case light_direction_index:
    case light_intensity_index:
    case reflect_index:
    // The renderer check comes first, so a shading call outside a shader stops with that message
    // and not with the one of prim_not_available.
    case refract_index: require_renderer(); prim_not_available(g);
    default: prim_function_dispatch(g);
  }
}

void prim_function_dispatch(int g) {
  stack_value result;
  switch (prim_index_of_offset(g)) {
    case screen_width_index: result = make_integer_value(desktop_width); break;
    case screen_height_index: result = make_integer_value(desktop_height); break;
    case project_index:
      result = make_vector_value(
          project_position(get_local_vector(1), map_coords(get_local_integer(2))));
      break;
    case get_mouse_index:
      result = make_vector_value(mouse_position(map_coords(get_local_integer(1))));
      break;
    case mouse_down_index:
      poll_events();
      result = make_boolean_value(platform_mouse_button(get_local_integer(1)));
      break;
    case get_key_index: result = make_integer_value(platform_last_key()); break;
    case key_down_index: result = make_boolean_value(platform_key_down(get_local_integer(1))); break;
    case key_to_char_index: result = make_char_value(platform_key_to_char(get_local_integer(1))); break;
    case char_to_key_index: result = make_integer_value(platform_char_to_key(get_local_char(1))); break;
    case get_time_index: result = make_vector_value(time_of_day()); break;
    default:
      // An index that has neither a case above nor a place in the waiting ranges means that the
      // enum and kepl_prims disagree, which is an internal error.
      if (!waits_for_its_module(prim_index_of_offset(g))) CASE_NOT_HANDLED();
      prim_not_available(g);
  }
  set_local(result_local(g), result);
}
