// Meshes of the isosurfaces of volumes, with their caps.
//
// make_isomesh polygonises a volume's isosurface inside its lattice and,
// when the volume is closed, caps it on the lattice's boundary planes so
// that the solid is closed where its inside reaches the boundary. A cap is
// the region of inside samples of a plane, cut into faces cell by cell
// (marching squares); its vertices and edges are its own.
#pragma once

#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"

// Run start: the isosurface module and the free lists of the cap arrays.
void reset_isomeshes();

// A new mesh: the isosurface where the volume's samples cross its
// threshold (a sample equal to it is inside), and its caps when the
// volume is closed. A volume with a size of 1 has no cells: closed, it
// gives the planar region of its inside samples; open, vertices only.
mesh *make_isomesh(const volume *v);
