/*
 * Decides which edges of a face are drawn, and in which colour, from the edge mode of the current
 * attributes. The work is split in two: off_silhouette draws thin lines before a face is filled,
 * and silhouette_strips draws wide lines after it. Both read the shared colours that
 * set_edge_colors must have set for the current item.
 */
#include "zrender/hidden_lines.h"

#include "base/error_stops.h"
#include "scene/geometry/xform_b_rep.h"
#include "zrender/render_lines.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_pipeline.h"

vec3 edge_color;
vec3 half_edge_color;

namespace {
void use_color(vec3 c) { set_z_color(c.x, c.y, c.z); }

bool on_silhouette(const edge *e) { return edge_data_of(e).silhouette != 0; }

// Goes by directed edges, so an edge that the face's cycles use twice is visited twice.
template <class Visit>
void each_edge(const face *f, Visit visit) {
  for (const cycle *c = f->cycles; c; c = c->next)
    for (const directed_edge *d = c->directed_edges; d; d = d->next) visit(d->edge);
}

void line(const edge *e, bool clipped) { render_line(e->first_vertex, e->second_vertex, clipped); }

// Outline mode: full colour for real edges (and, when they count, edges
// on the silhouette), half colour for pseudo edges; others not drawn.
void outline_edge(const edge *e, bool clipped, bool silhouette_full) {
  if (e->edge_kind == real_edge || (silhouette_full && on_silhouette(e))) {
    use_color(edge_color);
    line(e, clipped);
  } else if (e->edge_kind == pseudo_edge) {
    use_color(half_edge_color);
    line(e, clipped);
  }
}

void off_silhouette(const face *f, bool clipped) {
  switch (current_attributes.edge_mode) {
    case silhouette:
      use_color(edge_color);
      each_edge(f, [&](const edge *e) {
        if (e->edge_kind == real_edge && !on_silhouette(e)) line(e, clipped);
      });
      return;
    // Edges on the silhouette are left for silhouette_strips. As they are excluded here,
    // silhouette_full is passed as false: a real edge gets the full colour, a pseudo edge half.
    case outline:
      each_edge(f, [&](const edge *given) {
        const edge *e = listing_edge(given);
        if (!on_silhouette(e)) outline_edge(e, clipped, false);
      });
      return;
    case all_edges:
      use_color(edge_color);
      each_edge(f, [&](const edge *e) { line(e, clipped); });
      return;
    default: CASE_NOT_HANDLED();
  }
}

void silhouette_strips(const face *f, bool clipped) {
  // In this mode off_silhouette has already drawn the face's edges, silhouette ones included, so
  // strips would draw those again.
  if (current_attributes.edge_mode == all_edges) return;
  if (clipped || !second_shader_bound()) use_color(edge_color);
  each_edge(f, [&](const edge *given) {
    const edge *e = listing_edge(given);
    if (on_silhouette(e)) render_wide_line(e->first_vertex, e->second_vertex, 1.0f, clipped);
  });
}
}  // namespace

void set_edge_colors(vec3 color) {
  edge_color = color;
  // Both colours change together: (0.8, 0.4, 0.2) gives a half colour of (0.4, 0.2, 0.1).
  half_edge_color = vec3_scale(color, 0.5f);
}

void reset_hidden_lines() { set_edge_colors(vec3_zero); }

void draw_face_edges_off_silhouette(const face *f) { off_silhouette(f, true); }
void draw_face_edges_off_silhouette_unclipped(const face *f) { off_silhouette(f, false); }
void draw_face_silhouette_edges(const face *f) { silhouette_strips(f, true); }
void draw_face_silhouette_edges_unclipped(const face *f) { silhouette_strips(f, false); }
