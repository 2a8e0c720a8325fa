/*
 * Holds the lookup tables that tie the built-ins and enumeration values of the language to the
 * numbers used by the renderers. init_prim_tables has to run first: until then the enumeration
 * maps are empty and answer -1, and every offset in range gives index 0. After that the tables are
 * only read, through prim_index_of_offset and the map functions, while print_prim_index uses a
 * fixed name table.
 */
#include "lang/interp_prims.h"

#include "lang/console.h"
#include "lang/error_stops.h"

int prims_entry_count = 0;

namespace {
// Two more cells than built-ins: 0 and 138 lie just outside the valid offsets and hold -1.
int offset_to_index[prim_index_count + 2];  // by global offset 1..137

// An enumeration map: renderer values of the language values 1..count.
struct enum_map {
  int count;
  // The value for language value v is at v - 1. Room for eight; the largest map uses seven.
  int values[8];
};
enum_map projection_map, coord_system_map, render_mode_map, edge_mode_map, shading_map,
    scanning_map, file_format_map, coords_map;

void fill_identity(enum_map *map, int count) {
  map->count = count;
  // Only shifts the base from 1 to 0: with a count of 4, language value 1 gives 0, 4 gives 3, and
  // 5 is refused.
  for (int i = 0; i < count; i++) map->values[i] = i;
}

int map_value(const enum_map &map, int value) {
  // No map stores -1, so that result can only mean a value out of range.
  return value >= 1 && value <= map.count ? map.values[value - 1] : -1;
}

// Ordered by index. An entry moved or inserted here shifts the names after it away from the index
// constants, such as 99 for transform_vector.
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

constexpr int transform_vector_index = 99;
constexpr int picture_to_image_index = 114;
constexpr int project_index = 125;
}  // namespace

void init_prim_tables() {
  prims_entry_count = prim_index_count;
  offset_to_index[0] = -1;
  // Offset 1 gives index 0 and offset 137 gives index 136.
  for (int i = 0; i < prim_index_count; i++) offset_to_index[i + 1] = i;
  offset_to_index[prim_index_count + 1] = -1;
  fill_identity(&projection_map, 4);
  fill_identity(&coord_system_map, 2);
  fill_identity(&render_mode_map, 4);
  fill_identity(&edge_mode_map, 3);
  fill_identity(&shading_map, 3);
  fill_identity(&scanning_map, 3);
  fill_identity(&file_format_map, 3);
  // display, screen, camera, world, shader, surface, parametric: object
  // and primitive coordinates are not reachable from the language.
  coords_map = enum_map{7, {0, 1, 2, 3, 5, 6, 8}};
}

int prim_index_of_offset(int global_offset) {
  // The range is tested before the array is read, so any integer may be passed, zero and negative
  // ones included.
  if (global_offset < 1 || global_offset > prim_index_count) return -1;
  return offset_to_index[global_offset];
}

int map_projection(int value) { return map_value(projection_map, value); }
int map_coord_system(int value) { return map_value(coord_system_map, value); }
int map_render_mode(int value) { return map_value(render_mode_map, value); }
int map_edge_mode(int value) { return map_value(edge_mode_map, value); }
int map_shading(int value) { return map_value(shading_map, value); }
int map_scanning(int value) { return map_value(scanning_map, value); }
int map_file_format(int value) { return map_value(file_format_map, value); }
int map_coords(int value) { return map_value(coords_map, value); }

void print_prim_index(int index) {
  if (index < 0 || index >= prim_index_count) CASE_NOT_HANDLED();
  if (index == picture_to_image_index) return;
  // These two print without the suffix: index 99 gives transform_vector, while index 0 gives
  // version_index.
  bool bare = index == transform_vector_index || index == project_index;
  console_printf(bare ? "%s" : "%s_index", prim_names[index]);
}
