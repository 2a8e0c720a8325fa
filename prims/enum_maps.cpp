/*
 * Turns the enumeration values that language programs pass into the renderer's numbering, names
 * built-ins for printing, and reads a built-in's array of char argument as text. Most maps share
 * one shift from counting at 1 to counting at 0, while coordinate systems go through a table
 * because their renderer values have gaps. The maps answer -1 for a bad value and leave the
 * reaction to the caller; coords_argument is the variant that stops the run. For text,
 * first_parameter finds the identifier node and char_array_text then reads the array through it.
 */
#include "prims/enum_maps.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"

namespace {
// The renderer's value of a language value 1..count when the two count
// alike from 1 and from 0.
int map_in_order(int value, int count) { return value >= 1 && value <= count ? value - 1 : -1; }

// display, screen, camera, world, shader, surface, parametric: object and
// primitive coordinates are not reachable from the language.
constexpr int coords_values[] = {0, 1, 2, 3, 5, 6, 8};
// Taken from the table, so the range check in map_coords follows when an entry is added.
constexpr int coords_count = int(sizeof(coords_values) / sizeof(coords_values[0]));

// Read directly by built-in index, so the order must match the index constants. A name left out in
// the middle shifts all later ones, and one missing at the end leaves a null pointer.
const char *const prim_names[prim_index_count] = {
    "version", "eye", "lookat", "roll", "yaw", "pitch", "field_of_view", "projection",
    "coord_system", "screen_width", "screen_height", "aspect_ratio", "width", "height",
    "h_center", "v_center", "render_mode", "edge_mode", "shading", "color", "shadows",
    "reflections", "refractions", "scanning", "facets", "max_reflections", "max_refractions",
    "antialiasing", "supersampling", "ambient_color", "background", "fog_factor",
    "min_feature_size", "min_ray_weight", "stereo", "left_color", "right_color",
    "double_buffer", "logo", "frame", "cursor", "show_pictures", "save_pictures",
    "file_format", "frame_number", "sphere_color", "cylinder_color", "cone_color",
    "paraboloid_color", "hyperboloid1_color", "hyperboloid2_color", "plane_color",
    "disk_color", "ring_color", "triangle_color", "parallelogram_color", "polygon_color",
    "torus_color", "block_color", "shaded_triangle_color", "shaded_polygon_color",
    "mesh_color", "blob_color", "point_color", "line_color", "volume_color", "sphere",
    "cylinder", "cone", "paraboloid", "hyperboloid1", "hyperboloid2", "plane", "disk", "ring",
    "triangle", "parallelogram", "polygon", "torus", "block", "shaded_triangle",
    "shaded_polygon", "mesh", "blob", "point", "line", "volume", "distant_light",
    "point_light", "spot_light", "origin", "x_axis", "y_axis", "z_axis", "transform_object",
    "transform_shader", "transform", "rotate", "orient", "transform_vector", "location",
    "normal", "direction", "distance", "light_number", "light_direction", "light_intensity",
    "inside_glass", "shadow_ray", "reflection_level", "refraction_level", "reflect",
    "refract", "load_image", "", "get_image", "free_image", "set_location", "set_normal",
    "set_direction", "set_distance", "object_hits_object", "ray_hits_object",
    "closest_to_point", "closest_to_plane", "project", "get_mouse", "mouse_down", "get_key",
    "key_down", "key_to_char", "char_to_key", "beep", "get_time", "show_text", "hide_text",
    "system",
};

}  // namespace

// The second argument is the number of values the language has: here 4 gives 3, while 0 and 5 give
// -1.
int map_projection(int value) { return map_in_order(value, 4); }
int map_coord_system(int value) { return map_in_order(value, 2); }
int map_render_mode(int value) { return map_in_order(value, 4); }
int map_edge_mode(int value) { return map_in_order(value, 3); }
int map_shading(int value) { return map_in_order(value, 3); }
int map_scanning(int value) { return map_in_order(value, 3); }
int map_file_format(int value) { return map_in_order(value, 3); }
// The values skip 4 and 7, so language value 5 gives 5 but 6 gives 6 and 7 gives 8.
int map_coords(int value) {
  return value >= 1 && value <= coords_count ? coords_values[value - 1] : -1;
}

int coords_argument(int value) {
  int kind = map_coords(value);
  // Kind 0 is a valid system, so only negative values count as failure.
  if (kind >= 0) return kind;
  console_printf("Error - coordinate system %d is not one of the seven\n", value);
  console_printf("        systems a shaded point is known in.\n");
  fatal_exit();
}

void print_prim_index(int index) {
  // Checked first because the index goes straight into prim_names below.
  if (index < 0 || index >= prim_index_count) CASE_NOT_HANDLED();
  if (index == picture_to_image_index) return;
  bool bare = index == transform_vector_index || index == project_index;
  console_printf(bare ? "%s" : "%s_index", prim_names[index]);
}

ast_node *first_parameter(int global_offset) {
  ast_node *unit = get_slot_pointer(global_offset);
  ast_node *decl = unit ? unit_params(unit) : nullptr;
  // A null slot, a unit without parameters and a first parameter of another kind all stop here,
  // before data_ident is applied.
  if (!decl || decl->kind != node_kind::data_decl) CASE_NOT_HANDLED();
  return data_ident(decl);
}

std::string char_array_text(ast_node *var) {
  array_ref ref = unindexed_array_ref(var);
  int count = array_element_count(ref);
  int size;
  int first = array_element_address(ref, &size);
  std::string text;
  // The element count bounds the loop, so an array with no zero is taken whole and an empty one
  // gives an empty string. The characters a, b, zero, c give "ab".
  for (int i = 0; i < count; i++) {
    char c = get_slot_char(first + i);
    if (c == '\0') break;
    text += c;
  }
  return text;
}

