// Isosurfaces of sampled volumes, inside the lattice.
//
// The surface where a volume's samples cross its threshold is made cell
// by cell from the marching-cubes table. Each crossing of a lattice edge
// becomes one mesh vertex, shared by the cells around that edge, and each
// surface edge one mesh edge, used forward by one face and reversed by
// its neighbour. Lattice points are numbered 0-based along x, y and z.
#pragma once

#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"

#include <cstddef>

// One byte per lattice point: 1 where the sample is at or above the
// threshold (inside), else 0. Strides count bytes.
struct polarity_array {
  int nx, ny, nz;
  std::size_t x_stride, row_stride, plane_stride;
  unsigned char *data;
  polarity_array *next;
};

// For the lattice edge from point (i, j, k) along axis a (0 x, 1 y, 2 z),
// the number of the mesh vertex where the surface crosses it, or 0.
// Strides count entries; the axis stride selects the axis.
struct lattice {
  int nx, ny, nz;
  std::size_t x_stride, row_stride, plane_stride, axis_stride;
  int *data;
  lattice *next;
};

// Run start: the cube tables, the free lists of polarity arrays and
// lattices and the edge nodes are forgotten.
void reset_isosurfaces();

// A zeroed block of count records of size bytes, released with
// std::free; a failed allocation stops the run.
void *new_zeroed_block(std::size_t count, std::size_t size);

// The polarities of the volume's samples.
polarity_array *set_polarity(const volume *v);
unsigned char *polarity_address(const polarity_array *p, int i, int j, int k);
void free_polarity_array(polarity_array *&p);

// A lattice of the volume's sizes with every entry 0.
lattice *new_lattice(int nx, int ny, int nz);
int *lattice_address(const lattice *l, int i, int j, int k, int axis);
void free_lattice(lattice *&l);

// Where lattice point (i, j, k) stands: the volume's point there, or
// without a point array -1 + 2 i / (nx - 1) and so on (0 on an axis with
// one sample).
vec3 lattice_position(const volume *v, int i, int j, int k);
// Where the threshold crosses the lattice edge from (i, j, k) to the next
// point along the axis, interpolated linearly between the two samples.
vec3 lattice_crossing(const volume *v, int i, int j, int k, int axis);

// A mesh vertex for each lattice edge whose ends differ in polarity, its
// number stored in the lattice: the x edges, then the y edges, then the
// z edges, along every axis with more than one sample.
void make_edge_nodes(mesh *m, const volume *v, const polarity_array *p, lattice *l);

// The faces of every cell (all three sizes above 1) from the cube table,
// which must be built; their edges are made once and shared.
void polygonise_cells(mesh *m, const polarity_array *p, const lattice *l);
