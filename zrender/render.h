// The z-buffer renderer of shaded and hidden-line pictures.
//
// render_picture walks the picture's viewing list: transformations and
// attributes are composed down the tree, items outside the view or below
// min_feature_size are culled (the small ones drawn as their bounding
// shape), groups are drawn near first, and each surface goes to the
// surface renderer that the smaller of its own and the picture's render
// mode, edge mode and shading choose. Items found completely visible are
// drawn unclipped from their projections; the others are clipped.
#pragma once

#include "base/trans.h"
#include "scene/attributes.h"
#include "scene/b_rep.h"
#include "scene/coord_axes.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"

struct view_object_inst;

// The per-picture state that the surface renderers and the shader calls
// read.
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

// Draws the tree under root (none draws nothing) seen through eye (world
// to camera) into the current z buffer, clearing it (and the current
// parity buffer) first.
void render_picture(view_object_inst *root, trans eye_trans);
// clip_state 0: known completely visible; 2: tested.
void render_view_object_inst(view_object_inst *item, int clip_state);
void render_surface(surface *s, bool clip);
void render_bounding_shape(int bounding_kind, bool clip);
// The wireframe pass of edge mode all_edges.
void z_all_edges(surface *s, trans_stack *stack, bool clip);

// Run start: no picture state.
void reset_render();
