/*
 * Gives the single shared settings record its start values by plain assignment, reading no earlier
 * state, so a repeated call leaves the same result whatever was stored in between.
 */
#include "scene/state_vars.h"

render_settings render_state;

// Assigns every field of render_settings; a field added there needs a line here too, or its value
// carries over from one run to the next.
void reset_state_vars() {
  // A camera 10 units in front of the origin, looking at it, with a
  // perspective view on a 4:3 screen of square pixels.
  render_state.eye = vec3{0, -10, 0};
  render_state.lookat = vec3{0, 0, 0};
  render_state.roll = render_state.yaw = render_state.pitch = 0;
  render_state.field_of_view = 60;
  render_state.projection = perspective;
  render_state.coord_system = right_handed;
  render_state.aspect_ratio = 0.75f;
  render_state.stereo = 0;

  render_state.h_center = 512;
  render_state.v_center = 384;

  render_state.render_mode = shaded;
  render_state.edge_mode = outline;
  render_state.shading = vertex_shading;
  render_state.scanning = linear_scan;
  // Above 0, so a run starts with tessellation rather than ray tracing.
  render_state.facets = 4;
  render_state.max_reflections = 4;
  render_state.max_refractions = 4;
  render_state.antialiasing = false;
  render_state.supersampling = 1;
  render_state.ambient_color = vec3{0.2f, 0.2f, 0.2f};
  render_state.background = vec3{0, 0, 0};
  render_state.fog_factor = 0;
  render_state.min_feature_size = 0;
  render_state.min_ray_weight = 0.01f;
  // Red and cyan share no channel, so the two eyes' colours stay separable when added together.
  render_state.left_color = vec3{1, 0, 0};
  render_state.right_color = vec3{0, 1, 1};

  render_state.logo_on = false;
  render_state.frame_on = false;
  render_state.cursor_on = true;
  render_state.show_pictures = true;
  render_state.save_pictures = false;

  // The reference makes the loop write the slots themselves; it whitens all 22, the unused slot 0
  // included.
  for (vec3 &c : render_state.kind_colors) c = vec3{1, 1, 1};
}
