/*
 * Builds surfaces from the primitive builders and from polygons, meshes, points and lines, then
 * checks that their geometry lists match their topology lists in length and order. For gridded
 * shapes the test fills a grid of its own and compares point by point. Full shapes come from a
 * cache and are compared by address, while swept ones are built anew and released. Cached shapes
 * depend on the grid resolution, so the cache is emptied before the resolution changes. Surfaces
 * made from input records leave those records to the test, which frees them itself.
 */
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "tessellation_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The grid g is made after the reset and given back in TearDown; it is the test's own sampling,
// apart from whatever the builders use.
class PrimBReps : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tessellation_modules();
    g = new_grid();
  }
  void TearDown() override { free_grid(g); }
  grid *g = nullptr;
};

// Counts the records of a list linked through next; a null head gives 0.
template <class T>
int length(const T *first) {
  int k = 0;
  for (; first; first = first->next) k++;
  return k;
}

// Copies the list in order, so that index i is the geometry of the point whose id is i.
std::vector<const point_geometry *> point_records(const geometry *geo) {
  std::vector<const point_geometry *> v;
  for (const point_geometry *p = geo->point_geometries; p; p = p->next) v.push_back(p);
  return v;
}

// Geometry records carry no link to their points, vertices or faces here; the lists pair up by
// position, so equal lengths are the least a surface must satisfy.
void expect_lengths_match(const surface *s, const char *name) {
  EXPECT_EQ(length(s->geometry->point_geometries), length(s->topology->points)) << name;
  EXPECT_EQ(length(s->geometry->vertex_geometries), length(s->topology->vertices)) << name;
  EXPECT_EQ(length(s->geometry->face_geometries), length(s->topology->faces)) << name;
}

// A builder, and the grid it samples with the template and row order it
// must use.
struct grid_case {
  const char *name;
  surface *(*build)();
  void (*fill)(grid *g);
  quad_template t;
  // When true, template row r is read from grid row rows - r. With 4 rows, template row 0 is grid
  // row 4. The north cap needs this because it shares the paraboloid template with the south cap
  // but has its pole at the other end of the latitudes.
  bool reversed;
};

// For the sphere, the latitudes choose the template: both poles reached gives sphere, one pole
// gives paraboloid, neither gives hyperboloid. A turn of less than 360 degrees picks the sweep
// variant, and the torus can be swept in u, in v or in both. The lambdas capture nothing, which is
// what lets them convert to the plain function pointers of grid_case.
const grid_case grid_cases[] = {
    {"sphere", [] { return sphere_b_rep(0, 360, -90, 90); },
     [](grid *g) { fill_sphere_grid(g, 0, 360, -90, 90); }, quad_template::sphere, false},
    {"sphere u sweep", [] { return sphere_b_rep(0, 180, -90, 90); },
     [](grid *g) { fill_sphere_grid(g, 0, 180, -90, 90); }, quad_template::sphere_sweep, false},
    {"south cap", [] { return sphere_b_rep(0, 360, -90, 30); },
     [](grid *g) { fill_sphere_grid(g, 0, 360, -90, 30); }, quad_template::paraboloid, false},
    {"north cap", [] { return sphere_b_rep(0, 360, -30, 90); },
     [](grid *g) { fill_sphere_grid(g, 0, 360, -30, 90); }, quad_template::paraboloid, true},
    {"north cap sweep", [] { return sphere_b_rep(20, 200, -30, 90); },
     [](grid *g) { fill_sphere_grid(g, 20, 200, -30, 90); }, quad_template::paraboloid_sweep,
     true},
    {"band", [] { return sphere_b_rep(0, 360, -30, 30); },
     [](grid *g) { fill_sphere_grid(g, 0, 360, -30, 30); }, quad_template::hyperboloid, false},
    {"cylinder", [] { return cylinder_b_rep(0, 360); },
     [](grid *g) { fill_cylinder_grid(g, 0, 360); }, quad_template::cylinder, false},
    {"cone sweep", [] { return cone_b_rep(0.5, 10, 100); },
     [](grid *g) { fill_cone_grid(g, 0.5, 10, 100); }, quad_template::cylinder_sweep, false},
    {"paraboloid", [] { return paraboloid_b_rep(0, 360); },
     [](grid *g) { fill_paraboloid_grid(g, 0, 360); }, quad_template::paraboloid, false},
    {"hyperboloid1", [] { return hyperboloid1_b_rep(0.3, 0, 360); },
     [](grid *g) { fill_hyperboloid1_grid(g, 0.3, 0, 360); }, quad_template::hyperboloid, false},
    {"hyperboloid2 sweep", [] { return hyperboloid2_b_rep(0.5, 0, 90); },
     [](grid *g) { fill_hyperboloid2_grid(g, 0.5, 0, 90); }, quad_template::paraboloid_sweep,
     false},
    {"plane", [] { return plane_b_rep(); }, [](grid *g) { fill_plane_grid(g); },
     quad_template::plane, false},
    {"disk", [] { return disk_b_rep(0, 360); }, [](grid *g) { fill_disk_grid(g, 0, 360); },
     quad_template::disk, false},
    {"ring sweep", [] { return ring_b_rep(0.5, 45, 300); },
     [](grid *g) { fill_ring_grid(g, 0.5, 45, 300); }, quad_template::ring_sweep, false},
    {"torus", [] { return torus_b_rep(0.25, 0, 360, 0, 360); },
     [](grid *g) { fill_torus_grid(g, 0.25, 0, 360, 0, 360); }, quad_template::torus, false},
    {"torus u sweep", [] { return torus_b_rep(0.25, 0, 90, 0, 360); },
     [](grid *g) { fill_torus_grid(g, 0.25, 0, 90, 0, 360); }, quad_template::torus_u_sweep,
     false},
    {"torus v sweep", [] { return torus_b_rep(0.25, 0, 360, 90, 270); },
     [](grid *g) { fill_torus_grid(g, 0.25, 0, 360, 90, 270); }, quad_template::torus_v_sweep,
     false},
    {"torus uv sweep", [] { return torus_b_rep(0.25, 0, 90, 90, 270); },
     [](grid *g) { fill_torus_grid(g, 0.25, 0, 90, 90, 270); }, quad_template::torus_uv_sweep,
     false},
};

// The geometry follows the template's order, and every node stands at
// its point's one position.
TEST_F(PrimBReps, GridSurfacesMatchTheirTemplatesAndShareOnePositionPerPoint) {
  for (int n : {1, 2, 3, 4, 7, 16}) {
    // Shapes cached at the previous n have to go first, or a builder could hand back a surface
    // sampled at the old resolution.
    free_cached_b_reps();
    set_grid_resolution(n);
    for (const grid_case &c : grid_cases) {
      surface *s = c.build();
      // Compares addresses: the surface must use the template's shared topology and not an equal
      // copy.
      ASSERT_EQ(s->topology, quad_template_topology(c.t)) << c.name << " n=" << n;
      expect_lengths_match(s, c.name);
      EXPECT_TRUE(s->geometry->face_normals_valid && s->geometry->vertex_normals_valid &&
                  s->geometry->tangents_valid);
      c.fill(g);
      std::vector<const point_geometry *> points = point_records(s->geometry);
      // The walk relies on vertices being listed row by row and, within a row, column by column. v
      // moves on just at nodes that have a vertex, so a skipped node must not advance it or the
      // later comparisons would be off by one.
      const vertex *v = s->topology->vertices;
      int rows = quad_template_rows(c.t);
      // The bounds are inclusive because a row or column count is of quads, and k quads in line
      // have k + 1 nodes.
      for (int r = 0; r <= rows; r++)
        for (int col = 0; col <= quad_template_columns(c.t); col++) {
          if (!quad_node_has_vertex(c.t, col, r)) continue;
          // Looked up through the vertex's point, since several nodes can share one; their grid
          // positions must then agree with that single record.
          const point_geometry *p = points[static_cast<unsigned>(v->point->id)];
          expect_near({p->x, p->y, p->z}, g->points[grid_node(col, c.reversed ? rows - r : r)],
                      1e-5);
          v = v->next;
        }
      release_surface(s);
    }
  }
}

TEST_F(PrimBReps, FullShapesAreSharedAndSweptOnesAreNot) {
  surface *a = sphere_b_rep(0, 360, -90, 90);
  surface *b = sphere_b_rep(0, 360, -90, 90);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->similarity, self_similar);
  EXPECT_EQ(a->closure, closure::closed);
  surface *half = sphere_b_rep(0, 180, -90, 90);
  EXPECT_NE(half, a);
  // A partial sweep has geometry of its own over a topology shared with other sweeps, hence
  // topo_similar where the full sphere is self_similar.
  EXPECT_EQ(half->similarity, topo_similar);
  EXPECT_EQ(half->topology, make_sphere_sweep_topology());
  release_surface(half);
  EXPECT_EQ(half, nullptr);
  EXPECT_EQ(cylinder_b_rep(0, 360), cylinder_b_rep(0, 360));
  EXPECT_EQ(disk_b_rep(0, 360), disk_b_rep(0, 360));
  EXPECT_EQ(plane_b_rep(), plane_b_rep());
  EXPECT_EQ(torus_b_rep(0.2, 0, 360, 0, 360)->closure, closure::closed);
}

TEST_F(PrimBReps, AChangeOfResolutionRebuildsTheSphereButKeepsTheBlock) {
  set_grid_resolution(4);
  surface *sphere = sphere_b_rep(0, 360, -90, 90);
  int points_before = length(sphere->topology->points);
  surface *block = block_b_rep();
  // Empties the cache before the resolution changes; the block, whose shape doesn't depend on the
  // grid, is expected to survive.
  free_cached_b_reps();
  set_grid_resolution(8);
  surface *again = sphere_b_rep(0, 360, -90, 90);
  // Two poles plus 7 inner rings of 16 points make 114 at resolution 8. The same sum at resolution
  // 4 is 2 + 2 * 4 * 3 = 26.
  EXPECT_EQ(length(again->topology->points), 2 + 2 * 8 * 7);
  EXPECT_NE(length(again->topology->points), points_before);
  EXPECT_EQ(block_b_rep(), block);
  reset_prim_b_reps();  // a second reset keeps the run's one grid
  EXPECT_EQ(length(sphere_b_rep(0, 360, -90, 90)->topology->points), 2 + 2 * 8 * 7);
}

TEST_F(PrimBReps, FixedShapes) {
  surface *block = block_b_rep();
  expect_lengths_match(block, "block");
  EXPECT_EQ(block->closure, closure::closed);
  std::vector<const point_geometry *> p = point_records(block->geometry);
  expect_near({p[6]->x, p[6]->y, p[6]->z}, {1, 1, 1});
  const face_geometry *f = block->geometry->face_geometries;
  // Five steps from the head reach the sixth face, the one facing +Z.
  for (int i = 0; i < 5; i++) f = f->next;
  expect_near(f->normal, {0, 0, 1});
  surface *tri = triangle_b_rep();
  expect_lengths_match(tri, "triangle");
  EXPECT_EQ(tri, triangle_b_rep());
  expect_near(tri->geometry->vertex_geometries->next->next->parametric, {0, 1, 1});
  vec3 normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  surface *shaded = shaded_triangle_b_rep(normals);
  EXPECT_EQ(shaded->similarity, topo_similar);
  // The shaded triangle borrows the plain triangle's topology but holds the caller's normals, so
  // it is released while the plain one stays shared.
  EXPECT_EQ(shaded->topology, tri->topology);
  expect_near(shaded->geometry->vertex_geometries->next->normal, {0, 1, 0});
  release_surface(shaded);
  expect_lengths_match(parallelogram_b_rep(), "parallelogram");
}

// Makes a square with corners at plus and minus size, so square(0.5) fits inside square(1) as a
// hole. Corners are added counterclockwise, but the polygon keeps its newest vertex first. The
// caller owns the result.
polygon *square(float size) {
  polygon *p = new_polygon();
  const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto &c : xy) add_polygon_vertex(p, {c[0] * size, c[1] * size, 0}, {0, 0, 1});
  return p;
}

TEST_F(PrimBReps, PolygonsShareTheFixedTopologiesOnlyWhenLoneTrianglesOrQuads) {
  polygon *quad = square(1);
  surface *s = polygon_b_rep(quad);
  EXPECT_EQ(s->topology, make_parallelogram_topology());
  EXPECT_EQ(s->similarity, topo_similar);
  expect_lengths_match(s, "quad");
  release_surface(s);
  // Chaining a second loop turns it into a hole: the surface still has one face, now with two
  // cycles, and can no longer use the parallelogram topology.
  quad->next = square(0.5f);
  surface *holed = polygon_b_rep(quad);
  EXPECT_EQ(holed->similarity, dissimilar);
  EXPECT_NE(holed->topology, make_parallelogram_topology());
  EXPECT_EQ(length(holed->topology->faces), 1);
  EXPECT_EQ(length(holed->topology->faces->cycles), 2);
  expect_lengths_match(holed, "quad with hole");
  EXPECT_TRUE(holed->geometry->vertex_normals_valid);
  EXPECT_FALSE(holed->geometry->tangents_valid);
  release_surface(holed);
  // Frees the hole as well, since it hangs on quad through next.
  free_polygon(quad);
}

TEST_F(PrimBReps, SmoothMeshBordersAreRealAndFlatMeshesAllReal) {
  // Two triangles sharing the edge 1-3.
  mesh *m = new_mesh();
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto &c : xy) add_mesh_vertex(m, {c[0], c[1], 0}, {c[0], c[1], 1});
  const int edges[5][2] = {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 1}};
  for (const auto &e : edges) add_mesh_edge(m, e[0], e[1]);
  add_mesh_face(m);
  for (int e : {1, 2, 3}) add_mesh_face_edge(m, e);
  add_mesh_face(m);
  // -3 walks edge 3 backwards, from vertex 1 to vertex 3; edges 4 and 5 then lead through vertex 4
  // back to 1.
  for (int e : {-3, 4, 5}) add_mesh_face_edge(m, e);
  // The same mesh is built twice, so mesh_b_rep has to leave it unchanged.
  for (bool smooth_mesh : {true, false}) {
    surface *s = mesh_b_rep(m, smooth_mesh, true);
    expect_lengths_match(s, "mesh");
    EXPECT_EQ(s->smoothness, smooth_mesh ? smooth : flat);
    for (const edge *e = s->topology->edges; e; e = e->next) {
      // Id 2 is the mesh's third edge, the shared one. It is the sole edge with a face on both
      // sides, so smoothing makes it a pseudo_edge; the four borders stay real.
      edge_kind want = smooth_mesh && e->id == 2 ? pseudo_edge : real_edge;
      EXPECT_EQ(e->edge_kind, want) << e->id;
    }
    EXPECT_FALSE(s->geometry->vertex_normals_valid);
    release_surface(s);
  }
  free_mesh(m);
}

TEST_F(PrimBReps, PointsAndLines) {
  points *p = new_points();
  for (int i = 0; i < 3; i++) add_point_vertex(p, i, 2 * i, 0);
  surface *s = points_b_rep(p);
  expect_lengths_match(s, "points");
  EXPECT_EQ(s->smoothness, flat);
  EXPECT_EQ(point_records(s->geometry)[0]->x, 2);  // the list's first is the last added
  release_surface(s);
  free_points(p);
  lines *l = new_lines();
  for (int i = 0; i < 4; i++) add_line_vertex(l, i, 0, 0);
  surface *ls = lines_b_rep(l);
  expect_lengths_match(ls, "lines");
  // Four vertices are joined into one open line of three edges, and not paired into two separate
  // segments.
  EXPECT_EQ(length(ls->topology->edges), 3);
  release_surface(ls);
  free_lines(l);
}

}  // namespace
