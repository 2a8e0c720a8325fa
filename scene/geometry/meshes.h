// Meshes to B-rep topologies.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/polygons.h"

#include <cstdint>

// Blocks of 512 table entries, chained, for numbered lookups.
constexpr int mesh_index_block_size = 512;
struct vertex_index_block {
  int entries[mesh_index_block_size];
  vertex_index_block *next;
};
struct edge_index_block {
  int entries[mesh_index_block_size];
  edge_index_block *next;
};

// Run start: the index-block free lists emptied, both limits 0.
void reset_mesh_counts();

vertex_index_block *new_vertex_index_block();  // kept without a caller: nothing calls it yet
edge_index_block *new_edge_index_block();  // kept without a caller: nothing calls it yet
// Entry n (from 1) of a chain of blocks; 0, after an error message, for
// n below 1 or above the module's limit.
// Kept without a caller: nothing calls it yet.
int find_vertex_index(const vertex_index_block *table, int n);
// Kept without a caller: nothing calls it yet.
int find_edge_index(const edge_index_block *table, int n);

// The checks of a mesh's numbers that every conversion with checking
// makes. Whether the edge is kept: its first vertex number from 1 to the
// vertex count and its second from 1; one whose second number is above
// the count (its first in range) stops the run with status 1.
bool checked_mesh_edge(const mesh_edge &e, std::int64_t vertex_count);
// The magnitude of a face's signed edge number other than 0; one above
// the edge count stops the run with status 1.
std::int64_t checked_face_edge(std::int64_t number, std::int64_t edge_count);

// A new topology with a point and a vertex per mesh vertex, an edge of
// the given kind per mesh edge and a face per mesh face, through the
// B-rep builder. With checking, an edge whose first vertex number is out
// of range or whose second is below 1 adds no edge, and a face edge
// number 0 adds nothing; an edge whose second vertex number is above the
// vertex count, or a face edge number whose magnitude is above the edge
// count, stops the run with status 1. A face edge number whose edge was
// not made adds nothing.
topology *mesh_to_topology(const mesh *m, enum edge_kind kind, bool checking);
