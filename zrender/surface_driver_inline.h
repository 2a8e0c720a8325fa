// The template part of the shaded surface drivers.
#pragma once

#include "zrender/z_pipeline.h"

// Orientation false means the edge is walked backwards, so it starts at the second vertex.
inline const vertex *directed_edge_start(const directed_edge *d) {
  return d->orientation ? d->edge->first_vertex : d->edge->second_vertex;
}

// Null when the face has no cycle or its first cycle is empty, so callers must test the result.
inline const vertex *first_face_vertex(const face *f) {
  if (!f->cycles || !f->cycles->directed_edges) return nullptr;
  return directed_edge_start(f->cycles->directed_edges);
}

template <class Values>
void add_face_vertices(const face *f, bool clipped, Values values) {
  for (const cycle *c = f->cycles; c; c = c->next) {
    // Closes off the previous cycle's vertices before this one's arrive.
    if (c != f->cycles) begin_z_hole();
    for (const directed_edge *d = c->directed_edges; d; d = d->next) {
      const vertex *v = directed_edge_start(d);
      values(v);
      add_face_point(v, clipped);
    }
  }
}
