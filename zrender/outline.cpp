/*
 * Draws a surface's feature edges directly on the display, with one routine serving both entries
 * and the edge filter making the difference.
 */
#include "zrender/outline.h"

#include "display/display.h"
#include "scene/geometry/xform_b_rep.h"
#include "zrender/line_passes.h"

namespace {
void show_edge_pass(surface *s, bool clip, trans t, vec3 color, const edge_filter &filter) {
  const topology *top = s->topology;
  begin_line_pass(s, color);
  mark_surface_silhouette(s, t);
  // A surface without edges is shown as points, whatever the filter, so all of them are
  // transformed.
  if (!top->edges) {
    transform_pass_points(top, t, pass_points::all);
    show_surface_points(top, clip);
    return;
  }
  transform_pass_points(top, t, filter.points);
  if (!clip) project_pass_points(top, filter.points);
  if (filter.half_edges) {
    display_set_color(0.5f * color.x, 0.5f * color.y, 0.5f * color.z);
    // Half-colour edges go first so that full-colour ones overwrite them at shared pixels.
    for (const edge *e = top->edges; e; e = e->next)
      if (is_half_edge(e)) show_edge(e, clip);
    display_set_color(color.x, color.y, color.z);
  }
  for (const edge *e = top->edges; e; e = e->next)
    if (is_form_edge(e)) show_edge(e, clip);
}
}  // namespace

void show_outline(surface *s, bool clip, trans t, vec3 color) {
  show_edge_pass(s, clip, t, color, outline_edges);
}

void show_silhouette(surface *s, bool clip, trans t, vec3 color) {
  show_edge_pass(s, clip, t, color, silhouette_edges);
}
