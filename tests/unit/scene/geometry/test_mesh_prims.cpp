/*
 * Tests the linked topologies of points, vertices, edges and faces made for the quad templates and
 * for triangles, parallelograms, blocks, polygons, points and lines. count_and_check walks a
 * topology, checks that its cycles close and that no edge is used twice one way, and returns
 * counts that the tests compare with formulas or fixed numbers. A duplicate edge stands for
 * another record, so its uses are credited to that record. Quad templates depend on the global
 * resolution and are cached, so after a change of resolution the cached ones must be dropped with
 * free_topologies before a new one is asked for.
 */
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/polygons.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

class MeshPrims : public ::testing::Test {
 protected:
  // Resets the global state the templates are made from, with the resolution back at 1, so that a
  // test does not depend on which one ran before it.
  void SetUp() override {
    init_b_rep();
    reset_b_rep_builder();
    init_grid_resolution();
    reset_topologies();
    reset_polygons();
  }
};

int list_length(const point *p) {
  int k = 0;
  for (; p; p = p->next) k++;
  return k;
}

struct topology_counts {
  // edges leaves out the duplicates, which are counted apart, and border counts the edges with
  // fewer than two face uses. An edge without faces, as in a line, is therefore a border edge too.
  int points = 0, vertices = 0, edges = 0, duplicates = 0, faces = 0, border = 0;
};

// The edge a use of e stands for.
const edge *original(const edge *e) { return e->edge_kind == duplicate_edge ? e->duplicated : e; }

// The uses of the edge, counted from the faces' cycles.
int face_ref_count(const edge_face_table &uses, const edge *e) {
  // starts holds running offsets by edge id, so the uses of an edge are the gap between its entry
  // and the next one. The table needs one entry more than the last id for this.
  return uses.starts[size_t(e->id) + 1] - uses.starts[size_t(e->id)];
}

// A use with orientation set runs from the edge's first vertex to its second, otherwise the other
// way; end_point mirrors this. Both return the point, which several vertices can share.
const point *start_point(const directed_edge *d) {
  return d->orientation ? d->edge->first_vertex->point : d->edge->second_vertex->point;
}
const point *end_point(const directed_edge *d) {
  return d->orientation ? d->edge->second_vertex->point : d->edge->first_vertex->point;
}

// Counts, with the structural checks every template must pass: cycles
// close, each edge between two points is used at most once in each
// direction, duplicates hold no face refs and name a real record.
topology_counts count_and_check(const topology *t, const char *name, int n) {
  topology_counts k;
  const edge_face_table uses = faces_at_edges(t);
  k.points = list_length(t->points);
  for (vertex *v = t->vertices; v; v = v->next) k.vertices++;
  for (edge *e = t->edges; e; e = e->next) {
    if (e->edge_kind == duplicate_edge) {
      k.duplicates++;
      EXPECT_EQ(e->newest_face, nullptr) << name << " n=" << n;
      EXPECT_NE(e->duplicated, nullptr) << name << " n=" << n;
      // Skipped before the edge count, as a duplicate is the same edge in space and counting it
      // twice would spoil points - edges + faces.
      continue;
    }
    k.edges++;
    if (face_ref_count(uses, e) < 2) k.border++;
  }
  // An edge and whether a use runs from its first point to its second.
  std::set<std::pair<const edge *, bool>> used;
  for (face *f = t->faces; f; f = f->next) {
    k.faces++;
    for (cycle *c = f->cycles; c; c = c->next) {
      const directed_edge *first = c->directed_edges;
      for (const directed_edge *d = first; d; d = d->next) {
        // The last use is followed by the first, which closes the loop. Points are compared and
        // not vertices, because neighbouring faces can have vertices of their own at one point, as
        // the block has 24 vertices on 8 points.
        const directed_edge *following = d->next ? d->next : first;
        EXPECT_EQ(end_point(d), start_point(following)) << name << " n=" << n;
        const edge *e = original(d->edge);
        // The direction is taken relative to the original record by comparing points. The use's
        // own orientation flag would not do, since it refers to the duplicate, whose ends may be
        // listed the other way round.
        bool along = start_point(d) == e->first_vertex->point;
        // insert reports false when the pair is already there, which means that two faces run
        // along the edge in the same direction and so are turned opposite ways.
        EXPECT_TRUE(used.insert({e, along}).second)
            << name << " n=" << n << " edge used twice one way";
      }
    }
  }
  return k;
}

// Expected numbers for one template as functions of the resolution n. No edge count is given: it
// follows from points - edges + faces = euler. The sphere at n = 2 has 6 points and 8 faces, so 6
// + 8 - 2 = 12 edges.
struct template_case {
  quad_template t;
  int (*points)(int n);
  int (*faces)(int n);
  // Points - edges + faces: 2 for the closed sphere, 1 for a patch that can be flattened to a
  // disk, 0 for a band or a full torus.
  int euler;
  int (*border)(int n);
};

// A sweep that does not close has an extra column of points and two more open sides. The
// cylinder's 4n points and 4n border edges become 4n + 2 of each.
const template_case templates[] = {
    {quad_template::sphere, [](int n) { return 2 + 2 * n * (n - 1); },
     [](int n) { return 2 * n * n; }, 2, [](int) { return 0; }},
    {quad_template::sphere_sweep, [](int n) { return 2 + (2 * n + 1) * (n - 1); },
     [](int n) { return 2 * n * n; }, 1, [](int n) { return 2 * n; }},
    {quad_template::cylinder, [](int n) { return 4 * n; }, [](int n) { return 2 * n; }, 0,
     [](int n) { return 4 * n; }},
    {quad_template::cylinder_sweep, [](int n) { return 4 * n + 2; }, [](int n) { return 2 * n; },
     1, [](int n) { return 4 * n + 2; }},
    {quad_template::paraboloid, [](int n) { return 1 + 2 * n * n; },
     [](int n) { return 2 * n * n; }, 1, [](int n) { return 2 * n; }},
    {quad_template::paraboloid_sweep, [](int n) { return 1 + (2 * n + 1) * n; },
     [](int n) { return 2 * n * n; }, 1, [](int n) { return 4 * n; }},
    {quad_template::hyperboloid, [](int n) { return 2 * n * (n + 1); },
     [](int n) { return 2 * n * n; }, 0, [](int n) { return 4 * n; }},
    {quad_template::hyperboloid_sweep, [](int n) { return (2 * n + 1) * (n + 1); },
     [](int n) { return 2 * n * n; }, 1, [](int n) { return 6 * n; }},
    {quad_template::plane, [](int n) { return (2 * n + 1) * (2 * n + 1); },
     [](int n) { return 4 * n * n; }, 1, [](int n) { return 8 * n; }},
    {quad_template::disk, [](int n) { return 2 * n + 1; }, [](int n) { return 2 * n; }, 1,
     [](int n) { return 2 * n; }},
    {quad_template::disk_sweep, [](int n) { return 2 * n + 2; }, [](int n) { return 2 * n; }, 1,
     [](int n) { return 2 * n + 2; }},
    {quad_template::ring, [](int n) { return 4 * n; }, [](int n) { return 2 * n; }, 0,
     [](int n) { return 4 * n; }},
    {quad_template::ring_sweep, [](int n) { return 4 * n + 2; }, [](int n) { return 2 * n; }, 1,
     [](int n) { return 4 * n + 2; }},
    {quad_template::torus, [](int n) { return 4 * n * n; }, [](int n) { return 4 * n * n; }, 0,
     [](int) { return 0; }},
    {quad_template::torus_u_sweep, [](int n) { return (2 * n + 1) * 2 * n; },
     [](int n) { return 4 * n * n; }, 0, [](int n) { return 4 * n; }},
    {quad_template::torus_v_sweep, [](int n) { return 2 * n * (2 * n + 1); },
     [](int n) { return 4 * n * n; }, 0, [](int n) { return 4 * n; }},
    {quad_template::torus_uv_sweep, [](int n) { return (2 * n + 1) * (2 * n + 1); },
     [](int n) { return 4 * n * n; }, 1, [](int n) { return 8 * n; }},
};

TEST_F(MeshPrims, EveryTemplateKeepsItsInvariantsAtEveryResolution) {
  for (int n = 1; n <= 32; n++) {
    set_grid_resolution(n);
    // Without this the templates cached at the previous n would be returned and checked against
    // the formulas for the new one.
    free_topologies();
    for (const template_case &c : templates) {
      const char *name = quad_template_names[static_cast<int>(c.t)];
      const topology *t = quad_template_topology(c.t);
      topology_counts k = count_and_check(t, name, n);
      EXPECT_EQ(k.points, c.points(n)) << name << " n=" << n;
      EXPECT_EQ(k.faces, c.faces(n)) << name << " n=" << n;
      EXPECT_EQ(k.points - k.edges + k.faces, c.euler) << name << " n=" << n;
      EXPECT_EQ(k.border, c.border(n)) << name << " n=" << n;
      // The nodes that own a point or a vertex are what the topology has.
      int own_points = 0, own_vertices = 0;
      // Walks the whole node grid, both end columns and rows included. Nodes that fall on the same
      // point, as at a seam or a pole, must have a single owner among them or the sum comes out
      // too high.
      for (int r = 0; r <= quad_template_rows(c.t); r++)
        for (int col = 0; col <= quad_template_columns(c.t); col++) {
          own_points += quad_node_has_point(c.t, col, r);
          own_vertices += quad_node_has_vertex(c.t, col, r);
        }
      EXPECT_EQ(own_points, k.points) << name << " n=" << n;
      EXPECT_EQ(own_vertices, k.vertices) << name << " n=" << n;
      // Border edges are real.
      const edge_face_table uses = faces_at_edges(t);
      for (edge *e = t->edges; e; e = e->next)
        if (e->edge_kind != duplicate_edge && face_ref_count(uses, e) < 2) {
          EXPECT_EQ(e->edge_kind, real_edge) << name << " n=" << n;
        }
    }
  }
}

// Lists the kinds in the order of the edge list, so the tests that index the result also fix the
// order in which a template makes its edges.
std::vector<edge_kind> kinds(const topology *t) {
  std::vector<edge_kind> k;
  for (edge *e = t->edges; e; e = e->next) k.push_back(e->edge_kind);
  return k;
}

TEST_F(MeshPrims, SphereAtResolutionTwo) {
  set_grid_resolution(2);
  const topology *t = make_sphere_topology();
  topology_counts k = count_and_check(t, "sphere", 2);
  EXPECT_EQ(k.points, 6);
  EXPECT_EQ(k.vertices, 13);
  EXPECT_EQ(k.edges + k.duplicates, 14);
  std::vector<edge_kind> expected(4, pseudo_edge);  // the equator
  // After the 4 equator edges come two edges for each of 5 columns, 4 + 10 = 14 in all. Column 4
  // lies on column 0 and so holds duplicates.
  for (int c = 0; c <= 4; c++)
    for (int r = 0; r < 2; r++) expected.push_back(c == 4 ? duplicate_edge : pseudo_edge);
  EXPECT_EQ(kinds(t), expected);
  for (face *f = t->faces; f; f = f->next) {
    int uses = 0;
    for (directed_edge *d = f->cycles->directed_edges; d; d = d->next) uses++;
    // With two rows each face touches a pole, where one side shrinks to a point, so three sides
    // remain.
    EXPECT_EQ(uses, 3);
  }
}

TEST_F(MeshPrims, QuarterColumnsAtAnOddResolution) {
  set_grid_resolution(3);
  const topology *t = make_cylinder_sweep_topology();
  std::vector<edge_kind> k = kinds(t);
  ASSERT_EQ(k.size(), 12u + 7u);
  for (int c = 0; c <= 6; c++) {
    // Two rims of 6 edges come first, then the 7 column edges. The outer columns bound the sweep
    // and are real. The quarters of 6 columns fall at 1.5, 3 and 4.5, so column 3 is the one inner
    // column that gets a pseudo edge.
    edge_kind want = c == 0 || c == 6 ? real_edge : c == 3 ? pseudo_edge : fake_edge;
    EXPECT_EQ(k[12 + static_cast<unsigned>(c)], want) << c;
  }
}

TEST_F(MeshPrims, HyperboloidRimsAreRealAtResolutionOne) {
  const topology *t = make_hyperboloid_topology();
  std::vector<edge_kind> k = kinds(t);
  // The fixture's resolution of 1 gives two columns, so the two rims are the first four edges.
  EXPECT_EQ(k[0], real_edge);
  EXPECT_EQ(k[1], real_edge);
  EXPECT_EQ(k[2], real_edge);
  EXPECT_EQ(k[3], real_edge);
}

TEST_F(MeshPrims, CylinderSeamFacesLandOnColumnZero) {
  set_grid_resolution(2);
  const topology *t = make_cylinder_topology();
  edge *e = t->edges;
  for (int i = 0; i < 8; i++) e = e->next;  // past both rims
  EXPECT_EQ(e->edge_kind, pseudo_edge);
  // The faces on both sides of the seam must count here, although one of them reaches the seam
  // through the duplicate in the last column.
  EXPECT_EQ(face_ref_count(faces_at_edges(t), e), 2);
}

TEST_F(MeshPrims, TemplatesAreCachedUntilFreed) {
  topology *a = make_torus_topology();
  EXPECT_EQ(make_torus_topology(), a);
  topology *block = make_block_topology();
  // Drops the torus, so pointer a must not be used after this. The block does not depend on the
  // resolution and has to keep its address.
  free_topologies();
  set_grid_resolution(5);
  topology *b = make_torus_topology();
  // 4 * 5 * 5 = 100 points show that the torus was made again at the new resolution.
  EXPECT_EQ(count_and_check(b, "torus", 5).points, 100);
  EXPECT_EQ(make_block_topology(), block);
}

TEST_F(MeshPrims, FixedTopologies) {
  topology_counts tri = count_and_check(make_triangle_topology(), "triangle", 0);
  EXPECT_EQ(tri.points, 3);
  EXPECT_EQ(tri.edges, 3);
  EXPECT_EQ(tri.faces, 1);
  topology_counts par = count_and_check(make_parallelogram_topology(), "parallelogram", 0);
  EXPECT_EQ(par.points, 4);
  EXPECT_EQ(par.edges, 4);
  const topology *t = make_block_topology();
  topology_counts block = count_and_check(t, "block", 0);
  EXPECT_EQ(block.points, 8);
  // Six faces with four corners each have their own vertices. Their 24 sides pair up into 12
  // edges, each with one duplicate.
  EXPECT_EQ(block.vertices, 24);
  EXPECT_EQ(block.edges, 12);
  EXPECT_EQ(block.duplicates, 12);
  EXPECT_EQ(block.faces, 6);
  EXPECT_EQ(block.border, 0);
  const edge_face_table uses = faces_at_edges(t);
  for (edge *e = t->edges; e; e = e->next)
    if (e->edge_kind == real_edge) {
      EXPECT_EQ(face_ref_count(uses, e), 2);
    }
}

TEST_F(MeshPrims, PolygonLoopsMakeOneFaceWithACyclePerLoop) {
  polygon *p = new_polygon();
  for (int i = 0; i < 5; i++) add_polygon_vertex(p, {float(i), float(i * i), 0}, {0, 0, 1});
  for (int h = 0; h < 2; h++) {
    polygon *hole = new_polygon();
    for (int i = 0; i < 3; i++) add_polygon_vertex(hole, {float(i), 0, float(h)}, {0, 0, 1});
    // Links the hole in right after the outer loop, which stays at the head of the list.
    hole->next = p->next;
    p->next = hole;
  }
  const topology *t = make_polygon_topology(p);
  topology_counts k = count_and_check(t, "polygon", 0);
  // 5 points of the outer loop and 3 for each of two holes make 11; a closed loop has as many
  // edges as points.
  EXPECT_EQ(k.points, 11);
  EXPECT_EQ(k.edges, 11);
  EXPECT_EQ(k.faces, 1);
  int cycles = 0;
  for (cycle *c = t->faces->cycles; c; c = c->next) cycles++;
  EXPECT_EQ(cycles, 3);
  free_polygon(p);
}

TEST_F(MeshPrims, PointsAndLines) {
  // The 0 passed as n is just a label in failure messages. Zero points must give an empty topology
  // and not fail.
  topology_counts none = count_and_check(make_point_topology(0), "points", 0);
  EXPECT_EQ(none.points, 0);
  topology_counts pts = count_and_check(make_point_topology(4), "points", 0);
  EXPECT_EQ(pts.points, 4);
  EXPECT_EQ(pts.edges, 0);
  EXPECT_EQ(count_and_check(make_line_topology(1), "lines", 0).edges, 0);
  topology_counts chain = count_and_check(make_line_topology(5), "lines", 0);
  EXPECT_EQ(chain.points, 5);
  // The chain stays open, so 5 points have 4 edges and a single point has none.
  EXPECT_EQ(chain.edges, 4);
  EXPECT_EQ(chain.faces, 0);
}

}  // namespace
