// The per-picture state of the z-buffer renderer: set by render_picture,
// read by the surface renderers and the shader calls.
#pragma once

#include "base/trans.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"

extern trans render_eye_trans;          // world to camera
extern trans render_inverse_eye_trans;  // camera to world
extern attributes current_attributes;   // of the item being drawn
extern ray_hit render_hit;              // what is being drawn
extern coord_stack *object_axes_stack;
extern coord_stack *object_normal_axes_stack;
extern coord_axes shader_axes, shader_normal_axes;
extern int shader_level;

// The current attributes define a second shader.
bool second_shader_bound();
// The top of the trans stack (object to camera) carried on to world
// coordinates.
trans object_to_world(const trans_stack *stack);

// Run start: no picture state.
void reset_render();
