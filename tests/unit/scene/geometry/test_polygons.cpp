/*
 * Checks how polygon, point, line and mesh records are filled and what freeing them gives back.
 * Polygon, point and line vertices are pushed on the head of a linked list beside a count, while
 * mesh tables grow at the end and number their entries from 1. Freed records are expected back
 * from the next calls that make new ones, so the tests note addresses before a free and compare
 * them afterwards. That works because the fixture resets the records before a test begins.
 */
#include "scene/geometry/polygons.h"
#include "record_list_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

class Polygons : public ::testing::Test {
 protected:
  void SetUp() override { reset_polygons(); }
};

// Three distinct corners that also serve as normals and parametric values where a test needs no
// particular ones.
const vec3 A = vec3_make(0, 0, 0), B = vec3_make(1, 0, 0), C = vec3_make(0, 1, 0);

TEST_F(Polygons, PolygonVerticesAreKeptNewestFirst) {
  polygon *p = new_polygon();
  EXPECT_EQ(p->vertex_count, 0);
  EXPECT_EQ(p->vertices, nullptr);
  add_polygon_vertex(p, A, vec3_make(0.1, 0, 1));
  add_polygon_vertex(p, B, vec3_make(0.2, 0, 1));
  add_polygon_vertex(p, C, vec3_make(0.3, 0, 1));
  EXPECT_EQ(p->vertex_count, 3);
  std::vector<vec3> order;
  for (polygon_vertex *v = p->vertices; v; v = v->next) order.push_back(v->position);
  ASSERT_EQ(order.size(), 3u);
  expect_near(order[0], C);
  expect_near(order[1], B);
  expect_near(order[2], A);
  expect_near(p->vertices->parametric, vec3_make(0.3, 0, 1));
}

TEST_F(Polygons, ShadedPolygonVertexHoldsItsNormal) {
  shaded_polygon *p = new_shaded_polygon();
  shaded_polygon_vertex *first = add_shaded_polygon_vertex(p, A, vec3_make(0, 0, 1), B);
  // The arguments are position, normal and parametric value, so C is expected back as the
  // parametric value below. The call returns the new record, which is now the head of the list.
  shaded_polygon_vertex *second = add_shaded_polygon_vertex(p, B, vec3_make(0, 1, 0), C);
  EXPECT_EQ(p->vertices, second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(p->vertex_count, 2);
  expect_near(second->normal, vec3_make(0, 1, 0));
  expect_near(second->parametric, C);
}

TEST_F(Polygons, PointsAndLinesKeepNewestFirst) {
  points *p = new_points();
  add_point_vertex(p, 1, 2, 3);
  add_point_vertex(p, 4, 5, 6);
  EXPECT_EQ(p->count, 2);
  EXPECT_EQ(p->vertices->x, 4.0f);
  EXPECT_EQ(p->vertices->next->z, 3.0f);
  lines *l = new_lines();
  add_line_vertex(l, 7, 8, 9);
  add_line_vertex(l, 1, 1, 1);
  add_line_vertex(l, 2, 2, 2);
  EXPECT_EQ(l->count, 3);
  EXPECT_EQ(l->vertices->y, 2.0f);
  EXPECT_EQ(l->vertices->next->next->x, 7.0f);

  // Each list is freed from its head, so its last record is reused first.
  point_vertex *pv = p->vertices->next;
  // Two steps from the head of three is the first vertex added, (7, 8, 9), which is the tail.
  line_vertex *lv = l->vertices->next->next;
  // The free calls take their pointers by reference and null them, so copies are needed to compare
  // addresses later.
  points *pr = p;
  lines *lr = l;
  free_points(p);
  free_lines(l);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(l, nullptr);
  points *p2 = new_points();
  lines *l2 = new_lines();
  EXPECT_EQ(p2, pr);
  EXPECT_EQ(l2, lr);
  EXPECT_EQ(p2->count, 0);
  EXPECT_EQ(p2->vertices, nullptr);
  add_point_vertex(p2, 0, 0, 0);
  add_line_vertex(l2, 0, 0, 0);
  EXPECT_EQ(p2->vertices, pv);
  EXPECT_EQ(l2->vertices, lv);
}

TEST_F(Polygons, MeshNumbersFromOneInOrder) {
  mesh *m = new_mesh();
  EXPECT_EQ(add_mesh_vertex(m, A, A), 1);
  EXPECT_EQ(add_mesh_vertex(m, B, A), 2);
  EXPECT_EQ(add_mesh_vertex(m, C, B), 3);
  EXPECT_EQ(add_mesh_edge(m, 1, 2), 1);
  EXPECT_EQ(add_mesh_edge(m, 2, 3), 2);
  add_mesh_face(m);
  add_mesh_face_edge(m, 1);
  add_mesh_face_edge(m, -2);
  add_mesh_face(m);
  add_mesh_face_edge(m, 2);
  ASSERT_EQ(m->vertices.size(), 3u);
  ASSERT_EQ(m->edges.size(), 2u);
  ASSERT_EQ(m->faces.size(), 2u);
  expect_near(m->vertices[0].position, A);
  expect_near(m->vertices[2].position, C);
  expect_near(m->vertices[2].parametric, B);
  EXPECT_EQ(m->edges[0].second_vertex, 2);
  EXPECT_EQ(m->edges[1].first_vertex, 2);
  // Faces share one flat table, face_edges, and first_edge is an index into it from 0. Face 0
  // takes entries 0 and 1 (edges 1 and -2); face 1 starts at index 2 with one entry, edge 2.
  EXPECT_EQ(m->faces[0].first_edge, 0);
  EXPECT_EQ(m->faces[0].edge_count, 2);
  EXPECT_EQ(m->faces[1].first_edge, 2);
  EXPECT_EQ(m->faces[1].edge_count, 1);
  EXPECT_EQ(m->face_edges, (std::vector<int>{1, -2, 2}));
  free_mesh(m);
}

TEST_F(Polygons, AnEmptyFaceTakesNoEdgeNumbers) {
  mesh *m = new_mesh();
  add_mesh_face(m);
  add_mesh_face(m);
  // Goes to the latest face. Both faces start at index 0, since the first added nothing to the
  // table, and edge 4 is stored although the mesh has no edges: numbers aren't looked up at this
  // stage.
  add_mesh_face_edge(m, 4);
  ASSERT_EQ(m->faces.size(), 2u);
  EXPECT_EQ(m->faces[0].edge_count, 0);
  EXPECT_EQ(m->faces[1].first_edge, 0);
  EXPECT_EQ(m->faces[1].edge_count, 1);
  free_mesh(m);
}

TEST_F(Polygons, FaceEdgeWithoutAFaceOpensOne) {
  mesh *m = new_mesh();
  add_mesh_face_edge(m, 3);
  ASSERT_EQ(m->faces.size(), 1u);
  EXPECT_EQ(m->faces[0].edge_count, 1);
  EXPECT_EQ(m->face_edges, (std::vector<int>{3}));
  free_mesh(m);
}

TEST_F(Polygons, FreeingAPolygonReturnsEveryLoop) {
  polygon *outline = new_polygon();
  polygon *hole1 = new_polygon();
  polygon *hole2 = new_polygon();
  // Holes hang on the outline through next, so one free_polygon call has to walk the three loops
  // and the vertex list of each.
  outline->next = hole1;
  hole1->next = hole2;
  for (polygon *loop : {outline, hole1, hole2})
    for (vec3 v : {A, B, C}) add_polygon_vertex(loop, v, v);
  std::set<polygon_vertex *> vertices;
  for (polygon *loop : {outline, hole1, hole2}) vertices.merge(list_records(loop->vertices));
  std::set<polygon *> loops = {outline, hole1, hole2};
  polygon *reference = outline;
  free_polygon(reference);
  EXPECT_EQ(reference, nullptr);
  // Sets are compared because the order in which freed loops come back is not part of the check.
  EXPECT_EQ(take_records(new_polygon, 3), loops);
  // The nine vertices come back before any new one.
  polygon *p = new_polygon();
  std::set<polygon_vertex *> again;
  for (int i = 0; i < 9; i++) {
    add_polygon_vertex(p, A, A);
    // The vertex just added is the head of the list, so this collects the nine new addresses one
    // at a time.
    again.insert(p->vertices);
  }
  EXPECT_EQ(again, vertices);
}

TEST_F(Polygons, FreeingAShadedPolygonReturnsItsHoles) {
  shaded_polygon *outline = new_shaded_polygon();
  shaded_polygon *hole = new_shaded_polygon();
  outline->next = hole;
  // The vertex is on the hole alone, so getting it back below shows that the holes' vertex lists
  // are freed too.
  shaded_polygon_vertex *v = add_shaded_polygon_vertex(hole, A, A, A);
  std::set<shaded_polygon *> loops = {outline, hole};
  free_shaded_polygon(outline);
  EXPECT_EQ(outline, nullptr);
  EXPECT_EQ(take_records(new_shaded_polygon, 2), loops);
  EXPECT_EQ(add_shaded_polygon_vertex(new_shaded_polygon(), B, B, B), v);
}

TEST_F(Polygons, FreeingAMeshEmptiesItsTablesForReuse) {
  mesh *m = new_mesh();
  // The sizes match what is added below: 3 vertices, 2 edges, 2 faces and 3 face entries.
  // Reserving gives the capacity check at the end something to find if the room were kept.
  reserve_mesh(m, 3, 2, 2, 3);
  for (vec3 v : {A, B, C}) add_mesh_vertex(m, v, v);
  add_mesh_edge(m, 1, 2);
  add_mesh_edge(m, 2, 3);
  add_mesh_face(m);
  add_mesh_face_edge(m, 1);
  add_mesh_face(m);
  add_mesh_face_edge(m, 2);
  add_mesh_face_edge(m, -1);
  mesh *record = m;
  free_mesh(m);
  EXPECT_EQ(m, nullptr);
  free_mesh(m);  // an empty reference: nothing

  mesh *again = new_mesh();
  EXPECT_EQ(again, record);
  // Nothing of the freed mesh is left, nor any room held for it.
  EXPECT_TRUE(again->vertices.empty());
  EXPECT_TRUE(again->edges.empty());
  EXPECT_TRUE(again->faces.empty());
  EXPECT_TRUE(again->face_edges.empty());
  // Clearing a vector keeps its capacity, so a sum of 0 demands that the storage itself was given
  // up in the four tables.
  EXPECT_EQ(again->vertices.capacity() + again->edges.capacity() + again->faces.capacity() +
                again->face_edges.capacity(),
            0u);
  EXPECT_EQ(add_mesh_vertex(again, A, A), 1);
  free_mesh(again);
}

}  // namespace
