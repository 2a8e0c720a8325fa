// The render state: globals that the built-in state variables of
// kepl_prims steer.
//
// The interpreter writes them (assign_prim_variable) after every store
// into a built-in variable; the eye, the projections, the picture code
// and the renderers read them. reset_state_vars gives each its start
// value at the start of every run, before kepl_prims sets its own.
#pragma once

#include "base/vectors.h"
#include "scene/attributes.h"

// Camera.
extern vec3 eye;     // the camera position
extern vec3 lookat;  // the point looked at
extern float roll, yaw, pitch;  // degrees
extern float field_of_view;     // degrees; world extent when orthographic
extern projection_kind projection;
extern handedness coord_system;
extern float aspect_ratio;  // of the screen: height over width
extern float stereo;        // degrees between the two eyes; 0 = one eye

// Position of the next new picture window.
extern int h_center, v_center;

// Rendering.
extern render_mode_kind render_mode;
extern edge_mode_kind edge_mode;
extern shading_mode shading;
extern scan_mode scanning;
extern int facets;  // 0 = ray tracing, n >= 1 = tessellation resolution
extern int max_reflections, max_refractions;
extern bool antialiasing;
extern int supersampling;  // samples per pixel
extern vec3 ambient_color;
extern vec3 background;
extern float fog_factor;
extern float min_feature_size;
extern float min_ray_weight;
extern vec3 left_color, right_color;  // colours of the two stereo eyes

// Picture output.
extern bool logo_on, frame_on, cursor_on;
extern bool show_pictures, save_pictures;

// Default colours of the primitive kinds 1 (sphere) to 21 (volume),
// indexed by primitive kind; slot 0 is unused.
constexpr int kind_color_count = 22;
extern vec3 kind_colors[kind_color_count];

void reset_state_vars();
