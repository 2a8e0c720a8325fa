// The records that the shape statements make of their array arguments:
// polygon loops, meshes, metaballs, point and line lists, volumes, and
// the length test of the arrays that go with others.
#pragma once

#include "base/vectors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct polygon;
struct shaded_polygon;
struct mesh;
struct metaball;
struct points;
struct lines;
struct volume;

// An array that goes with another (normals or parametric coordinates
// with the vertices, positions with the densities) must be at least as
// long, or absent (count 0) where it is optional. A shorter one stops
// the run naming the shape.
void check_shape_array(const char *shape, const char *what, std::size_t count,
                       std::size_t needed, const char *needed_what = "vertices");

// The loops of a polygon: repeats of the previous vertex dropped, a
// return to the loop's first vertex closing it and the next vertex
// beginning a hole chained after it. The parametric coordinates are
// element i of the array, or the vertex itself when the array is empty.
// Null for no vertices.
polygon *polygon_loops(const std::vector<vec3> &vertices, const std::vector<vec3> &parametric);
shaded_polygon *shaded_polygon_loops(const std::vector<vec3> &vertices,
                                     const std::vector<vec3> &normals,
                                     const std::vector<vec3> &parametric);

// A mesh of its vertices, edges (pairs of vertex numbers from 1; an odd
// last element is ignored) and faces (signed edge numbers, each face
// ended by a 0; a final 0 begins no face).
mesh *mesh_of_arrays(const std::vector<vec3> &vertices, const std::vector<int32_t> &edges,
                     const std::vector<int32_t> &faces, const std::vector<vec3> &parametric);

// The metaballs of a blob, in reverse order: one per centre, fewer when
// a radii or strengths array is given and shorter; a radius or strength
// not given is 1. Null for none.
metaball *metaball_list(const std::vector<vec3> &centres, const std::vector<float> &radii,
                        const std::vector<float> &strengths);

// Point and line lists of the vertices (held most recent first); null
// for no vertices.
points *points_of(const std::vector<vec3> &vertices);
lines *lines_of(const std::vector<vec3> &vertices);

// A volume of nx * ny * nz densities in storage order (x fastest), with
// its lattice positions when given (as many, same order). Null when a
// size is 0; a lattice too large stops the run.
volume *volume_of(const std::vector<float> &densities, int nx, int ny, int nz,
                  const std::vector<vec3> &positions, double threshold, bool closed,
                  bool smooth);
