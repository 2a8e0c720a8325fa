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
