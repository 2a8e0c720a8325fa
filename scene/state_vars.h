// The render state: the record of settings that the built-in state
// variables of kepl_prims steer.
//
// The interpreter writes them (assign_prim_variable) after every store
// into a built-in variable; the eye, the projections, the picture code
// and the renderers read them. reset_state_vars gives each its start
// value at the start of every run, before kepl_prims sets its own.
#pragma once

#include "base/vectors.h"
#include "scene/attributes.h"

// The slots of render_settings::kind_colors.
constexpr int kind_color_count = 22;

struct render_settings {
  // Camera.
  vec3 eye;     // the camera position
  vec3 lookat;  // the point looked at
  float roll, yaw, pitch;  // degrees
  float field_of_view;     // degrees; world extent when orthographic
  projection_kind projection;
  handedness coord_system;
  float aspect_ratio;  // of the screen: height over width
  float stereo;        // degrees between the two eyes; 0 = one eye

  // Position of the next new picture window.
  int h_center, v_center;

  // Rendering.
  render_mode_kind render_mode;
  edge_mode_kind edge_mode;
  shading_mode shading;
  scan_mode scanning;
  int facets;  // 0 = ray tracing, n >= 1 = tessellation resolution
  int max_reflections, max_refractions;
  bool antialiasing;
  int supersampling;  // samples per pixel
  vec3 ambient_color;
  vec3 background;
  float fog_factor;
  float min_feature_size;
  float min_ray_weight;
  vec3 left_color, right_color;  // colours of the two stereo eyes

  // Picture output.
  bool logo_on, frame_on, cursor_on;
  bool show_pictures, save_pictures;

  // Default colours of the primitive kinds 1 (sphere) to 21 (volume),
  // indexed by primitive kind; slot 0 is unused.
  vec3 kind_colors[kind_color_count];
};
// The settings every picture is drawn with: what the program last stored
// in the built-in variables, a shader's stores during a render included.
extern render_settings render_state;

void reset_state_vars();
