/*
 * Turns small hand-built meshes into topologies through mesh_to_topology and compares the
 * resulting lists with the numbers the mesh was given. Mesh vertices and edges are numbered from 1
 * while topology ids start at 0, so expected ids are one lower. The fixture resets the builder,
 * the mesh counts and the console first, because the checks depend on fresh ids and an empty
 * console. Bad numbers end in one of two ways: the edge is left out, or the run stops.
 */
#include "base/console.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "record_list_support.h"
#include "test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Meshes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_b_rep();
    reset_b_rep_builder();
    reset_polygons();
    reset_mesh_counts();
    reset_console();
  }
  // A mesh of n vertices on the unit circle.
  mesh *mesh_of(int n) {
    mesh *m = new_mesh();
    // Vertex i + 1 stands at (i, i * i, 0), so mesh_of(4) gives (0, 0), (1, 1), (2, 4) and (3, 9)
    // on z = 0. The tests here check how the numbers connect and not these positions.
    for (int i = 0; i < n; i++) add_mesh_vertex(m, vec3_make(i, i * i, 0), vec3_make(0, 0, 1));
    return m;
  }
};

// One step along a face's boundary. Orientation is 1 when the edge runs from its first vertex to
// its second and 0 when it runs back; the defaulted equality lets EXPECT_EQ compare whole vectors
// of steps.
struct use {
  int edge_id;
  int orientation;
  bool operator==(const use &) const = default;
};

// Follows the first cycle alone, so a hole would not show, and needs a face that has a cycle
// because f->cycles is read unchecked.
std::vector<use> face_uses(const face *f) {
  std::vector<use> uses;
  for (directed_edge *d = f->cycles->directed_edges; d; d = d->next)
    uses.push_back({d->edge->id, d->orientation});
  return uses;
}

TEST_F(Meshes, SquareBecomesATopology) {
  mesh *m = mesh_of(4);
  for (int i = 1; i <= 4; i++) add_mesh_edge(m, i, i % 4 + 1);
  add_mesh_face(m);
  for (int e : {1, 2, -3, 4}) add_mesh_face_edge(m, e);
  topology *t = mesh_to_topology(m, pseudo_edge, true);

  std::vector<point *> points = list_of(t->points);
  std::vector<vertex *> vertices = list_of(t->vertices);
  std::vector<edge *> edges = list_of(t->edges);
  ASSERT_EQ(points.size(), 4u);
  ASSERT_EQ(vertices.size(), 4u);
  ASSERT_EQ(edges.size(), 4u);
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(vertices[i]->point, points[i]);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(edges[i]->edge_kind, pseudo_edge);
    EXPECT_EQ(edges[i]->first_vertex, vertices[i]);
    EXPECT_EQ(edges[i]->second_vertex, vertices[(i + 1) % 4]);
  }
  ASSERT_EQ(list_of(t->faces).size(), 1u);
  // Face number -3 is edge 3 used from its second vertex to its first.
  EXPECT_EQ(face_uses(t->faces), (std::vector<use>{{0, 1}, {1, 1}, {2, 0}, {3, 1}}));
  EXPECT_EQ(t->has_interior_points, 0);
  EXPECT_EQ(edges[2]->newest_face, t->faces);
}

TEST_F(Meshes, CheckingDropsEdgesWithBadNumbersAndGoesOn) {
  mesh *m = mesh_of(4);
  add_mesh_edge(m, 1, 2);  // 1
  add_mesh_edge(m, 0, 2);  // 2: dropped
  // A first vertex above the count is dropped like a 0, whereas a second vertex above it stops the
  // run, as BadReferencesStopWithStatusOne expects.
  add_mesh_edge(m, 5, 2);  // 3: dropped
  add_mesh_edge(m, 3, 0);  // 4: dropped
  add_mesh_edge(m, 2, 3);  // 5
  add_mesh_face(m);
  for (int e : {1, 0, 2, -3, 4, 5}) add_mesh_face_edge(m, e);
  topology *t = mesh_to_topology(m, real_edge, true);
  std::vector<edge *> edges = list_of(t->edges);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[1]->first_vertex->id, 1);
  // The dropped numbers and 0 add nothing; 5 is still the mesh's fifth edge.
  EXPECT_EQ(face_uses(t->faces), (std::vector<use>{{0, 1}, {1, 1}}));
  EXPECT_EQ(console_text(), "");
}

TEST_F(Meshes, UncheckedMeshesGetNoEdgeForNumbersOutOfRange) {
  mesh *m = mesh_of(3);
  add_mesh_edge(m, 1, 2);
  add_mesh_edge(m, 2, 9);
  add_mesh_edge(m, -1, 3);
  add_mesh_face(m);
  // Just 1 and -1 give a step. 0 names nothing, 2 is an edge left out because its vertex 9 is past
  // the three there are, 7 is past the three edges, and INT_MIN has no positive counterpart in an
  // int.
  for (int e : {1, 0, 2, 7, INT_MIN, -1}) add_mesh_face_edge(m, e);
  topology *t = mesh_to_topology(m, fake_edge, false);
  EXPECT_EQ(list_of(t->edges).size(), 1u);
  EXPECT_EQ(face_uses(t->faces), (std::vector<use>{{0, 1}, {0, 0}}));
}

TEST_F(Meshes, BadReferencesStopWithStatusOne) {
  struct {
    const char *name;
    int edge_from, edge_to;  // the mesh's one edge
    int face_edge;
    const char *message;
  } cases[] = {
      {"second vertex above the count", 2, 5, 1, "Error - mesh references non existant vertex.\n"},
      {"edge above the count", 1, 2, 2, "Error - mesh references non existant edge.\n"},
      {"reversed edge above the count", 1, 2, -2, "Error - mesh references non existant edge.\n"},
      {"most negative edge number", 1, 2, INT_MIN, "Error - mesh references non existant edge.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    stop_result r = run_to_stop([&] {
      mesh *m = mesh_of(4);
      add_mesh_edge(m, c.edge_from, c.edge_to);
      add_mesh_face(m);
      add_mesh_face_edge(m, c.face_edge);
      mesh_to_topology(m, real_edge, true);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.message);
  }
}

TEST_F(Meshes, FacesAndEmptyMeshes) {
  topology *empty = mesh_to_topology(new_mesh(), real_edge, true);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->points, nullptr);
  EXPECT_EQ(empty->faces, nullptr);

  // Two triangles sharing edge 2: both faces are listed on it.
  mesh *m = mesh_of(4);
  add_mesh_edge(m, 1, 2);
  add_mesh_edge(m, 2, 3);
  add_mesh_edge(m, 3, 1);
  add_mesh_edge(m, 3, 4);
  add_mesh_edge(m, 4, 2);
  add_mesh_face(m);
  for (int e : {1, 2, 3}) add_mesh_face_edge(m, e);
  add_mesh_face(m);
  for (int e : {-2, 4, 5}) add_mesh_face_edge(m, e);
  topology *t = mesh_to_topology(m, real_edge, true);
  std::vector<face *> faces = list_of(t->faces);
  ASSERT_EQ(faces.size(), 2u);
  edge *shared = list_of(t->edges)[1];
  // The second triangle was added last, so it is the newest face and the earlier one has moved to
  // second_face.
  EXPECT_EQ(shared->newest_face, faces[1]);
  EXPECT_EQ(shared->second_face, faces[0]);
  const edge_face_table uses = faces_at_edges(t);
  // The uses of the edge with id 1 lie between starts[1] and starts[2], one for each triangle.
  EXPECT_EQ(uses.starts[2] - uses.starts[1], 2);
  EXPECT_EQ(face_uses(faces[1]), (std::vector<use>{{1, 0}, {3, 1}, {4, 1}}));
}

TEST_F(Meshes, IndexLookupsRefuseEveryNumberAtLimitZero) {
  vertex_index_block *vertices = new_vertex_index_block();
  edge_index_block *edges = new_edge_index_block();
  // Planted so that a result of 0 can't be mistaken for what the entry holds.
  vertices->entries[0] = 7;
  edges->entries[0] = 8;
  EXPECT_EQ(find_vertex_index(vertices, 1), 0);
  EXPECT_EQ(find_edge_index(edges, 0), 0);
  EXPECT_EQ(console_text(),
            "Error - illegal reference to mesh vertex            1\r\n"
            "Error - illegal reference to mesh edge            0\r\n");
}

}  // namespace
