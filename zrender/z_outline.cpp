#include "zrender/z_outline.h"

#include "display/video.h"
#include "scene/xform_b_rep.h"
#include "zrender/hidden_lines.h"
#include "zrender/render_state.h"
#include "zrender/render_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"

namespace {
void draw(surface *s, trans_stack *stack, bool clipped) {
  const topology *top = s->topology;
  if (!top->edges) {
    prepare_z_edge_points(s, stack, clipped, pass_points::all, true);
    render_surface_points(top, clipped);
    return;
  }
  prepare_z_edge_points(s, stack, clipped, pass_points::outline_points, true);
  for (const edge *e = top->edges; e; e = e->next) {
    if (e->edge_kind != pseudo_edge || edge_data_of(e).silhouette) continue;
    set_z_color(half_edge_color.x, half_edge_color.y, half_edge_color.z);
    render_line(e->first_vertex, e->second_vertex, clipped);
  }
  for (const edge *e = top->edges; e; e = e->next) {
    if (e->edge_kind == duplicate_edge) continue;
    if (e->edge_kind != real_edge && !edge_data_of(e).silhouette) continue;
    set_z_color(edge_color.x, edge_color.y, edge_color.z);
    render_line(e->first_vertex, e->second_vertex, clipped);
  }
}
}  // namespace

void z_outline(surface *s, trans_stack *stack, bool clip) {
  if (!begin_z_edge_pass()) set_edge_colors(current_attributes.color);
  if (clip)
    z_outline_clipped(s, stack);
  else
    z_outline_unclipped(s, stack);
}

void z_outline_clipped(surface *s, trans_stack *stack) { draw(s, stack, true); }
void z_outline_unclipped(surface *s, trans_stack *stack) { draw(s, stack, false); }
