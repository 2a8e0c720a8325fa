/*
 * Draws a surface's edges as lines, or its points when it has no edges. Both entries first begin
 * the edge pass, set colours themselves only when that call returns false, then share one routine
 * steered by an edge filter.
 */
#include "zrender/z_outline.h"

#include "display/video.h"
#include "scene/geometry/xform_b_rep.h"
#include "zrender/hidden_lines.h"
#include "zrender/render_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/z_buffer.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_pipeline.h"

namespace {
// The outline pass sets the z colour of each edge (half or edge colour);
// the silhouette pass draws in the colour its entry set.
void draw(surface *s, trans_stack *stack, bool clipped, const edge_filter &filter) {
  const topology *top = s->topology;
  // Without edges there is nothing to filter, so all points are prepared, whatever the filter asks
  // for.
  if (!top->edges) {
    prepare_z_edge_points(s, stack, clipped, pass_points::all, true);
    render_surface_points(top, clipped);
    return;
  }
  prepare_z_edge_points(s, stack, clipped, filter.points, true);
  if (filter.half_edges) {
    // This loop finishes before the next starts, so an edge passing both tests is drawn twice,
    // last as a form edge.
    for (const edge *e = top->edges; e; e = e->next) {
      if (!is_half_edge(e)) continue;
      set_z_color(half_edge_color.x, half_edge_color.y, half_edge_color.z);
      render_line(e->first_vertex, e->second_vertex, clipped);
    }
  }
  for (const edge *e = top->edges; e; e = e->next) {
    if (!is_form_edge(e)) continue;
    // Without half edges the colour is left as the caller set it.
    if (filter.half_edges) set_z_color(edge_color.x, edge_color.y, edge_color.z);
    render_line(e->first_vertex, e->second_vertex, clipped);
  }
}
}  // namespace

void z_outline(surface *s, trans_stack *stack, bool clip) {
  if (!begin_z_edge_pass()) set_edge_colors(current_attributes.color);
  draw(s, stack, clip, outline_edges);
}

void z_silhouette(surface *s, trans_stack *stack, bool clip) {
  if (!begin_z_edge_pass()) {
    vec3 c = current_attributes.color;
    set_z_color(c.x, c.y, c.z);
  }
  draw(s, stack, clip, silhouette_edges);
}
