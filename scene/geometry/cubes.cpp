// Marching-cubes tables.
#include "scene/geometry/cubes.h"

#include "scene/geometry/linked_lists.h"

const int cube_corner_offsets[cube_corner_count + 1][3] = {
    {0, 0, 0},                                   // unused
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},  // z = 0
    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},  // z = 1
};

const cube_edge cube_edges[cube_edge_count + 1] = {
    {{0, 0}, {0, 0}},  // unused
    {{1, 2}, {3, 5}}, {{2, 3}, {2, 5}}, {{3, 4}, {4, 5}}, {{4, 1}, {1, 5}},
    {{5, 6}, {6, 3}}, {{6, 7}, {6, 2}}, {{7, 8}, {6, 4}}, {{8, 5}, {6, 1}},
    {{1, 5}, {1, 3}}, {{2, 6}, {3, 2}}, {{3, 7}, {2, 4}}, {{4, 8}, {4, 1}},
};

const cube_face cube_faces[cube_face_count + 1] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}},    // unused
    {{4, 9, 8, 12}, {1, 4, 5, 8}},   // x = 0
    {{2, 11, 6, 10}, {2, 3, 6, 7}},  // x = 1
    {{1, 10, 5, 9}, {1, 2, 5, 6}},   // y = 0
    {{3, 12, 7, 11}, {3, 4, 7, 8}},  // y = 1
    {{1, 4, 3, 2}, {1, 2, 3, 4}},    // z = 0
    {{5, 6, 7, 8}, {5, 6, 7, 8}},    // z = 1
};

voxel_polygon *cube_case_table[cube_case_count];

// The table's records live for the run and are never freed one by one.
static record_pool<voxel_polygon, 256> polygon_records;
static record_pool<voxel_vertex, 256> vertex_records;
static bool cases_built;

void reset_cubes() {
  polygon_records.reset();
  vertex_records.reset();
  for (voxel_polygon *&entry : cube_case_table) entry = nullptr;
  cases_built = false;
}

int cube_case_index(const unsigned char flags[cube_corner_count]) {
  int index = 0;
  for (int i = 0; i < cube_corner_count; i++)
    if (flags[i]) index |= 1 << i;
  return index;
}

static voxel_polygon *new_voxel_polygon() { return polygon_records.take(); }

static void add_voxel_vertex(voxel_polygon *polygon, int edge) {
  voxel_vertex *v = vertex_records.take();
  v->edge = edge;
  append_to_list(polygon->first, polygon->last, v);
}

// The first crossed edge after edge c in the cycle of face f.
static int next_crossed_edge(int f, int c, const bool crossed[cube_edge_count + 1]) {
  const int *cycle = cube_faces[f].edges;
  int place = 0;
  while (cycle[place] != c) place++;
  for (int step = 1; step < 4; step++) {
    int e = cycle[(place + step) % 4];
    if (crossed[e]) return e;
  }
  return c;  // not reached: a face has an even number of crossed edges
}

voxel_polygon *cube_case_polygons(const unsigned char flags[cube_corner_count]) {
  bool crossed[cube_edge_count + 1] = {};
  bool visited[cube_edge_count + 1] = {};
  int first_crossed = 0;
  for (int e = cube_edge_count; e >= 1; e--) {
    crossed[e] = flags[cube_edges[e].corners[0] - 1] != flags[cube_edges[e].corners[1] - 1];
    if (crossed[e]) first_crossed = e;
  }
  if (!first_crossed) return nullptr;

  voxel_polygon *result = new_voxel_polygon();
  int c = first_crossed;
  add_voxel_vertex(result, c);
  visited[c] = true;
  for (;;) {
    // Walk across the face on which the edge's inside corner lies ahead.
    const cube_edge &edge = cube_edges[c];
    int f = flags[edge.corners[0] - 1] ? edge.faces[0] : edge.faces[1];
    int next = next_crossed_edge(f, c, crossed);
    if (!visited[next]) {
      add_voxel_vertex(result, next);
      visited[next] = true;
      c = next;
      continue;
    }
    // The polygon is closed; start the next one at the lowest edge left.
    c = 0;
    for (int e = 1; e <= cube_edge_count && !c; e++)
      if (crossed[e] && !visited[e]) c = e;
    if (!c) return result;
    voxel_polygon *polygon = new_voxel_polygon();
    polygon->next = result;
    result = polygon;
    add_voxel_vertex(polygon, c);
    visited[c] = true;
  }
}

void make_cube_cases() {
  if (cases_built) return;
  // Corner 8 varies slowest, corner 1 fastest.
  unsigned char flags[cube_corner_count];
  for (int index = 0; index < cube_case_count; index++) {
    for (int i = 0; i < cube_corner_count; i++) flags[i] = (index >> i) & 1;
    cube_case_table[cube_case_index(flags)] = cube_case_polygons(flags);
  }
  cases_built = true;
}
