/*
 * Holds what the renderer knows of the picture being drawn, and returns the transforms,
 * attributes, hit and shader state to their defaults at run start.
 */
#include "zrender/z_picture_state.h"

trans render_eye_trans;
trans render_inverse_eye_trans;
attributes current_attributes;
ray_hit render_hit;
coord_stack *object_axes_stack = nullptr;
coord_stack *object_normal_axes_stack = nullptr;
coord_axes shader_axes, shader_normal_axes;
int shader_level = 0;

bool second_shader_bound() { return current_attributes.defined[second_shader_attributes] != 0; }

trans object_to_world(const trans_stack *stack) {
  trans w = top_trans(stack);
  // Only the copy w is changed; the stack's top stays object to camera.
  xform_trans(w, render_inverse_eye_trans);
  return w;
}

void reset_render() {
  render_eye_trans = identity_trans;
  render_inverse_eye_trans = identity_trans;
  current_attributes = default_attributes;
  clear_ray_hit(render_hit);
  shader_axes = shader_normal_axes = make_coord_axes(identity_trans);
  shader_level = 0;
}
