/*
 * Checks how b-rep records are handed out, counted, released and printed. Recycling is observed
 * through addresses: a test keeps a pointer, frees the record, asks for a new one of the same kind
 * and compares the two. The outcome therefore depends on the exact order and number of
 * allocations, and the fixture restarts the record store before each test. Tests that need linked
 * topology or geometry assemble it with the builder, whose add calls extend whatever was begun
 * last. Failing cases go through run_to_stop, which gives back the exit status and the output.
 */
#include "base/console.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "record_list_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

class BRep : public ::testing::Test {
 protected:
  void SetUp() override {
    // Restarts allocation and forgets the free lists, so the addresses a test compares don't
    // depend on records that earlier tests released.
    init_b_rep();
    reset_b_rep_builder();
    reset_console();
  }
};

TEST_F(BRep, FreshRecordsStartEmptyWithTheirCounts) {
  surface *s = new_surface(dissimilar, closure::closed, smooth);
  EXPECT_EQ(s->similarity, dissimilar);
  EXPECT_EQ(s->closure, closure::closed);
  EXPECT_EQ(s->smoothness, smooth);
  EXPECT_EQ(s->reference_count, 1);
  EXPECT_EQ(s->topology, nullptr);
  EXPECT_EQ(s->geometry, nullptr);
  EXPECT_EQ(s->next, nullptr);
  vertex_geometry *vg = new_vertex_geometry();
  EXPECT_EQ(vg->normal_agrees, 1);
  topology *t = new_topology();
  EXPECT_EQ(t->next_point_id, 0);
  EXPECT_EQ(t->has_interior_points, 0);
  EXPECT_EQ(t->points, nullptr);
}

TEST_F(BRep, SelfSimilarSurfaceIsNeverReleased) {
  surface *s = new_surface(self_similar, closure::open, flat);
  surface *holder = s;
  EXPECT_EQ(add_surface_reference(s), s);
  EXPECT_EQ(s->reference_count, 1);  // never counted
  // With a count of 1, a counted release would null holder on the first pass; five passes show
  // that the similarity alone keeps the record alive.
  for (int i = 0; i < 5; i++) release_surface(holder);
  EXPECT_EQ(holder, s);
  EXPECT_EQ(s->reference_count, 1);
  EXPECT_EQ(s->similarity, self_similar);
  // The record was not handed back: a new surface is another record.
  EXPECT_NE(new_surface(dissimilar, closure::open, flat), s);
}

TEST_F(BRep, CountOfThreeSurvivesTwoReleases) {
  surface *s = new_surface(dissimilar, closure::open, flat);
  s->topology = new_topology();
  s->geometry = new_geometry();
  // new_surface starts the count at 1, so these two references make it 3. The releases below then
  // take it to 2, to 1 and finally to 0.
  add_surface_reference(s);
  add_surface_reference(s);
  surface *holder = s;
  release_surface(holder);
  release_surface(holder);
  EXPECT_EQ(holder, s);
  EXPECT_EQ(s->reference_count, 1);
  // Reaching zero gives the record back and nulls the reference passed in. That is why holder is
  // passed and s keeps the old address for the comparison below.
  release_surface(holder);
  EXPECT_EQ(holder, nullptr);
  // The surface, its topology and geometry went back to their free lists.
  EXPECT_EQ(new_surface(dissimilar, closure::open, flat), s);
}

TEST_F(BRep, TopoSimilarReleaseKeepsTheSharedTopology) {
  topology *shared = begin_topology();
  vertex *a = add_vertex(add_point());
  vertex *b = add_vertex(add_point());
  edge *e = add_edge(a, b, real_edge, nullptr);
  begin_face();
  add_directed_edge(e, 1);

  // A topo_similar surface borrows its topology and owns its geometry, so its release must leave
  // the shared records linked and in use.
  surface *s = new_surface(topo_similar, closure::open, flat);
  s->topology = shared;
  s->geometry = begin_geometry();
  add_point_geometry(0, 0, 0);
  add_point_geometry(1, 0, 0);
  release_surface(s);
  EXPECT_EQ(s, nullptr);

  // Nothing of the topology was handed out again.
  EXPECT_NE(new_point(), shared->points);
  // Freed records are handed out before unused ones, so receiving e here would mean that the
  // release had given the edge back.
  EXPECT_NE(new_edge(), e);
  EXPECT_EQ(shared->points->next, shared->points_tail);
  EXPECT_EQ(shared->edges, e);
  EXPECT_EQ(e->newest_face, shared->faces);
  EXPECT_EQ(shared->faces->cycles->directed_edges->edge, e);
}

TEST_F(BRep, BadSimilarityAtReleaseIsACaseNotHandled) {
  stop_result r = run_to_stop([] {
    surface *s = new_surface(dissimilar, closure::open, flat);
    s->similarity = static_cast<enum similarity>(7);
    release_surface(s);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
}

TEST_F(BRep, ElementsComeFromBlocksOf512AndFreedOnesFirst) {
  std::vector<point *> points;
  for (int i = 0; i < 513; i++) points.push_back(new_point());
  for (int i = 1; i < 512; i++) ASSERT_EQ(points[size_t(i)], points[0] + i);
  EXPECT_NE(points[512], points[0] + 512);  // the 513th opens a second block
  // A leftover value that must be gone when the record is handed out again.
  points[7]->id = 42;
  topology *t = new_topology();
  t->points = points[7];
  // Ends the list at this record, so that free_topology gives back one point and not a longer run.
  points[7]->next = nullptr;
  free_topology(t);
  EXPECT_EQ(t, nullptr);
  point *again = new_point();
  EXPECT_EQ(again, points[7]);
  EXPECT_EQ(again->id, 0);  // handed out fresh
  // The single freed point has been used up, so allocation goes on in the second block:
  // points[512] took its index 0 and this one gets index 1.
  EXPECT_EQ(new_point(), points[512] + 1);
}

TEST_F(BRep, RunStartForgetsTheFreeLists) {
  point *first = new_point();
  topology *t = new_topology();
  t->points = new_point();
  free_topology(t);  // the second point is on the free list
  // Here first holds index 0 of the block and index 1 lies on the free list. If the list survived,
  // the next point would be first + 1 and not first.
  init_b_rep();
  // Handed out from the first block again, not from the forgotten list.
  EXPECT_EQ(new_point(), first);
  EXPECT_EQ(new_point(), first + 1);
}

TEST_F(BRep, FreeingEmptyReferencesDoesNothing) {
  topology *t = nullptr;
  geometry *g = nullptr;
  // Both functions take the pointer by reference and must accept null, leaving it null.
  free_topology(t);
  free_geometry(g);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(g, nullptr);
}

TEST_F(BRep, FreeTopologyReturnsEveryOwnedRecord) {
  topology *t = begin_topology();
  vertex *v[3];
  for (vertex *&each : v) each = add_vertex(add_point());
  edge *e[3];
  for (int i = 0; i < 3; i++) e[i] = add_edge(v[i], v[(i + 1) % 3], real_edge, nullptr);
  begin_face();
  for (edge *each : e) add_directed_edge(each, 1);
  // Opens a second cycle and puts no edge in it, so the face has two cycles but three directed
  // edges, all in the first.
  begin_hole();

  // The records have to be collected before the release, because t is nulled and its lists can't
  // be walked afterwards.
  std::set<point *> points = list_records(t->points);
  std::set<vertex *> vertices = list_records(t->vertices);
  std::set<edge *> edges = list_records(t->edges);
  face *f = t->faces;
  std::set<cycle *> cycles = list_records(f->cycles);
  std::set<directed_edge *> directed = list_records(f->cycles->directed_edges);
  ASSERT_EQ(cycles.size(), 2u);

  // Keeps the address that free_topology is about to clear from t.
  topology *freed = t;
  free_topology(t);
  EXPECT_EQ(t, nullptr);
  // Takes exactly as many records as were freed. Comparing sets leaves the order of reuse open,
  // while a record that was not returned would be replaced by an unknown address and break the
  // equality.
  EXPECT_EQ(take_records(new_point, 3), points);
  EXPECT_EQ(take_records(new_vertex, 3), vertices);
  EXPECT_EQ(take_records(new_edge, 3), edges);
  EXPECT_EQ(take_records(new_cycle, 2), cycles);
  EXPECT_EQ(take_records(new_directed_edge, 3), directed);
  EXPECT_EQ(new_face(), f);
  EXPECT_EQ(new_topology(), freed);
}

TEST_F(BRep, FreeGeometryReturnsItsThreeLists) {
  geometry *g = begin_geometry();
  add_point_geometry(1, 2, 3);
  add_point_geometry(4, 5, 6);
  add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
  add_face_geometry(0, 0, 1);
  std::set<point_geometry *> pgs = list_records(g->point_geometries);
  vertex_geometry *vg = g->vertex_geometries;
  face_geometry *fg = g->face_geometries;
  geometry *freed = g;
  free_geometry(g);
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(take_records(new_point_geometry, 2), pgs);
  // The record comes back at the address saved in vg, so the next check reads the field as
  // allocation left it.
  EXPECT_EQ(new_vertex_geometry(), vg);
  EXPECT_EQ(vg->normal_agrees, 1);
  EXPECT_EQ(new_face_geometry(), fg);
  EXPECT_EQ(new_geometry(), freed);
}

TEST_F(BRep, PrintersCountTheLists) {
  print_topology(nullptr);
  EXPECT_EQ(console_text(), "nil topology\r\n");
  reset_console();
  print_geometry(nullptr);
  print_surface(nullptr);
  EXPECT_EQ(console_text(), "nil geometry\r\nnil surface\r\n");

  reset_console();
  surface *s = new_surface(dissimilar, closure::open, flat);
  s->topology = begin_topology();
  vertex *a = add_vertex(add_point());
  // A second vertex on the first point: this is why the printout below has 3 vertices on 2 points.
  add_vertex(a->point);
  add_vertex(add_point());
  s->geometry = begin_geometry();
  add_point_geometry(0, 0, 0);
  add_face_geometry(0, 0, 1);
  print_surface(s);
  EXPECT_EQ(console_text(),
            "number of points =            2\r\n"
            "number of vertices =            3\r\n"
            "number of edges =            0\r\n"
            "number of faces =            0\r\n"
            "number of point geometries =            1\r\n"
            "number of vertex geometries =            0\r\n"
            "number of face geometries =            1\r\n");
}

TEST_F(BRep, EnumerationPrintersPrintTheNames) {
  struct {
    void (*print)(int);
    int value;
    const char *name;
  } cases[] = {
      {print_edge_kind, 0, "real_edge"},
      {print_edge_kind, 1, "pseudo_edge"},
      {print_edge_kind, 2, "fake_edge"},
      {print_edge_kind, 3, "duplicate_edge"},
      {print_similarity, 0, "self_similar"},
      {print_similarity, 1, "topo_similar"},
      {print_similarity, 2, "dissimilar"},
      {print_perimeter_kind, 0, "perimeter"},
      {print_perimeter_kind, 1, "non_perimeter"},
      {print_closure, 0, "open"},
      {print_closure, 1, "closed"},
      {print_smoothness, 0, "flat"},
      {print_smoothness, 1, "smooth"},
  };
  for (const auto &c : cases) {
    // The names are printed without a line end, so without a reset they would run together with
    // the previous case.
    reset_console();
    c.print(c.value);
    EXPECT_EQ(console_text(), c.name);
  }
  for (void (*print)(int) :
       {print_edge_kind, print_similarity, print_perimeter_kind, print_closure, print_smoothness}) {
    // 4 lies past the end of all five enumerations; the longest, the edge kinds, stops at 3.
    stop_result r = run_to_stop([print] { print(4); });
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.output.find("Case value not handled"), std::string::npos);
  }
}

}  // namespace
