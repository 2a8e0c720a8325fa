/*
 * Checks the builder that assembles topologies and geometries step by step. The builder remembers
 * what was begun last: points, vertices, edges and faces go to the current topology, directed
 * edges to the current cycle of the current face, and geometry records to the current geometry, so
 * the order of calls decides where a record lands. Adjacency is read in two ways, from the
 * newest-edge and newest-face fields kept in the records and from tables computed out of the
 * finished topology. The helpers point_edges and edge_faces cut one element's run out of such a
 * table by its id.
 */
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "record_list_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class BRepBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    init_b_rep();
    reset_b_rep_builder();
    // Makes t the builder's current topology, which the add calls extend without naming it. A test
    // that begins another one must store it in t again, or its checks would read the old lists.
    t = begin_topology();
  }
  // n vertices, each on a point of its own.
  std::vector<vertex *> vertices(int n) {
    std::vector<vertex *> v;
    for (int i = 0; i < n; i++) v.push_back(add_vertex(add_point()));
    return v;
  }
  topology *t = nullptr;
};

// The edges at the point as edges_at_points lists them for its topology.
std::vector<const edge *> point_edges(const topology *t, const point *p) {
  // starts has one entry more than there are points, so id + 1 is a valid index for the last point
  // too. The run goes from starts[id] up to, but not including, starts[id + 1], and p must belong
  // to t because its id is the index.
  const point_edge_table table = edges_at_points(t);
  return {table.edges.begin() + table.starts[size_t(p->id)],
          table.edges.begin() + table.starts[size_t(p->id) + 1]};
}

// The faces that use the edge as faces_at_edges lists them for its
// topology; the edge's own two newest agree with the list's first two.
std::vector<const face *> edge_faces(const topology *t, const edge *e) {
  const edge_face_table table = faces_at_edges(t);
  std::vector<const face *> faces(table.faces.begin() + table.starts[size_t(e->id)],
                                  table.faces.begin() + table.starts[size_t(e->id) + 1]);
  // The fields in the edge are checked on each call, so a test that asks for the faces also
  // verifies newest_face and second_face, with null standing for a missing use.
  EXPECT_EQ(e->newest_face, faces.size() > 0 ? faces[0] : nullptr);
  EXPECT_EQ(e->second_face, faces.size() > 1 ? faces[1] : nullptr);
  return faces;
}

TEST_F(BRepBuilder, ElementsTakeTheirIdsInOrder) {
  point *p0 = add_point();
  point *p1 = add_point();
  vertex *v0 = add_vertex(p0);
  // A second vertex on p0: vertex ids run on their own counter, so v2 gets id 2 although its point
  // has id 1.
  vertex *v1 = add_vertex(p0);
  vertex *v2 = add_vertex(p1);
  EXPECT_EQ(p0->id, 0);
  EXPECT_EQ(p1->id, 1);
  EXPECT_EQ(v1->id, 1);
  EXPECT_EQ(v2->point, p1);
  EXPECT_EQ(t->points, p0);
  EXPECT_EQ(t->points_tail, p1);
  EXPECT_EQ(t->vertices, v0);
  EXPECT_EQ(t->vertices_tail, v2);
  EXPECT_EQ(t->next_vertex_id, 3);
  edge *e = add_edge(v0, v2, fake_edge, nullptr);
  EXPECT_EQ(e->id, 0);
  EXPECT_EQ(e->first_vertex, v0);
  EXPECT_EQ(e->second_vertex, v2);
  EXPECT_EQ(e->edge_kind, fake_edge);
  face *f0 = begin_face();
  face *f1 = begin_face();
  EXPECT_EQ(f0->id, 0);
  EXPECT_EQ(f1->id, 1);
  EXPECT_EQ(t->faces, f0);
  EXPECT_EQ(t->faces_tail, f1);
  // begin_face also opens the first cycle, so directed edges can be added right away without a
  // separate call.
  EXPECT_EQ(f1->cycles->face, f1);
  EXPECT_EQ(f1->cycles->next, nullptr);
}

TEST_F(BRepBuilder, DegenerateEdgesAddNothing) {
  std::vector<vertex *> v = vertices(2);
  // Another vertex on the same point. Edges to it must be refused as well, which shows that the
  // ends are compared by point and not by vertex.
  vertex *on_first_point = add_vertex(v[0]->point);
  // A vertex without a point is accepted; it is the edge on it that is refused.
  vertex *nowhere = add_vertex(nullptr);
  struct {
    vertex *a, *b;
  } cases[] = {{v[0], v[0]},           {v[0], nullptr}, {nullptr, v[1]}, {v[0], on_first_point},
               {on_first_point, v[0]}, {nowhere, v[1]}, {v[1], nowhere}};
  for (const auto &c : cases) EXPECT_EQ(add_edge(c.a, c.b, real_edge, nullptr), nullptr);
  EXPECT_EQ(t->edges, nullptr);
  // A refused edge uses up no id, so the ids of the edges that follow have no gaps.
  EXPECT_EQ(t->next_edge_id, 0);
  EXPECT_EQ(v[0]->point->newest_edge, nullptr);
  EXPECT_TRUE(point_edges(t, v[0]->point).empty());
  EXPECT_EQ(v[0]->point->has_real_edge, 0);
}

TEST_F(BRepBuilder, CollapsedSideLeavesTheFaceOneDirectedEdgeShort) {
  // A triangle at a pole: two of its corners stand on the pole point.
  std::vector<vertex *> v = vertices(2);
  vertex *pole_again = add_vertex(v[0]->point);
  edge *a = add_edge(v[0], v[1], pseudo_edge, nullptr);
  edge *b = add_edge(v[1], pole_again, pseudo_edge, nullptr);
  // pole_again and v[0] are different vertices on one point, so this side has no length and
  // add_edge returns null.
  edge *collapsed = add_edge(pole_again, v[0], pseudo_edge, nullptr);
  EXPECT_EQ(collapsed, nullptr);
  face *f = begin_face();
  add_directed_edge(a, 1);
  add_directed_edge(b, 1);
  // A null edge is passed over, so the result of add_edge can be handed on unchecked. The triangle
  // ends up with 2 directed edges, not 3.
  add_directed_edge(collapsed, 1);
  EXPECT_EQ(list_length(f->cycles->directed_edges), 2);
}

TEST_F(BRepBuilder, EdgesMarkTheirPointsByKind) {
  std::vector<vertex *> v = vertices(8);
  add_edge(v[0], v[1], real_edge, nullptr);
  add_edge(v[2], v[3], pseudo_edge, nullptr);
  add_edge(v[4], v[5], fake_edge, nullptr);
  edge *original = add_edge(v[6], v[7], real_edge, nullptr);
  // The duplicate joins points 4 and 5, which otherwise have just a fake edge, while its original
  // is elsewhere. Both flags staying 0 there shows that neither kind marks a point.
  add_edge(v[4], v[5], duplicate_edge, original);
  struct {
    int index;
    int real, pseudo;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0, 0}, {5, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(v[size_t(c.index)]->point->has_real_edge, c.real);
    EXPECT_EQ(v[size_t(c.index)]->point->has_pseudo_edge, c.pseudo);
  }
}

TEST_F(BRepBuilder, PointsListTheirEdgesNewestFirst) {
  std::vector<vertex *> v = vertices(3);
  edge *a = add_edge(v[0], v[1], real_edge, nullptr);
  edge *b = add_edge(v[2], v[0], real_edge, nullptr);
  edge *c = add_edge(v[1], v[2], pseudo_edge, nullptr);
  using edges = std::vector<const edge *>;
  // Point 0 ends a and then b, so b comes first. It is the first vertex of a but the second of b:
  // an edge is listed at both of its ends, whichever way it runs.
  EXPECT_EQ(point_edges(t, v[0]->point), (edges{b, a}));
  EXPECT_EQ(point_edges(t, v[1]->point), (edges{c, a}));
  EXPECT_EQ(point_edges(t, v[2]->point), (edges{c, b}));
  EXPECT_EQ(v[0]->point->newest_edge, b);
  EXPECT_EQ(v[1]->point->newest_edge, c);
  EXPECT_EQ(v[2]->point->newest_edge, c);
}

// A point with no edge has an empty run; the runs follow the points' ids.
TEST_F(BRepBuilder, PointEdgeTableRunsFollowThePointIds) {
  std::vector<vertex *> v = vertices(4);
  edge *a = add_edge(v[0], v[2], real_edge, nullptr);
  const point_edge_table table = edges_at_points(t);
  // The edge joins points 0 and 2 of four. Point 0 has the run 0 to 1, point 1 the empty run 1 to
  // 1, point 2 the run 1 to 2 and point 3 the empty run 2 to 2.
  EXPECT_EQ(table.starts, (std::vector<int>{0, 1, 1, 2, 2}));
  EXPECT_EQ(table.edges, (std::vector<const edge *>{a, a}));
  EXPECT_EQ(v[1]->point->newest_edge, nullptr);
}

TEST_F(BRepBuilder, DuplicateEdgeSendsAdjacencyToTheOriginal) {
  // A seam: two vertices on each of two points, so the closing edge of the
  // grid runs between other vertices of the same points.
  std::vector<vertex *> v = vertices(2);
  vertex *seam0 = add_vertex(v[0]->point);
  vertex *seam1 = add_vertex(v[1]->point);
  edge *original = add_edge(v[0], v[1], real_edge, nullptr);
  face *f0 = begin_face();
  add_directed_edge(original, 1);
  // Duplicates come interleaved with the faces.
  edge *dup = add_edge(seam0, seam1, duplicate_edge, original);
  // The seam vertices stand on two different points, so this edge is not degenerate and must be
  // made.
  ASSERT_NE(dup, nullptr);
  face *f1 = begin_face();
  // The use goes through the duplicate, but the face has to be recorded at the original.
  add_directed_edge(dup, 0);

  EXPECT_EQ(dup->duplicated, original);
  EXPECT_EQ(dup->newest_face, nullptr);
  EXPECT_EQ(dup->second_face, nullptr);
  EXPECT_TRUE(edge_faces(t, dup).empty());
  EXPECT_EQ(edge_faces(t, original), (std::vector<const face *>{f1, f0}));
  // The duplicate enters the point's list under its original's name, so the original appears
  // twice: once for itself and once for dup.
  EXPECT_EQ(point_edges(t, v[0]->point), (std::vector<const edge *>{original, original}));
  EXPECT_EQ(v[1]->point->newest_edge, original);
  // Walking the cycle gives the duplicate's own vertices.
  directed_edge *d = f1->cycles->directed_edges;
  EXPECT_EQ(d->edge, dup);
  EXPECT_EQ(d->orientation, 0);
  EXPECT_EQ(d->next, nullptr);  // the face's one use of an edge
  EXPECT_EQ(d->edge->first_vertex, seam0);
  // The duplicate is still an element of the topology's own edge list; just the adjacency is
  // redirected.
  EXPECT_EQ(t->edges_tail, dup);
}

TEST_F(BRepBuilder, InteriorPointsAreMarkedAtTheFirstFace) {
  struct {
    const char *name;
    edge_kind centre_kind;
    int expected;
  } cases[] = {{"real", real_edge, 0}, {"pseudo", pseudo_edge, 0}, {"fake only", fake_edge, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The mark is made once per topology, so each case needs a new one, and vertices() below adds
    // to it.
    t = begin_topology();
    std::vector<vertex *> v = vertices(4);  // a triangle and its centre
    for (int i = 0; i < 3; i++) add_edge(v[size_t(i)], v[size_t((i + 1) % 3)], real_edge, nullptr);
    // The three spokes are the centre's sole edges, so their kind decides the result: real or
    // pseudo spokes flag the point, while fake ones leave it without a flag and therefore
    // interior.
    for (int i = 0; i < 3; i++) add_edge(v[3], v[size_t(i)], c.centre_kind, nullptr);
    EXPECT_EQ(t->has_interior_points, 0);
    // The first face triggers the check, so the edges that are to count have to be added before
    // it.
    begin_face();
    EXPECT_EQ(t->has_interior_points, c.expected);
  }
}

TEST_F(BRepBuilder, InteriorPointsAreNotMarkedAgainAtLaterFaces) {
  std::vector<vertex *> v = vertices(3);
  add_edge(v[0], v[1], real_edge, nullptr);
  begin_face();
  EXPECT_EQ(t->has_interior_points, 1);  // v[2] has no edge yet
  // Now all three points have a real edge, but the next begin_face leaves the old mark in place.
  add_edge(v[1], v[2], real_edge, nullptr);
  begin_face();
  EXPECT_EQ(t->has_interior_points, 1);
  // An explicit call looks at the points again and can also clear the mark, here from 1 to 0.
  mark_interior_points();
  EXPECT_EQ(t->has_interior_points, 0);
}

TEST_F(BRepBuilder, FaceWithAHoleHasTwoCycles) {
  std::vector<vertex *> v = vertices(6);
  edge *e[6];
  for (int i = 0; i < 3; i++)
    e[i] = add_edge(v[size_t(i)], v[size_t((i + 1) % 3)], real_edge, nullptr);
  // The inner triangle uses vertices 3, 4 and 5; for i = 2 the second index is 3 + 3 % 3 = 3,
  // which closes the loop.
  for (int i = 0; i < 3; i++)
    e[3 + i] = add_edge(v[size_t(3 + i)], v[size_t(3 + (i + 1) % 3)], real_edge, nullptr);
  face *f = begin_face();
  for (int i = 0; i < 3; i++) add_directed_edge(e[i], 1);
  cycle *outer = f->cycles;
  directed_edge *outer_first = outer->directed_edges;
  // From here on add_directed_edge fills the new cycle, so the outer one must be complete before
  // this call.
  cycle *hole = begin_hole();
  for (int i = 3; i < 6; i++) add_directed_edge(e[i], 1);

  EXPECT_EQ(list_length(f->cycles), 2);
  EXPECT_EQ(outer->next, hole);
  EXPECT_EQ(hole->face, f);
  EXPECT_EQ(outer->directed_edges, outer_first);
  EXPECT_EQ(list_length(outer->directed_edges), 3);
  std::vector<edge *> hole_edges;
  for (directed_edge *d = hole->directed_edges; d; d = d->next) hole_edges.push_back(d->edge);
  // The outer cycle's last directed edge does not run on into the hole.
  EXPECT_EQ(outer_first->next->next->next, nullptr);
  EXPECT_EQ(hole_edges, (std::vector<edge *>{e[3], e[4], e[5]}));
  for (edge *each : e) EXPECT_EQ(edge_faces(t, each), (std::vector<const face *>{f}));
}

// An edge that three faces use, one of them twice: every use is listed,
// newest first, and the edge knows the newest two.
TEST_F(BRepBuilder, EveryUseOfAnEdgeIsListedNewestFirst) {
  std::vector<vertex *> v = vertices(2);
  edge *shared = add_edge(v[0], v[1], real_edge, nullptr);
  face *f0 = begin_face();
  add_directed_edge(shared, 1);
  face *f1 = begin_face();
  add_directed_edge(shared, 0);
  add_directed_edge(shared, 1);
  face *f2 = begin_face();
  add_directed_edge(shared, 0);
  // The uses came in the order f0, f1, f1, f2. Reversed, they give this list, with f1 twice
  // because uses are listed and not distinct faces.
  EXPECT_EQ(edge_faces(t, shared), (std::vector<const face *>{f2, f1, f1, f0}));
  EXPECT_EQ(shared->newest_face, f2);
  EXPECT_EQ(shared->second_face, f1);
}

TEST_F(BRepBuilder, GeometryListsKeepTheirOrderAndValues) {
  geometry *g = begin_geometry();
  add_point_geometry(1, 2, 3);
  point_geometry *last = add_point_geometry(4, 5, 6);
  // The twelve numbers are four triples: normal, parametric position, u tangent and v tangent.
  vertex_geometry *vg = add_vertex_geometry(0, 0, 1, 0.25, 0.5, 1, 1, 0, 0, 0, 1, 0);
  face_geometry *fg = add_face_geometry(0, 1, 0);
  EXPECT_EQ(g->point_geometries->x, 1.0f);
  EXPECT_EQ(g->point_geometries->next, last);
  EXPECT_EQ(g->point_geometries_tail, last);
  EXPECT_EQ(last->z, 6.0f);
  expect_near(vg->normal, vec3_make(0, 0, 1));
  expect_near(vg->parametric, vec3_make(0.25, 0.5, 1));
  expect_near(vg->u_tangent, vec3_make(1, 0, 0));
  expect_near(vg->v_tangent, vec3_make(0, 1, 0));
  EXPECT_EQ(vg->normal_agrees, 1);
  expect_near(fg->normal, vec3_make(0, 1, 0));
  EXPECT_EQ(g->face_geometries_tail, fg);
}

TEST_F(BRepBuilder, CopiesAreFreshRecordsAppendedInOrder) {
  geometry *source = begin_geometry();
  add_point_geometry(1, 2, 3);
  add_point_geometry(4, 5, 6);
  // New records start with normal_agrees at 1, so a 0 in the copy can only have come from the
  // source.
  add_vertex_geometry(0, 0, 1, 0.25, 0.5, 1, 1, 0, 0, 0, 1, 0)->normal_agrees = 0;
  add_face_geometry(0, 1, 0);
  geometry *destination = begin_geometry();
  // A point that is there beforehand shows that copying appends: x reads 9, 1, 4 and not 1, 4.
  add_point_geometry(9, 9, 9);
  copy_point_geometries(source, destination);
  copy_vertex_geometries(source, destination);
  copy_face_geometries(source, destination);

  std::vector<float> xs;
  for (point_geometry *pg = destination->point_geometries; pg; pg = pg->next) {
    xs.push_back(pg->x);
    EXPECT_NE(pg, source->point_geometries);
  }
  EXPECT_EQ(xs, (std::vector<float>{9, 1, 4}));
  // The tail must move to the last copy, (4, 5, 6), or later additions would be linked in the
  // wrong place.
  EXPECT_EQ(destination->point_geometries_tail->y, 5.0f);
  vertex_geometry *vg = destination->vertex_geometries;
  ASSERT_NE(vg, nullptr);
  EXPECT_NE(vg, source->vertex_geometries);
  EXPECT_EQ(vg->normal_agrees, 0);
  expect_near(vg->parametric, vec3_make(0.25, 0.5, 1));
  EXPECT_EQ(vg->next, nullptr);
  EXPECT_EQ(destination->vertex_geometries_tail, vg);
  expect_near(destination->face_geometries->normal, vec3_make(0, 1, 0));
  // The source is untouched.
  EXPECT_EQ(list_length(source->point_geometries), 2);
}

TEST_F(BRepBuilder, BeginSurfaceMakesItsOwnTopologyAndGeometry) {
  surface *s = begin_surface(dissimilar, closure::closed, flat);
  EXPECT_EQ(s->reference_count, 1);
  EXPECT_EQ(s->closure, closure::closed);
  ASSERT_NE(s->topology, nullptr);
  ASSERT_NE(s->geometry, nullptr);
  // begin_surface has made its own topology and geometry current, so this point gets id 0 there
  // and t stays as it was.
  add_point();
  add_point_geometry(0, 0, 0);
  EXPECT_EQ(s->topology->next_point_id, 1);
  EXPECT_NE(s->geometry->point_geometries, nullptr);
  EXPECT_NE(s->topology, t);
}

}  // namespace
