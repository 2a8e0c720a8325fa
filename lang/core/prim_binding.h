// The binding of the built-ins of kepl_prims, shared by the parser, the
// run time and the built-ins themselves.
//
// The built-ins are bound by position: the i-th declaration of kepl_prims
// (from 0) is the built-in of index i, and a built-in variable of index i
// lives at global offset i + 1.
#pragma once

// The number of built-ins kepl_prims declares.
constexpr int prim_index_count = 137;

// The number of entries kepl_prims must declare (the parser's check).
extern int prims_entry_count;

// Resets the number of entries kepl_prims must declare.
void init_prim_tables();

// The index of every built-in, in kepl_prims order.
enum prim_index : int {
  version_index = 0, eye_index, lookat_index, roll_index, yaw_index, pitch_index,
  field_of_view_index, projection_index, coord_system_index, screen_width_index,
  screen_height_index, aspect_ratio_index, width_index, height_index,
  h_center_index, v_center_index, render_mode_index, edge_mode_index,
  shading_index, color_index, shadows_index, reflections_index, refractions_index,
  scanning_index, facets_index, max_reflections_index, max_refractions_index,
  antialiasing_index, supersampling_index, ambient_color_index, background_index,
  fog_factor_index, min_feature_size_index, min_ray_weight_index, stereo_index,
  left_color_index, right_color_index, double_buffer_index, logo_index,
  frame_index, cursor_index, show_pictures_index, save_pictures_index,
  file_format_index, frame_number_index, sphere_color_index, cylinder_color_index,
  cone_color_index, paraboloid_color_index, hyperboloid1_color_index,
  hyperboloid2_color_index, plane_color_index, disk_color_index, ring_color_index,
  triangle_color_index, parallelogram_color_index, polygon_color_index,
  torus_color_index, block_color_index, shaded_triangle_color_index,
  shaded_polygon_color_index, mesh_color_index, blob_color_index,
  point_color_index, line_color_index, volume_color_index, sphere_index,
  cylinder_index, cone_index, paraboloid_index, hyperboloid1_index,
  hyperboloid2_index, plane_index, disk_index, ring_index, triangle_index,
  parallelogram_index, polygon_index, torus_index, block_index,
  shaded_triangle_index, shaded_polygon_index, mesh_index, blob_index, point_index,
  line_index, volume_index, distant_light_index, point_light_index,
  spot_light_index, origin_index, x_axis_index, y_axis_index, z_axis_index,
  transform_object_index, transform_shader_index, transform_index, rotate_index,
  orient_index, transform_vector_index, location_index, normal_index,
  direction_index, distance_index, light_number_index, light_direction_index,
  light_intensity_index, inside_glass_index, shadow_ray_index,
  reflection_level_index, refraction_level_index, reflect_index, refract_index,
  load_image_index, picture_to_image_index, get_image_index, free_image_index,
  set_location_index, set_normal_index, set_direction_index, set_distance_index,
  object_hits_object_index, ray_hits_object_index, closest_to_point_index,
  closest_to_plane_index, project_index, get_mouse_index, mouse_down_index,
  get_key_index, key_down_index, key_to_char_index, char_to_key_index, beep_index,
  get_time_index, show_text_index, hide_text_index, system_index,
};
static_assert(system_index + 1 == prim_index_count);

// The global offset of the built-in of an index, and back (-1 when no
// built-in is at the offset).
constexpr int prim_offset(prim_index index) { return int(index) + 1; }
int prim_index_of_offset(int global_offset);
