// The built-in state variables and procedures of kepl_prims.
#include "prims/prim_variables.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/run_options.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"
#include "lang/run/platform_ops.h"
#include "lang/run/prim_calls.h"
#include "display/display.h"
#include "display/image_files.h"
#include "display/picture_geometry.h"
#include "scene/geometry.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "raytrace/supersampling.h"
#include "prims/enum_maps.h"
#include "prims/trans_prims.h"

#include <cstddef>
#include <cstdint>

// These are copied from the width and height variables. begin_picture uses them when it first
// opens a picture's window; a later call selects the existing window and does not read them there.
int32_t requested_width = 640, requested_height = 480;

namespace {
void check_version(float version) {
  // The match is exact, with no tolerance. The messages round to two decimals, so versions such as
  // 1.001 and 1.002 would stop the program and yet both print as 1.00.
  if (version == kepl_prims_version) return;
  console_printf("Error - Your kepl_prims file does not match\n");
  console_printf("        the version number of your program.\n");
  console_printf("        Please use the correct kepl_prims file\n");
  console_printf("        for your version of the executable.\n");
  console_printf("        Version number of kepl_prims = %2.2f\n", double(version));
  console_printf("        Version number of executable = %2.2f\n", double(kepl_prims_version));
  fatal_exit();
}

// The renderer's value of an enumerated variable; a language value
// outside the enumeration stops.
int mapped_value(int (*map)(int), int value, const char *name) {
  // A negative result from map marks a value outside the enumeration, while 0 is a valid one. The
  // message gives the language's value, which is what the program assigned.
  int mapped = map(value);
  if (mapped < 0) {
    console_printf("Error - %ld is not a valid value of %s\n", long(value), name);
    fatal_exit();
  }
  return mapped;
}

// The state variables that are copies of one render-state global.
template <class T>
struct copied_variable {
  // The index is compared with the one found from the variable's offset, and the type of the
  // global decides which slot reader fits the table.
  int index;
  T *global;
};
// A variable belongs in one of these tables only if a plain copy is all it needs. One with a range
// check, a mapping or a further effect goes in the switch of assign_prim_state, which is not
// reached for an index listed here.
const copied_variable<float> scalar_variables[] = {
    {roll_index, &render_state.roll},
    {yaw_index, &render_state.yaw},
    {pitch_index, &render_state.pitch},
    {field_of_view_index, &render_state.field_of_view},
    {aspect_ratio_index, &render_state.aspect_ratio},
    {fog_factor_index, &render_state.fog_factor},
    {min_feature_size_index, &render_state.min_feature_size},
    {min_ray_weight_index, &render_state.min_ray_weight},
    {stereo_index, &render_state.stereo},
};
const copied_variable<vec3> vector_variables[] = {
    {eye_index, &render_state.eye},
    {lookat_index, &render_state.lookat},
    {ambient_color_index, &render_state.ambient_color},
    {background_index, &render_state.background},
    {left_color_index, &render_state.left_color},
    {right_color_index, &render_state.right_color},
};
// The values are copied as they are, without a range check.
const copied_variable<int32_t> integer_variables[] = {
    {width_index, &requested_width},
    {height_index, &requested_height},
    {h_center_index, &render_state.h_center},
    {v_center_index, &render_state.v_center},
    {max_reflections_index, &render_state.max_reflections},
    {max_refractions_index, &render_state.max_refractions},
};
// begin_picture reads antialiasing, show_pictures and save_pictures when it sets up the window,
// while the logo and frame flags are read by end_picture, after the picture's body.
const copied_variable<bool> boolean_variables[] = {
    {antialiasing_index, &render_state.antialiasing},
    {logo_index, &render_state.logo_on},
    {frame_index, &render_state.frame_on},
    {show_pictures_index, &render_state.show_pictures},
    {save_pictures_index, &render_state.save_pictures},
};

// Copies the slot into the global of the index when a table has it.
template <class T, std::size_t n>
bool copy_variable(const copied_variable<T> (&table)[n], int index, T (*read)(int), int g) {
  // T is deduced from both the table and the reader, so a reader of the wrong type does not
  // compile. The slot is read only after a row matches.
  for (const copied_variable<T> &v : table) {
    if (v.index != index) continue;
    *v.global = read(g);
    return true;
  }
  return false;
}

bool copy_simple_variable(int index, int g) {
  // The search stops at the first table that has the index. When none has it, nothing has been
  // read or written, and the caller goes on to its switch.
  return copy_variable(scalar_variables, index, get_slot_scalar, g) ||
         copy_variable(vector_variables, index, get_slot_vector, g) ||
         copy_variable(integer_variables, index, get_slot_integer, g) ||
         copy_variable(boolean_variables, index, get_slot_boolean, g);
}

template <class E>
void assign_enum(E &target, int (*map)(int), int g, const char *name) {
  // The mapped number is cast straight to E, so each map must return the values of that
  // enumeration's enumerators.
  target = E(mapped_value(map, get_slot_integer(g), name));
}

// Sets one attribute of the top of object_attributes_stack.
template <class V>
void change_attributes(void (*set)(attributes &, V), V value) {
  // A copy is changed and written back, which leaves the other attributes of the top level as they
  // were. Levels below the top are not touched, so popping the level undoes the change.
  attributes a = top_attributes(object_attributes_stack);
  set(a, value);
  set_top_attributes(object_attributes_stack, a);
}

// V is deduced from the setter and from the value, so the flag has to be exactly an unsigned char;
// passing the bool itself would not compile.
unsigned char flag_of(int g) { return get_slot_boolean(g) ? 1 : 0; }

// The member pointer picks one of the four vectors, and the other three keep their values. The
// stack is the one that current_trans_stack gives at the time of the assignment.
void change_trans(vec3 trans::*member, vec3 value) {
  trans t = top_trans(current_trans_stack());
  t.*member = value;
  set_top_trans(current_trans_stack(), t);
}

}  // namespace

// Carries an assignment to a built-in variable over to the renderer. Slot g must already hold the
// new value, since it is read from there and not passed in.
void assign_prim_state(int g) {
  int index = prim_index_of_offset(g);
  // The plain copies are tried first, so the switch has to deal only with variables that need
  // more.
  if (copy_simple_variable(index, g)) return;
  switch (index) {
    case version_index: check_version(get_slot_scalar(g)); return;
    case projection_index:
      assign_enum(render_state.projection, map_projection, g, "projection");
      return;
    case coord_system_index:
      assign_enum(render_state.coord_system, map_coord_system, g, "coord_system");
      return;
    // The render state and the attributes of the object being built.
    case render_mode_index:
      // Both copies are needed: prepare_picture sets the render state again from the top
      // attributes, so a mode stored only in render_state would be lost before rendering. The same
      // holds for edge_mode and shading.
      assign_enum(render_state.render_mode, map_render_mode, g, "render_mode");
      change_attributes(set_render_mode_attribute, int(render_state.render_mode));
      return;
    case edge_mode_index:
      assign_enum(render_state.edge_mode, map_edge_mode, g, "edge_mode");
      change_attributes(set_edge_mode_attribute, int(render_state.edge_mode));
      return;
    case shading_index:
      assign_enum(render_state.shading, map_shading, g, "shading");
      change_attributes(set_shading_attribute, int(render_state.shading));
      return;
    // The colour and the three flags below live only in the attributes, so they apply to the
    // object being built and have no render_state copy here.
    case color_index: change_attributes(set_color_attribute, get_slot_vector(g)); return;
    case shadows_index: change_attributes(set_shadows_attribute, flag_of(g)); return;
    case reflections_index: change_attributes(set_reflections_attribute, flag_of(g)); return;
    case refractions_index: change_attributes(set_refractions_attribute, flag_of(g)); return;
    case facets_index:
      // Below 0 is neither ray tracing nor a tessellation.
      if (get_slot_integer(g) < 0) {
        console_printf("Error - facets must be 0 or more\n");
        fatal_exit();
      }
      // In shaded and hidden-line modes 0 selects the ray tracer and 1 or more the z buffer, where
      // the number is also the grid resolution of the previews.
      render_state.facets = get_slot_integer(g);
      return;
    case scanning_index: assign_enum(render_state.scanning, map_scanning, g, "scanning"); return;
    case supersampling_index:
      // The sub-pixel jitter has positions for 16 samples.
      if (get_slot_integer(g) > max_supersampling) {
        // Only values above the limit stop; one equal to max_supersampling is accepted.
        console_printf("Error - supersampling must be at most %d\n", max_supersampling);
        fatal_exit();
      }
      render_state.supersampling = get_slot_integer(g);
      return;
    case double_buffer_index: display_set_hold(get_slot_boolean(g) ? 1 : 0); return;
    case cursor_index:
      // This is a plain boolean too, but it stays out of the copy tables because the platform's
      // cursor has to change with it.
      render_state.cursor_on = get_slot_boolean(g);
      if (render_state.cursor_on)
        platform_show_cursor();
      else
        platform_hide_cursor();
      return;
    case file_format_index:
      // The negative check must come before the narrowing: a result of -1 cast to uint8_t would
      // become 255 and pass for a format.
      current_image_format = uint8_t(mapped_value(map_file_format, get_slot_integer(g), "file_format"));
      return;
    case frame_number_index:
      // While the current number is 0, the assigned value is replaced in the slot itself, so the
      // program sees the replacement too. With starting_frame 10, a first assignment of 1 leaves
      // 10 in the slot, and a later assignment of 11 is taken as it is.
      if (current_frame_number == 0) set_slot_value(g, make_integer_value(starting_frame));
      // The slot is read again after the possible replacement, so the global and the language's
      // variable agree.
      current_frame_number = get_slot_integer(g);
      return;
    // One vector of the top of the current transformation stack.
    case origin_index: change_trans(&trans::origin, get_slot_vector(g)); return;
    case x_axis_index: change_trans(&trans::X_axis, get_slot_vector(g)); return;
    case y_axis_index: change_trans(&trans::Y_axis, get_slot_vector(g)); return;
    case z_axis_index: change_trans(&trans::Z_axis, get_slot_vector(g)); return;
    default:
      // The colour variables of the shape kinds must have consecutive indices in the order of
      // kind_colors. The + 1 puts sphere_color in entry 1 and the variable after it in entry 2;
      // entry 0 is not set here.
      if (index >= sphere_color_index && index <= volume_color_index) {
        render_state.kind_colors[index - sphere_color_index + 1] = get_slot_vector(g);
        return;
      }
      // A new state variable needs a table row or a case above, or its first assignment ends here.
      CASE_NOT_HANDLED();
  }
}

namespace {
// The built-in procedures of the platform; the others register in the
// modules that do their work.
stack_value beep_procedure(const stack_value *, int) { platform_beep(); return no_prim_result(); }
stack_value show_text_procedure(const stack_value *, int) {
  platform_show_text();
  return no_prim_result();
}
stack_value hide_text_procedure(const stack_value *, int) {
  platform_hide_text();
  return no_prim_result();
}
stack_value system_procedure(const stack_value *, int g) {
  // The command is a character array, so its text is fetched through the parameter's offset, found
  // from g, and the argument values go unused.
  platform_system(char_array_text(first_parameter(g)));
  return no_prim_result();
}
}  // namespace

void register_prim_variables() {
  // This hook is the link between the language's variables and the globals, attributes and
  // transformations set above.
  set_prim_variable_hook(assign_prim_state);
  using enum prim_form;
  using enum prim_threads;
  // Static storage keeps the rows alive after this function returns.
  static constexpr prim_reg table[] = {
      {beep_index, beep_procedure, in_frame, main_only},
      {show_text_index, show_text_procedure, in_frame, main_only},
      {hide_text_index, hide_text_procedure, in_frame, main_only},
      {system_index, system_procedure, in_frame, main_only},
  };
  register_prim_table(table);
}
