// Normals and tangents of a surface's geometry, computed from its points,
// and the frames that fit a list of surfaces.
#pragma once

#include "base/trans.h"
#include "scene/b_rep.h"

// Every edge used by fewer than two faces becomes a real_edge.
void make_border_edges_real(topology *t);
