// The line renderer of point plot and wireframe pictures.
//
// It walks a viewing list without a z buffer: each item is culled and
// sized against the view, groups are drawn back to front, and each
// surface's points or edges go straight onto the display. Items that may
// cross the view's border are drawn clipped in camera coordinates, the
// others from their pixels.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"
#include "zrender/visibility.h"

struct view_object_inst;

// Draws item (none draws nothing) seen through t (world to camera),
// descending at most depth_limit group levels (-1: every level). The
// walk's stacks are its own and freed before it returns.
void show_b_rep(view_object_inst *item, int depth_limit, trans t);
// clip_state: completely_visible when the item is known to be, else it is
// tested (partially_visible at the top of the walk).
void show_view_object_inst(view_object_inst *item, visibility clip_state, int depth_limit);
// One surface with the walk's current trans and attributes, in the
// smaller of their render mode and the picture's.
void show_surface(surface *s, bool clip);
// The outline of the shared unit square (planar) or unit cube
// (non_planar); nothing for the infinite kinds.
void show_bounding_shape(int bounding_kind, bool clip);

// The point-plot pass and the all-edges wireframe pass; t: object to
// camera coordinates.
void show_points(surface *s, bool clip, trans t, vec3 color);
void show_all_edges(surface *s, bool clip, trans t, vec3 color);

// The z-buffered point pass of point-plot items in shaded and hidden-line
// pictures; the top of the stack carries the object to camera.
void z_points(surface *s, trans_stack *stack, bool clip);
