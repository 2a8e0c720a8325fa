// Meshes to B-rep topologies.
#include "scene/geometry/meshes.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/b_rep_builder.h"

#include <cstdint>
#include <vector>

static record_list<vertex_index_block> vertex_index_block_records;
static record_list<edge_index_block> edge_index_block_records;
static int vertex_limit;
static int edge_limit;

void reset_mesh_counts() {
  vertex_index_block_records.reset();
  edge_index_block_records.reset();
  vertex_limit = 0;
  edge_limit = 0;
}

vertex_index_block *new_vertex_index_block() { return vertex_index_block_records.take(); }
edge_index_block *new_edge_index_block() { return edge_index_block_records.take(); }

// The message is used as a format and must take exactly one int. A number outside 1 to limit is
// reported and answered with 0.
template <class Block>
static int find_index(const Block *table, int n, int limit, const char *message) {
  if (n < 1 || n > limit) {
    console_printf(message, n);
    return 0;
  }
  // Number 512 is entry 511 of the first block and number 513 entry 0 of the second. The links are
  // followed unchecked, so the chain must reach as far as the limit.
  for (int i = (n - 1) / mesh_index_block_size; i > 0; i--) table = table->next;
  return table->entries[(n - 1) % mesh_index_block_size];
}

int find_vertex_index(const vertex_index_block *table, int n) {
  return find_index(table, n, vertex_limit, "Error - illegal reference to mesh vertex %12d\n");
}

int find_edge_index(const edge_index_block *table, int n) {
  return find_index(table, n, edge_limit, "Error - illegal reference to mesh edge %12d\n");
}

// Does not return, so the checks below can carry on as if the number had passed.
[[noreturn]] static void mesh_stop(const char *message) {
  console_printf("%s", message);
  tsl_exit(1);
}

// The record stored under a number from 1; none for a number the table
// does not hold.
template <class T>
static T *numbered(const std::vector<T *> &table, std::int64_t n) {
  // The size counts the empty entry 0, so a table of size 4 answers numbers 1 to 3.
  return n >= 1 && n < std::int64_t(table.size()) ? table[size_t(n)] : nullptr;
}

bool checked_mesh_edge(const mesh_edge &e, std::int64_t vertex_count) {
  // Dropping is tested before stopping. With 3 vertices, (4, 9) and (2, 0) are dropped, while (2,
  // 9) reaches the stop.
  if (e.first_vertex < 1 || e.first_vertex > vertex_count || e.second_vertex < 1) return false;
  if (e.second_vertex > vertex_count) mesh_stop("Error - mesh references non existant vertex.\n");
  return true;
}

std::int64_t checked_face_edge(std::int64_t number, std::int64_t edge_count) {
  // Negated in 64 bits, so even the lowest 32-bit number has a magnitude.
  std::int64_t magnitude = number < 0 ? -number : number;
  if (magnitude > edge_count) mesh_stop("Error - mesh references non existant edge.\n");
  return magnitude;
}

// Vertices, edges and faces are made in that order, since each stage looks up the pointers of the
// one before by mesh number.
topology *mesh_to_topology(const mesh *m, enum edge_kind kind, bool checking) {
  topology *t = begin_topology();
  // Indexed by the mesh's own numbers; entry 0 stays empty.
  std::vector<vertex *> vertices(1);
  std::vector<edge *> edges(1);
  vertices.reserve(m->vertices.size() + 1);
  edges.reserve(m->edges.size() + 1);

  for (std::size_t i = 0; i < m->vertices.size(); i++) vertices.push_back(add_vertex(add_point()));

  const std::int64_t vertex_count = std::int64_t(vertices.size()) - 1;
  for (const mesh_edge &me : m->edges) {
    edge *e = nullptr;
    if (!checking) {
      // Without checking, a number out of range reaches add_edge as a null vertex.
      e = add_edge(numbered(vertices, me.first_vertex), numbered(vertices, me.second_vertex), kind,
                   nullptr);
    } else if (checked_mesh_edge(me, vertex_count)) {
      e = add_edge(vertices[size_t(me.first_vertex)], vertices[size_t(me.second_vertex)], kind,
                   nullptr);
    }
    edges.push_back(e);  // a dropped edge keeps its number, with no edge
  }

  // Dropped edges are counted too, so a face may name one without stopping the run; the lookup
  // then gives null and adds nothing.
  const std::int64_t edge_count = std::int64_t(edges.size()) - 1;
  for (const mesh_face &mf : m->faces) {
    begin_face();
    for (int i = 0; i < mf.edge_count; i++) {
      std::int64_t number = m->face_edges[size_t(mf.first_edge + i)];
      if (checking && number == 0) continue;
      std::int64_t magnitude =
          checking ? checked_face_edge(number, edge_count) : number < 0 ? -number : number;
      // The sign is the direction: 3 uses edge 3 forward and -3 uses it from second to first
      // vertex.
      add_directed_edge(numbered(edges, magnitude), number > 0 ? 1 : 0);
    }
  }
  return t;
}
