// A picture and projection set up for the clipping and rendering tests.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "display/picture_geometry.h"
#include "scene/attributes.h"
#include "scene/project.h"
#include "scene/state_vars.h"
#include "zrender/clip.h"

// A w x h picture on the 1024 x 768 screen, the pixel aspect given, with
// the projection set and the clipping volumes built.
inline void set_view(projection_kind kind, float fov, int w, int h, float aspect = 1) {
  init_math_constants();
  init_vec3();
  init_vec2();
  init_trans();
  reset_state_vars();
  reset_picture_geometry();
  reset_project();
  picture_width = w;
  picture_height = h;
  picture_center_x = w / 2;
  picture_center_y = h / 2;
  render_state.aspect_ratio = 0.75f * aspect;
  render_state.projection = kind;
  render_state.field_of_view = fov;
  set_projection();
  init_clip_pyramid();
}
