/*
 * Renders a tree of view items into the z buffer. render_picture sets up the stacks and walks from
 * the root; render_view_object_inst pushes an item's state, and draw_item_content either recurses
 * into a group or sends surfaces to render_surface, which picks the pass. Transforms, attributes
 * and shader axes are passed down through file-level stacks and globals, so each push needs its
 * pop before the next sibling is drawn.
 */
#include "zrender/render.h"

#include "platform/frame_pump.h"
#include "base/error_stops.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/coords.h"
#include "scene/eye.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "zrender/flat_shader.h"
#include "zrender/gouraud.h"
#include "zrender/phong.h"
#include "zrender/render_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/show_b_rep.h"
#include "zrender/visibility.h"
#include "zrender/z_buffer.h"
#include "zrender/z_outline.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_pipeline.h"

#include <algorithm>

namespace {
// What a view item holds: its borrowed field.
enum item_content : int { surface_item, group_item };

// These stacks exist only while render_picture runs; the item and surface functions below use them
// and must be called from within it.
trans_stack *render_trans_stack = nullptr;
trans_stack *render_shader_trans = nullptr;
attributes_stack *render_attribute_stack = nullptr;

// The axes are derived from the top of render_shader_trans, so this has to be called again after
// each push, pop or change there. Normals get their own axes through normal_trans, since a
// transform with uneven scaling would tilt them.
void set_shader_axes() {
  trans s = top_trans(render_shader_trans);
  shader_axes = make_coord_axes(s);
  shader_normal_axes = make_coord_axes(normal_trans(s));
}

void draw_item_content(view_object_inst *item, visibility clip_state, trans t) {
  bool clip = clip_state != completely_visible;
  // A small item is replaced by its bounding shape, and for a group this also skips the whole
  // subtree.
  if (item_is_small(item->bounding_kind, t)) {
    render_hit.inst = item->ray_inst;
    render_bounding_shape(item->bounding_kind, clip);
    return;
  }
  switch (item->borrowed) {
    case surface_item:
      render_hit.inst = item->ray_inst;
      for (surface *s = item->surfaces; s; s = s->next) render_surface(s, clip);
      return;
    case group_item: {
      if (!item->group) return;
      // When the path is full the group is not recorded, but its children are still drawn. The
      // flag makes sure the count goes down only if it went up.
      bool on_path = render_hit.path_count < ray_hit_path_size;
      if (on_path) render_hit.path[render_hit.path_count++] = item->ray_inst;
      view_object_inst *head = item->group->first;
      // Drawing nearer items first lets the z buffer reject more of the hidden pixels behind them.
      // The order is held in the sort_next links, which is why the loop follows those.
      sort_view_front_to_back(head, t);
      for (view_object_inst *child = head; child; child = child->sort_next)
        render_view_object_inst(child, clip_state);
      if (on_path) render_hit.path_count--;
      return;
    }
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

// Sets global modes, clears the buffers and gives each stack a base entry before the walk. The eye
// transform is the base of the transform stack, so an item's top entry leads from its own to
// camera coordinates. At the end the transform and attribute modes are set to fixed values, not to
// those found on entry.
void render_picture(view_object_inst *root, trans eye_trans) {
  render_eye_trans = eye_trans;
  render_inverse_eye_trans = invert_trans(eye_trans);
  clear_ray_hit(render_hit);
  set_z_mode(flat_z_mode);
  set_parity_mode(no_parity);
  set_face_forward(1);
  // Shaders see camera, screen and display coordinates of the centre eye, also in stereo.
  set_coords_camera_axes(make_coord_axes(centre_eye_trans));
  clear_z_buffer();
  clear_parity_buffer();
  current_attributes = default_attributes;
  // The picture's settings replace the defaults in the base attributes, so an item that defines
  // none of its own inherits them.
  set_render_mode_attribute(current_attributes, render_state.render_mode);
  set_edge_mode_attribute(current_attributes, render_state.edge_mode);
  set_shading_attribute(current_attributes, render_state.shading);
  render_trans_stack = new_trans_stack();
  render_shader_trans = new_trans_stack();
  object_axes_stack = new_coord_stack();
  object_normal_axes_stack = new_coord_stack();
  set_trans_mode(postmultiply_trans);
  push_trans(render_trans_stack);
  set_top_trans(render_trans_stack, eye_trans);
  push_trans(render_shader_trans);
  set_top_trans(render_shader_trans, identity_trans);
  set_shader_axes();
  shader_level = 0;
  render_attribute_stack = new_attr_stack();
  set_attributes_mode(postapply_attributes);
  push_attributes(render_attribute_stack);
  set_top_attributes(render_attribute_stack, current_attributes);
  // Starting as partially visible makes no promise about the root, which is tested like any other
  // item. A null root leaves a cleared picture.
  if (root) render_view_object_inst(root, partially_visible);
  set_trans_mode(premultiply_trans);
  free_trans_stack(render_trans_stack);
  free_trans_stack(render_shader_trans);
  free_coord_stack(object_axes_stack);
  free_coord_stack(object_normal_axes_stack);
  set_attributes_mode(preapply_attributes);
  free_attr_stack(render_attribute_stack);
  set_parity_mode(no_parity);
}

void render_view_object_inst(view_object_inst *item, visibility clip_state) {
  push_trans(render_trans_stack);
  apply_trans(render_trans_stack, item->trans);
  trans t = top_trans(render_trans_stack);
  int kind = item->bounding_kind;
  // The parent's state goes in and the item's own comes out; the children then receive that
  // result.
  clip_state = item_visibility(kind, t, clip_state);
  if (clip_state != completely_invisible) {
    push_attributes(render_attribute_stack);
    apply_attributes(render_attribute_stack, *item->attributes);
    current_attributes = top_attributes(render_attribute_stack);
    push_coords(object_axes_stack);
    set_top_coords(object_axes_stack, make_coord_axes(item->trans));
    push_coords(object_normal_axes_stack);
    set_top_coords(object_normal_axes_stack, make_coord_axes(normal_trans(item->trans)));
    // An item that defines a shader brings its own shader space, and shader_level records how deep
    // in the object axes stack it was set. Items below without a shader keep both from the nearest
    // ancestor that has one.
    bool own_shader = item->attributes->defined[shader_attributes] != 0;
    int old_level = shader_level;
    if (own_shader) {
      push_trans(render_shader_trans);
      set_top_trans(render_shader_trans, item->shader_trans);
      shader_level = coord_stack_level(object_axes_stack);
    }
    set_shader_axes();
    draw_item_content(item, clip_state, t);
    if (own_shader) {
      pop_trans(render_shader_trans);
      shader_level = old_level;
      set_shader_axes();
    }
    pop_coords(object_axes_stack);
    pop_coords(object_normal_axes_stack);
    pop_attributes(render_attribute_stack);
    // The passes read this global and not the stack, so it must return to the parent's attributes
    // before a sibling is drawn.
    current_attributes = top_attributes(render_attribute_stack);
    display_update();
  }
  // The transform was pushed before the visibility test, so it is popped for invisible items too.
  pop_trans(render_trans_stack);
  poll_events();
}

void render_surface(surface *s, bool clip) {
  attributes a = top_attributes(render_attribute_stack);
  // The picture's settings cap the item's: with an item at 3 and the picture at 1, the minimum
  // draws it at 1. An item set lower than the picture keeps its lower value.
  int mode = std::min(a.render_mode, int(render_state.render_mode));
  int shade = std::min(a.shading, int(render_state.shading));
  set_line_shading(shade, a.defined[second_shader_attributes] != 0);
  switch (mode) {
    case pointplot: z_points(s, render_trans_stack, clip); return;
    case wireframe:
      // Unlike the render mode and shading, the edge mode is taken from the attributes alone, with
      // no cap.
      switch (a.edge_mode) {
        case silhouette: z_silhouette(s, render_trans_stack, clip); return;
        case outline: z_outline(s, render_trans_stack, clip); return;
        case all_edges: z_all_edges(s, render_trans_stack, clip); return;
        default: CASE_NOT_HANDLED();
      }
    case shaded:
    // Hidden-line items go through the same face shaders as shaded ones.
    case hidden_line:
      switch (shade) {
        case face_shading: flat_shade(s, render_trans_stack, clip); return;
        case vertex_shading: gouraud_shade(s, render_trans_stack, clip); return;
        case pixel_shading: phong_shade(s, render_trans_stack, clip); return;
        default: CASE_NOT_HANDLED();
      }
    default: CASE_NOT_HANDLED();
  }
}

void render_bounding_shape(int bounding_kind, bool clip) {
  // The shape is drawn with the attributes of the item it stands for, as these are still on top of
  // the stack. A kind with no shape draws nothing.
  if (surface *s = bounding_shape_b_rep(bounding_kind)) render_surface(s, clip);
}

void z_all_edges(surface *s, trans_stack *stack, bool clip) {
  const topology *top = s->topology;
  // The edge colour is set here only when the call returns false.
  if (!begin_z_edge_pass()) {
    vec3 c = current_attributes.color;
    set_z_color(c.x, c.y, c.z);
  }
  // All points are prepared because no edge is filtered by silhouette here, so no silhouette
  // marking is needed either.
  prepare_z_edge_points(s, stack, clip, pass_points::all, false);
  if (!top->edges) {
    render_surface_points(top, clip);
    return;
  }
  // Skipping duplicates keeps an edge that is listed more than once from being drawn again.
  for (const edge *e = top->edges; e; e = e->next)
    if (e->edge_kind != duplicate_edge) render_line(e->first_vertex, e->second_vertex, clip);
}
