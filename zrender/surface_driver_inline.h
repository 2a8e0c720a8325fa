// The template part of the shaded surface drivers.
#pragma once

#include "zrender/z_pipeline.h"

const vertex *directed_edge_start(const directed_edge *d);

template <class Values>
void add_face_vertices(const face *f, bool clipped, Values values) {
  for (const cycle *c = f->cycles; c; c = c->next) {
    if (c != f->cycles) begin_z_hole();
    for (const directed_edge *d = c->directed_edges; d; d = d->next) {
      const vertex *v = directed_edge_start(d);
      values(v);
      add_face_point(v, clipped);
    }
  }
}
