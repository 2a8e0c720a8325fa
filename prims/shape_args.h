// The records that the shape statements make of their array arguments:
// polygon loops, meshes, and the length test of optional arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/vectors.h"

struct polygon;
struct shaded_polygon;
struct mesh;

// An optional array that goes with the vertices must be absent (count 0)
// or as long as they: a shorter one stops the run naming the shape.
void check_shape_array(const char *shape, const char *what, std::size_t count,
                       std::size_t vertex_count);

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
