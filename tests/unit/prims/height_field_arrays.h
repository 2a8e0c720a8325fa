// The arrays of a mesh statement for a height field of side x side cells
// of two triangles each, as the program benchmark builds them: vertices
// row by row, edges along x, then along y, then the diagonals, and two
// faces a cell, each ended by a 0.
#pragma once

#include "base/vectors.h"

#include <cstdint>
#include <vector>

struct height_field_arrays {
  std::vector<vec3> vertices;
  std::vector<int32_t> edges, faces;
};

// height(i, j) gives the z of vertex (i, j).
template <class heights>
height_field_arrays make_height_field(int side, heights height) {
  const int row = side + 1, along_x = side * row;
  height_field_arrays a;
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) a.vertices.push_back(vec3{float(i), float(j), height(i, j)});
  auto add_edge = [&](int from, int to) { a.edges.insert(a.edges.end(), {from, to}); };
  for (int j = 0; j <= side; j++)
    for (int i = 0; i < side; i++) add_edge(j * row + i + 1, j * row + i + 2);
  for (int j = 0; j < side; j++)
    for (int i = 0; i <= side; i++) add_edge(j * row + i + 1, (j + 1) * row + i + 1);
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) add_edge(j * row + i + 1, (j + 1) * row + i + 2);
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      const int p = j * side + i + 1, q = along_x + j * row + i + 2;
      const int r = 2 * along_x + j * side + i + 1, s = (j + 1) * side + i + 1;
      a.faces.insert(a.faces.end(), {p, q, -r, 0, r, -s, -(q - 1), 0});
    }
  return a;
}
