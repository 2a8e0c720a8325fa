// The records that shape statements make of their arrays, and the
// rotations of the transformation built-ins on degenerate input.
#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "prims/shape_args.h"
#include "prims/trans_prims.h"
#include "height_field_arrays.h"
#include "record_list_support.h"
#include "test_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <malloc.h>
#include <vector>

namespace {
class ShapeArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    reset_polygons();
  }
};

// A loop's vertices in list order: the first vertex, then the others in
// reverse order.
std::vector<vec3> loop_vertices(const polygon *p) {
  std::vector<vec3> out;
  for (const polygon_vertex *v = p->vertices; v; v = v->next) out.push_back(v->position);
  return out;
}

bool same_loops(const polygon *a, const polygon *b) {
  for (; a && b; a = a->next, b = b->next) {
    std::vector<vec3> va = loop_vertices(a), vb = loop_vertices(b);
    if (va.size() != vb.size()) return false;
    for (std::size_t i = 0; i < va.size(); i++)
      if (va[i].x != vb[i].x || va[i].y != vb[i].y || va[i].z != vb[i].z) return false;
  }
  return !a && !b;
}

TEST_F(ShapeArgs, RepeatedAndClosingVerticesAreAddedOnce) {
  std::vector<vec3> with_repeat = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  std::vector<vec3> plain = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  polygon *a = polygon_loops(with_repeat, {});
  polygon *b = polygon_loops(plain, {});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->vertex_count, 3);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_TRUE(same_loops(a, b));
  std::vector<vec3> order = loop_vertices(a);
  expect_near(order[0], {0, 0, 0}, 0);
  expect_near(order[1], {0, 1, 0}, 0);
  free_polygon(a);
  free_polygon(b);
  EXPECT_EQ(polygon_loops({}, {}), nullptr);
}

TEST_F(ShapeArgs, ClosingTheOutlineBeginsAHole) {
  std::vector<vec3> v = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0},
                         {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1.5f, 0}};
  polygon *p = polygon_loops(v, {});
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->next, nullptr);
  EXPECT_EQ(p->vertex_count, 3);
  EXPECT_EQ(p->next->vertex_count, 4);
  EXPECT_EQ(p->next->next, nullptr);
  free_polygon(p);
}

TEST_F(ShapeArgs, MeshFacesEndAtZerosButNotAtTheLast) {
  std::vector<vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh *m = mesh_of_arrays(v, {1, 2, 2, 3, 3, 1, 2, 4, 4, 3, 9}, {1, 2, -3, 0, 4, 5, 6}, {});
  EXPECT_EQ(m->vertices.size(), 4u);
  EXPECT_EQ(m->edges.size(), 5u);
  ASSERT_EQ(m->faces.size(), 2u);
  EXPECT_EQ(m->faces[0].edge_count, 3);
  EXPECT_EQ(m->faces[1].first_edge, 3);
  EXPECT_EQ(m->faces[1].edge_count, 3);
  EXPECT_EQ(m->face_edges, (std::vector<int>{1, 2, -3, 4, 5, 6}));
  free_mesh(m);
  m = mesh_of_arrays(v, {1, 2}, {1, 0}, {});
  EXPECT_EQ(m->faces.size(), 1u);
  free_mesh(m);
}

// The bytes the heap has handed out; 0 where another allocator (a
// sanitizer's) keeps the count instead.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A height field of side x side cells of two triangles each, as a mesh
// statement's arrays give it (edges along x, then along y, then the
// diagonals): what the mesh and its B-rep hold, by the heap's count.
TEST_F(ShapeArgs, AMeshAndItsBRepHoldFewBytesATriangle) {
  const int side = 120;
  const height_field_arrays field =
      make_height_field(side, [](int i, int j) { return float((i * j) % 3); });
  const std::size_t before = heap_in_use();
  if (before == 0) GTEST_SKIP() << "the heap's counts are kept by another allocator";
  mesh *m = mesh_of_arrays(field.vertices, field.edges, field.faces, {});
  surface *s = mesh_b_rep(m, false, true);
  const double triangles = 2.0 * side * side;
  const double held = double(heap_in_use() - before) / triangles;
  ASSERT_EQ(list_length(s->topology->faces), 2 * side * side);
  // The mesh's four tables (44 bytes a triangle) and the B-rep's points,
  // vertices, edges, faces, cycles and geometry: under 420 bytes (the mesh
  // in linked records, and the edges at each point and the faces at each
  // edge each listed in records of their own, came to 520).
  EXPECT_LT(held, 420) << "bytes a triangle";
  EXPECT_GT(held, 200) << "bytes a triangle";  // the B-rep was made
  release_surface(s);
  free_mesh(m);
}

TEST_F(ShapeArgs, ShortOptionalArraysStop) {
  stop_result r = run_to_stop([] { check_shape_array("shaded_polygon", "normals", 1, 3); });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.output, "Error - the normals of a shaded_polygon are fewer than its vertices\n");
  check_shape_array("polygon", "parametric coordinates", 0, 3);
  check_shape_array("polygon", "parametric coordinates", 3, 3);
}

TEST_F(ShapeArgs, ZeroAxesLeaveTheTransformationAlone) {
  trans t = make_trans(1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  trans r = rotate_trans(t, 90, vec3{0, 0, 0});
  expect_near(r.origin, t.origin, 0);
  expect_near(r.X_axis, t.X_axis, 0);
  trans o = orient_trans(t, vec3{0, 0, 0}, vec3{1, 0, 0});
  expect_near(o.Z_axis, t.Z_axis, 0);
  o = orient_trans(t, vec3{1, 0, 0}, vec3{0, 0, 0});
  expect_near(o.Y_axis, t.Y_axis, 0);
  r = rotate_trans(t, 90, vec3{0, 0, 1});
  expect_near(r.X_axis, {0, 1, 0}, 1e-6f);
  expect_near(r.origin, {-2, 1, 3}, 1e-5f);
}
}  // namespace
