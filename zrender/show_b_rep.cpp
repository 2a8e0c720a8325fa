/*
 * Draws a tree of items as lines and dots straight onto the display, and adds one point pass that
 * goes through the z pipeline instead. show_b_rep sets up the stacks, show_view_object_inst
 * recurses through groups composing transformations and attributes on them, and show_surface picks
 * a pass from what is on top. Pushes and pops balance at each level, so siblings start from their
 * parent's state.
 */
#include "zrender/show_b_rep.h"

#include "platform/frame_pump.h"
#include "base/error_stops.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/attributes.h"
#include "scene/coords.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "zrender/line_passes.h"
#include "zrender/outline.h"
#include "zrender/render_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/visibility.h"
#include "zrender/z_buffer.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_pipeline.h"

#include <algorithm>

namespace {
// The walk's stacks while show_b_rep runs.
trans_stack *walk_trans = nullptr;
attributes_stack *walk_attributes = nullptr;
}  // namespace

void show_b_rep(view_object_inst *item, int depth_limit, trans t) {
  if (!item) return;
  attributes a = default_attributes;
  set_render_mode_attribute(a, render_state.render_mode);
  set_edge_mode_attribute(a, render_state.edge_mode);
  set_shading_attribute(a, render_state.shading);
  set_window_dither(0);
  // Both stack modes stay switched for the whole walk, and the end of the function sets them to
  // premultiply and preapply whatever they were before.
  set_trans_mode(postmultiply_trans);
  set_attributes_mode(postapply_attributes);
  walk_trans = new_trans_stack();
  walk_attributes = new_attr_stack();
  push_trans(walk_trans);
  set_top_trans(walk_trans, t);
  push_attributes(walk_attributes);
  set_top_attributes(walk_attributes, a);
  show_view_object_inst(item, partially_visible, depth_limit);
  pop_trans(walk_trans);
  pop_attributes(walk_attributes);
  free_trans_stack(walk_trans);
  free_attr_stack(walk_attributes);
  set_trans_mode(premultiply_trans);
  set_attributes_mode(preapply_attributes);
}

void show_view_object_inst(view_object_inst *item, visibility clip_state, int depth_limit) {
  push_trans(walk_trans);
  apply_trans(walk_trans, item->trans);
  trans t = top_trans(walk_trans);
  int kind = item->bounding_kind;
  // The item's own transformation must already be composed into t for this test. The result is
  // handed on to group members, so those of a completely visible group are known to be visible
  // too.
  clip_state = item_visibility(kind, t, clip_state);
  if (clip_state != completely_invisible) {
    push_attributes(walk_attributes);
    apply_attributes(walk_attributes, *item->attributes);
    bool clip = clip_state != completely_visible;
    // The limit stops only at borrowed items. With depth_limit 1 the top group is opened and a
    // group inside it, reached with 0, becomes its bounding shape; -1 only moves further from 0
    // and never stops the walk.
    if (item_is_small(kind, t) || (item->borrowed && depth_limit == 0)) {
      show_bounding_shape(kind, clip);
      display_update();
    } else if (!item->borrowed) {
      for (surface *s = item->surfaces; s; s = s->next) show_surface(s, clip);
      display_update();
    } else if (item->group) {
      view_object_inst *head = item->group->first;
      // Without a depth test later lines cover earlier ones, so the farthest member comes first;
      // the loop follows the sort_next links for that order.
      sort_view_back_to_front(head, t);
      for (view_object_inst *member = head; member; member = member->sort_next)
        show_view_object_inst(member, clip_state, depth_limit - 1);
    }
    pop_attributes(walk_attributes);
  }
  pop_trans(walk_trans);
  poll_events();
}

void show_surface(surface *s, bool clip) {
  trans t = top_trans(walk_trans);
  attributes a = top_attributes(walk_attributes);
  int mode = std::min(a.render_mode, int(render_state.render_mode));
  switch (mode) {
    case pointplot: show_points(s, clip, t, a.color); return;
    case wireframe:
      switch (a.edge_mode) {
        case silhouette: show_silhouette(s, clip, t, a.color); return;
        case outline: show_outline(s, clip, t, a.color); return;
        case all_edges: show_all_edges(s, clip, t, a.color); return;
        default: CASE_NOT_HANDLED();
      }
    default: CASE_NOT_HANDLED();
  }
}

void show_bounding_shape(int bounding_kind, bool clip) {
  // The item's transformation and attributes are still on top of the stacks, so the shape appears
  // in the item's place and colour.
  if (surface *s = bounding_shape_b_rep(bounding_kind)) show_surface(s, clip);
}

void show_points(surface *s, bool clip, trans t, vec3 color) {
  begin_line_pass(s, color);
  transform_point_data(t);
  show_surface_points(s->topology, clip);
}

void show_all_edges(surface *s, bool clip, trans t, vec3 color) {
  const topology *top = s->topology;
  begin_line_pass(s, color);
  transform_point_data(t);
  if (!top->edges) {
    show_surface_points(top, clip);
    return;
  }
  // Clipped edges are left out, because clipping may move their ends before they are projected.
  if (!clip) project_pass_points(top, pass_points::all);
  for (const edge *e = top->edges; e; e = e->next)
    if (e->edge_kind != duplicate_edge) show_edge(e, clip);
}

void z_points(surface *s, trans_stack *stack, bool clip) {
  set_window_dither(0);
  if (second_shader_bound()) {
    // Must be set before prepare_z_edge_points, which shades the vertices when a second shader is
    // in use.
    set_face_forward(1);
    set_z_mode(flat_z_mode);
  } else {
    vec3 c = current_attributes.color;
    set_z_color(c.x, c.y, c.z);
  }
  prepare_z_edge_points(s, stack, clip, pass_points::all, false);
  render_surface_points(s->topology, clip);
}
