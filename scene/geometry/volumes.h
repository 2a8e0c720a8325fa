// Kind data of the implicit-surface primitives: volumes, sampled scalar
// fields whose isosurface at a threshold is the shape, and blobs, lists
// of metaballs whose summed field is the shape.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/bounds.h"

#include <cstddef>

// nx ny nz samples, x fastest, then y, then z. Strides are in bytes; the
// data block holds (nx + 1)(ny + 1)(nz + 1) floats, of which the strided
// layout uses the first nx ny nz.
struct density_array {
  int nx, ny, nz;
  std::size_t x_stride, row_stride, plane_stride;
  float *data;
  density_array *next;
};

// A lattice of positions laid out as a density_array of points.
struct point_array {
  int nx, ny, nz;
  std::size_t x_stride, row_stride, plane_stride;
  vec3 *data;
  point_array *next;
};

struct volume {
  density_array *density;
  point_array *points;  // none: the lattice spans -1..1 on each axis
  float threshold;
  unsigned char closed;  // capped where the inside reaches the lattice's boundary
  unsigned char smooth;  // smooth shading of the resulting mesh
  volume *next;
};

// Field s (1 - d2 / r²)² inside radius r, 0 outside; the coefficients of
// its polynomial are computed once.
struct metaball {
  vec3 centre;
  float radius;
  float radius2;
  float strength;
  float c2;  // -2 s / r²
  float c4;  // s / r⁴
  metaball *next;
};

// The largest lattice, in samples of the data block: sizes beyond it stop
// the run rather than allocate.
constexpr std::size_t max_volume_samples = std::size_t(1) << 27;

// Run start: the four free lists emptied.
void reset_volumes();

// Whether a lattice of nx ny nz samples holds any: false when a size is 0.
// A negative size, or one whose data block would pass max_volume_samples,
// stops the run with an "Error - " message.
bool check_volume_size(int nx, int ny, int nz);

// A header with its strides and a new data block; the sizes are checked
// as by check_volume_size.
density_array *new_density_array(int nx, int ny, int nz);
void fill_density_array(density_array *a, float value);
float *density_sample_address(const density_array *a, int i, int j, int k);
// The data block back to the heap, the header to its free list; clears the
// reference.
void free_density_array(density_array *&a);

point_array *new_point_array(int nx, int ny, int nz);
vec3 *point_array_address(const point_array *a, int i, int j, int k);
void free_point_array(point_array *&a);

// The extent of every lattice point of the volume's point array;
// unit_extent_box when it has none.
extent_box point_array_extent(const volume *v);
// Maps every lattice point into -1..1 over the extent, each half size held
// to at least 1e-6; nothing without a point array.
void map_point_array_to_unit(volume *v, const extent_box &extent);

volume *new_volume(unsigned char closed_flag, unsigned char smooth_flag, double threshold);
// Its arrays and the record; clears the reference.
void free_volume(volume *&v);

metaball *new_metaball(double x, double y, double z, double radius, double strength);
extent_box metaball_bounds(const metaball *m);
// The field at offset d from the centre.
float metaball_field(const metaball *m, vec3 d);  // kept without a caller: nothing calls it yet
// Adds the metaball's field at every sample of the volume's density array,
// spread over the extent with the first and last samples of each axis on
// its faces. Nothing when the extent and the metaball's bounds are
// disjoint.
void add_metaball_field(const metaball *m, volume *v, const extent_box &extent);
// The density array set to 0, then every metaball's field added in order.
void metaballs_field(const metaball *list, volume *v, const extent_box &extent);
// The whole list back to the free list; clears the reference.
void free_metaballs(metaball *&list);
