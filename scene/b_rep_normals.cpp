/*
 * Turns a topology's border edges real in one in-place pass, leaving duplicate edges alone.
 */
#include "scene/b_rep_normals.h"

void make_border_edges_real(topology *t) {
  for (edge *e = t->edges; e; e = e->next) {
    if (e->edge_kind == duplicate_edge) continue;
    if (!e->face_refs || !e->face_refs->next) e->edge_kind = real_edge;
  }
}
