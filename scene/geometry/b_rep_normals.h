// Normals and tangents of a surface's geometry, computed from its points,
// and the frames that fit a list of surfaces.
//
// The compute functions read and write through the geometry records bound
// on the topology's points, vertices and faces: the caller binds the
// surface's geometry first.
#pragma once

#include "base/trans.h"
#include "scene/geometry/b_rep.h"

// Every edge used by fewer than two faces becomes a real_edge.
void make_border_edges_real(topology *t);

// The normal of a cycle: the normalised sum of the crosses of consecutive
// edge vectors, (0, 0, 1) for fewer than two edges. each_edge(visit)
// calls visit(start, end) with the two ends of every directed edge of the
// cycle in boundary order.
template <class cycle_edges>
vec3 cycle_normal(cycle_edges each_edge) {
  int count = 0;
  vec3 e0 = vec3_zero, previous_e = vec3_zero, previous_end = vec3_zero, sum = vec3_zero;
  each_edge([&](vec3 start, vec3 end) {
    if (count++ == 0) {
      e0 = vec3_subtract(end, start);
      previous_e = e0;
    } else {
      vec3 e = vec3_subtract(end, previous_end);
      sum = vec3_add(sum, vec3_cross(previous_e, e));
      previous_e = e;
    }
    previous_end = end;
  });
  if (count < 2) return {0, 0, 1};
  return vec3_normalize(vec3_add(sum, vec3_cross(previous_e, e0)));
}

// Each face's normal from its outer cycle: the normalised sum of the
// crosses of consecutive edge vectors, (0, 0, 1) for fewer than two.
void compute_face_normals(surface *s);
// Each vertex's normal: the normalised sum of the normals of the faces
// around its point, each counted once, with normal_agrees set when every
// one of them lies on its side.
void compute_vertex_normals(surface *s);
// Each vertex's tangents: the sums over the edges at its point of the
// edge vector times its change in u (in v).
void compute_vertex_tangents(surface *s);

// Maps every point of the list of surfaces (linked by next) into -1..1 of
// their common box, each half size held to at least 1e-6; the box's frame
// is returned in frame.
void normalize_to_extent(surface *first, trans &frame);
