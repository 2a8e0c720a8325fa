#include "scene/state_vars.h"

vec3 eye, lookat;
float roll, yaw, pitch;
float field_of_view;
projection_kind projection;
handedness coord_system;
float aspect_ratio;
float stereo;

int h_center, v_center;

render_mode_kind render_mode;
edge_mode_kind edge_mode;
shading_mode shading;
scan_mode scanning;
int facets;
int max_reflections, max_refractions;
bool antialiasing;
int supersampling;
vec3 ambient_color;
vec3 background;
float fog_factor;
float min_feature_size;
float min_ray_weight;
vec3 left_color, right_color;

bool logo_on, frame_on, cursor_on;
bool show_pictures, save_pictures;

vec3 kind_colors[kind_color_count];

void reset_state_vars() {
  // A camera 10 units in front of the origin, looking at it, with a
  // perspective view on a 4:3 screen of square pixels.
  eye = vec3{0, -10, 0};
  lookat = vec3{0, 0, 0};
  roll = yaw = pitch = 0;
  field_of_view = 60;
  projection = perspective;
  coord_system = right_handed;
  aspect_ratio = 0.75f;
  stereo = 0;

  h_center = 512;
  v_center = 384;

  render_mode = shaded;
  edge_mode = outline;
  shading = vertex_shading;
  scanning = linear_scan;
  facets = 4;
  max_reflections = 4;
  max_refractions = 4;
  antialiasing = false;
  supersampling = 1;
  ambient_color = vec3{0.2f, 0.2f, 0.2f};
  background = vec3{0, 0, 0};
  fog_factor = 0;
  min_feature_size = 0;
  min_ray_weight = 0.01f;
  left_color = vec3{1, 0, 0};
  right_color = vec3{0, 1, 1};

  logo_on = false;
  frame_on = false;
  cursor_on = true;
  show_pictures = true;
  save_pictures = false;

  for (vec3 &c : kind_colors) c = vec3{1, 1, 1};
}
