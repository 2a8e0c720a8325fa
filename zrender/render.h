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
#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"
#include "zrender/visibility.h"

struct view_object_inst;

// Draws the tree under root (none draws nothing) seen through eye (world
// to camera) into the current z buffer, clearing it (and the current
// parity buffer) first.
void render_picture(view_object_inst *root, trans eye_trans);
// clip_state completely_visible: known to be, so drawn unclipped;
// partially_visible: tested.
void render_view_object_inst(view_object_inst *item, visibility clip_state);
void render_surface(surface *s, bool clip);
void render_bounding_shape(int bounding_kind, bool clip);
// The wireframe pass of edge mode all_edges.
void z_all_edges(surface *s, trans_stack *stack, bool clip);
