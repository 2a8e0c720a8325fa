/*
 * Draws a surface as lines in a given colour: its points are transformed, then its real edges and
 * those flagged as silhouette are shown, while duplicates are skipped. Unclipped points are
 * projected before the edges read them.
 */
#include "zrender/silhouette.h"

#include "scene/xform_b_rep.h"
#include "zrender/line_passes.h"

void show_silhouette(surface *s, bool clip, trans t, vec3 color) {
  const topology *top = s->topology;
  begin_line_pass(s, color);
  mark_surface_silhouette(s, t);
  if (!top->edges) {
    transform_pass_points(top, t, pass_points::all);
    show_surface_points(top, clip);
    return;
  }
  transform_pass_points(top, t, pass_points::silhouette_points);
  if (!clip) project_pass_points(top, pass_points::silhouette_points);
  for (const edge *e = top->edges; e; e = e->next) {
    if (e->edge_kind == duplicate_edge) continue;
    if (e->edge_kind == real_edge || edge_data_of(e).silhouette) show_edge(e, clip);
  }
}
