/*
 * Draws a surface's real and silhouette edges as lines, or its points when it has no edges. The
 * entry point sets the colour itself only when begin_z_edge_pass returns false, then picks the
 * clipped or unclipped form. Both run the same routine, which prepares the points before it draws
 * anything.
 */
#include "zrender/z_silhouette.h"

#include "display/video.h"
#include "scene/xform_b_rep.h"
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
  prepare_z_edge_points(s, stack, clipped, pass_points::silhouette_points, true);
  for (const edge *e = top->edges; e; e = e->next) {
    // Tested first, so a duplicate edge is skipped whatever its silhouette flag says.
    if (e->edge_kind == duplicate_edge) continue;
    if (e->edge_kind == real_edge || edge_data_of(e).silhouette)
      render_line(e->first_vertex, e->second_vertex, clipped);
  }
}
}  // namespace

void z_silhouette(surface *s, trans_stack *stack, bool clip) {
  if (!begin_z_edge_pass()) {
    vec3 c = current_attributes.color;
    set_z_color(c.x, c.y, c.z);
  }
  if (clip)
    z_silhouette_clipped(s, stack);
  else
    z_silhouette_unclipped(s, stack);
}

void z_silhouette_clipped(surface *s, trans_stack *stack) { draw(s, stack, true); }
void z_silhouette_unclipped(surface *s, trans_stack *stack) { draw(s, stack, false); }
