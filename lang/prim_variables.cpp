// The built-in state variables and procedures of kepl_prims.
#include "lang/prim_variables.h"

#include <cstddef>
#include <cstdint>

#include "lang/arrays.h"
#include "lang/console.h"
#include "lang/data_types.h"
#include "lang/driver.h"
#include "lang/error_stops.h"
#include "lang/interp_prims.h"
#include "lang/interpreter.h"
#include "lang/params.h"
#include "lang/platform_ops.h"
#include "lang/stacks.h"
#include "lang/syntax_tree.h"
#include "scene/picture_geometry.h"
#include "scene/state_vars.h"

namespace {
// kepl_prims indices of the state variables and procedures handled here.
enum prim_index : int {
  // The numbers are positions in kepl_prims, so the order matters. Where built-ins are not handled
  // here, the count restarts with an explicit value; the names between two such values must stay
  // without gaps.
  version_index = 0, eye_index, lookat_index, roll_index, yaw_index, pitch_index,
  field_of_view_index, projection_index, coord_system_index,
  // Indices 9 and 10, the screen width and height, are passed over, hence the explicit 11.
  aspect_ratio_index = 11, width_index, height_index, h_center_index, v_center_index,
  render_mode_index, edge_mode_index, shading_index, color_index, shadows_index,
  reflections_index, refractions_index, scanning_index, facets_index,
  max_reflections_index, max_refractions_index, antialiasing_index, supersampling_index,
  ambient_color_index, background_index, fog_factor_index, min_feature_size_index,
  min_ray_weight_index, stereo_index, left_color_index, right_color_index,
  double_buffer_index, logo_index, frame_index, cursor_index, show_pictures_index,
  save_pictures_index, file_format_index, frame_number_index,
  sphere_color_index, volume_color_index = 65,
  origin_index = 90, x_axis_index, y_axis_index, z_axis_index,
  transform_object_index, transform_shader_index, transform_index, rotate_index,
  orient_index,
  free_image_index = 116, set_location_index, set_normal_index, set_direction_index,
  set_distance_index,
  beep_index = 132, show_text_index = 134, hide_text_index, system_index
};

void check_version(float version) {
  // The comparison is exact, with no tolerance, so both sides must be the very same float.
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
  // A negative result is the maps' sign for a value outside the enumeration. The message shows the
  // language value, counted from 1, because that is what the program's author wrote.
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
  // An index belongs in one table at most: the search stops at the first match, so a second entry
  // would not be reached.
  int index;
  T *global;
};
// The table a variable is in decides how its slot is read: entries here are read as scalars, and
// those of the three tables below as vectors, integers and booleans. Adding a plain variable takes
// one entry in the table of its type.
const copied_variable<float> scalar_variables[] = {
    {roll_index, &roll},
    {yaw_index, &yaw},
    {pitch_index, &pitch},
    {field_of_view_index, &field_of_view},
    {aspect_ratio_index, &aspect_ratio},
    {fog_factor_index, &fog_factor},
    {min_feature_size_index, &min_feature_size},
    {min_ray_weight_index, &min_ray_weight},
    {stereo_index, &stereo},
};
const copied_variable<vec3> vector_variables[] = {
    {eye_index, &eye},
    {lookat_index, &lookat},
    {ambient_color_index, &ambient_color},
    {background_index, &background},
    {left_color_index, &left_color},
    {right_color_index, &right_color},
};
const copied_variable<int32_t> integer_variables[] = {
    {width_index, &picture_width},
    {height_index, &picture_height},
    {h_center_index, &h_center},
    {v_center_index, &v_center},
    {facets_index, &facets},
    {max_reflections_index, &max_reflections},
    {max_refractions_index, &max_refractions},
    {supersampling_index, &supersampling},
};
const copied_variable<bool> boolean_variables[] = {
    {antialiasing_index, &antialiasing},
    {logo_index, &logo_on},
    {frame_index, &frame_on},
    {show_pictures_index, &show_pictures},
    {save_pictures_index, &save_pictures},
};

// Copies the slot into the global of the index when a table has it.
template <class T, std::size_t n>
bool copy_variable(const copied_variable<T> (&table)[n], int index, T (*read)(int), int g) {
  // T is deduced from both the table and the read function, so pairing a table with a reader of
  // another type does not compile. The slot is read only once the index has matched.
  for (const copied_variable<T> &v : table) {
    if (v.index != index) continue;
    *v.global = read(g);
    return true;
  }
  return false;
}

bool copy_simple_variable(int index, int g) {
  // The tables are tried in turn and the first hit ends the search. False means that the index is
  // in none of them and needs the switch in assign_prim_variable.
  return copy_variable(scalar_variables, index, get_slot_scalar, g) ||
         copy_variable(vector_variables, index, get_slot_vector, g) ||
         copy_variable(integer_variables, index, get_slot_integer, g) ||
         copy_variable(boolean_variables, index, get_slot_boolean, g);
}

template <class E>
void assign_enum(E &target, int (*map)(int), int g, const char *name) {
  // The cast takes the mapped number as it is, so the maps in interp_prims must yield the numeric
  // values of E. The range check comes before the assignment, and the target does not change on a
  // bad value.
  target = E(mapped_value(map, get_slot_integer(g), name));
}

// The identifier node of a built-in unit's first parameter: its address
// reaches the argument in the unit's own frame.
ast_node *first_parameter(int global_offset) {
  // The slot of a built-in unit holds its declaration node; op5 is the head of the parameter list
  // and op2 of that entry the identifier. A unit without parameters has no such entry and ends in
  // CASE_NOT_HANDLED.
  ast_node *unit = get_slot_pointer(global_offset);
  ast_node *decl = unit ? unit->op5.node : nullptr;
  if (!decl || decl->kind != node_kind::data_decl) CASE_NOT_HANDLED();
  return decl->op2.node;
}

// The characters of an array of char argument, up to the first zero.
std::string char_array_text(ast_node *var) {
  int count = array_element_count(var);
  int size;
  // Gives the slot of the first element; the characters follow in consecutive slots, one to a
  // slot.
  int first = array_element_address(var, &size);
  std::string text;
  for (int i = 0; i < count; i++) {
    char c = get_slot_char(first + i);
    // A zero ends the text early, but none is required: an array filled to its last element gives
    // all count characters.
    if (c == '\0') break;
    text += c;
  }
  return text;
}
}  // namespace

// The built-in unit's declaration in its slot, or null.
static const ast_node *prim_unit(int global_offset) {
  stack_value v = get_slot_value(global_offset);
  // The tag is tested before the union-like unit field is used, so a slot holding some other kind
  // of value gives null instead of a misread pointer.
  return v.value_tag == unit_tag ? v.unit : nullptr;
}

std::string prim_unit_name(int global_offset) { return unit_name(prim_unit(global_offset)); }

void prim_not_available(int global_offset) {
  unit_not_available("built-in", prim_unit(global_offset));
}

// Called with the global offset of a built-in variable whose slot already holds the new value;
// this carries the value over to the render state. The slot is addressed by offset g but the cases
// by index, which is one less: roll has index 3 and lives at offset 4.
void assign_prim_variable(int g) {
  int index = prim_index_of_offset(g);
  // Plain copies are done first; the switch is left with variables that need a check, a conversion
  // or a side effect. An offset without a built-in gives index -1, which matches no table and no
  // case and ends in CASE_NOT_HANDLED.
  if (copy_simple_variable(index, g)) return;
  switch (index) {
    case version_index: check_version(get_slot_scalar(g)); return;
    case projection_index: assign_enum(projection, map_projection, g, "projection"); return;
    case coord_system_index: assign_enum(coord_system, map_coord_system, g, "coord_system"); return;
    // The attributes of the object being built take these too once the
    // object attribute stack exists; the render state takes them now.
    case render_mode_index: assign_enum(render_mode, map_render_mode, g, "render_mode"); return;
    case edge_mode_index: assign_enum(edge_mode, map_edge_mode, g, "edge_mode"); return;
    case shading_index: assign_enum(shading, map_shading, g, "shading"); return;
    case color_index:
    case shadows_index:
    case reflections_index:
    case refractions_index: return;
    case scanning_index: assign_enum(scanning, map_scanning, g, "scanning"); return;
    case double_buffer_index: return;  // the display's hold flag
    case cursor_index:
      // The flag is stored before the platform call, and the choice between showing and hiding is
      // made from the stored flag.
      cursor_on = get_slot_boolean(g);
      if (cursor_on)
        platform_show_cursor();
      else
        platform_hide_cursor();
      return;
    case file_format_index:
      // Called for its range check alone: a value outside the enumeration stops the program, and
      // the mapped result is not kept.
      mapped_value(map_file_format, get_slot_integer(g), "file_format");
      return;
    case frame_number_index:
      // While the current frame number is 0, the assigned value is replaced by starting_frame, in
      // the slot as well, so the program reads back the real number. This has to come before the
      // slot is read below. With starting_frame 5, a first assignment of 1 leaves 5 in both
      // places, and a later 6 is taken as it is.
      if (current_frame_number == 0) set_slot_value(g, make_integer_value(starting_frame));
      current_frame_number = get_slot_integer(g);
      return;
    // The current transformation takes these once the object and
    // shader transformation stacks exist.
    case origin_index:
    case x_axis_index:
    case y_axis_index:
    case z_axis_index: return;
    default:
      // The colors of the primitive kinds are consecutive, from index 45 to 65, so one range test
      // covers them in place of 21 cases.
      if (index >= sphere_color_index && index <= volume_color_index) {
        // Entries used here start at 1: sphere_color, index 45, goes to kind_colors[1] and
        // volume_color, index 65, to kind_colors[21].
        kind_colors[index - sphere_color_index + 1] = get_slot_vector(g);
        return;
      }
      CASE_NOT_HANDLED();
  }
}

// Takes the global offset of the built-in, not its index: offset 133 gives index 132 and so the
// beep. The offset is still needed after the lookup, to find the unit's declaration in its slot.
void call_prim_procedure(int g) {
  switch (prim_index_of_offset(g)) {
    case beep_index: platform_beep(); return;
    case show_text_index: platform_show_text(); return;
    case hide_text_index: platform_hide_text(); return;
    // The argument is an array of char in the built-in's own frame, so that frame must be in place
    // when this is called.
    case system_index: platform_system(char_array_text(first_parameter(g))); return;
    case transform_object_index:
    case transform_shader_index:
    case transform_index:
    case rotate_index:
    case orient_index:
    case free_image_index:
    case set_location_index:
    case set_normal_index:
    case set_direction_index:
    case set_distance_index: prim_not_available(g);
    default: CASE_NOT_HANDLED();
  }
}
