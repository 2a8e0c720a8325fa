#include "base/console.h"
#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/traced_meshes.h"
#include "scene/geometry/triangles.h"
#include "scene/geometry/xform_b_rep.h"
#include "prims/shape_args.h"
#include "height_field_arrays.h"
#include "tessellation_support.h"
#include "test_support.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <vector>

namespace {

class TracedMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    reset_tessellation_modules();
    init_triangles();
    reset_traced_meshes();
    reset_console();
  }
};

// A mesh of the given vertices (parametric coordinates of their own),
// edges and faces (each ended by a 0), as a mesh statement gives them.
mesh *mesh_of(const std::vector<vec3> &points, const std::vector<int32_t> &edges,
              const std::vector<int32_t> &faces) {
  std::vector<vec3> parametric;
  for (std::size_t i = 0; i < points.size(); i++)
    parametric.push_back(vec3_make(0.1 * double(i), 1.0 / (1 + double(i)), 1));
  return mesh_of_arrays(points, edges, faces, parametric);
}

// The benchmark's height field, its heights varied.
mesh *height_field(int side) {
  const height_field_arrays field = make_height_field(
      side, [](int i, int j) { return float(0.4 * std::sin(0.7 * i) * std::cos(1.3 * j)); });
  return mesh_of(field.vertices, field.edges, field.faces);
}

bool same_bits(vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const trans &a, const trans &b) {
  return same_bits(a.origin, b.origin) && same_bits(a.X_axis, b.X_axis) &&
         same_bits(a.Y_axis, b.Y_axis) && same_bits(a.Z_axis, b.Z_axis);
}

// The traced records of the mesh against its B-rep as the tracer would
// prepare it: the same triangles in the same order, on the same vertices
// and faces, with bit for bit the same frames, normals and tangents.
void expect_traced_as_b_rep(const mesh *m, bool smooth) {
  surface *s = mesh_b_rep(m, smooth, true);
  bind_point_geometries(s, s->geometry);
  bind_vertex_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  compute_face_normals(s);
  compute_vertex_normals(s);
  compute_vertex_tangents(s);
  triangle *expected = triangulate_surface(s);
  triangle *got = nullptr;
  traced_mesh *t = make_traced_mesh(m, got);
  int n = 0;
  const triangle *a = expected, *b = got;
  for (; a && b; a = a->next, b = b->next, n++) {
    SCOPED_TRACE(::testing::Message() << "triangle " << n);
    EXPECT_TRUE(same_bits(a->inverse, b->inverse));
    EXPECT_EQ(a->face->id, b->face->id);
    EXPECT_EQ(b->face, &t->faces[std::size_t(b->face->id)].face);
    EXPECT_TRUE(same_bits(a->face->geometry->normal, traced_face_normal(b->face)));
    for (int i = 0; i < 3; i++) {
      const vertex *va = a->vertices[i], *vb = b->vertices[i];
      ASSERT_EQ(va->id, vb->id);
      EXPECT_EQ(vb->point, &t->points[std::size_t(vb->id)]);
      EXPECT_TRUE(same_bits(va->geometry->normal, vb->geometry->normal));
      EXPECT_EQ(va->geometry->normal_agrees, vb->geometry->normal_agrees);
      EXPECT_TRUE(same_bits(va->geometry->parametric, vb->geometry->parametric));
      EXPECT_TRUE(same_bits(va->geometry->u_tangent, vb->geometry->u_tangent));
      EXPECT_TRUE(same_bits(va->geometry->v_tangent, vb->geometry->v_tangent));
    }
  }
  EXPECT_EQ(a, nullptr) << "the traced mesh has fewer triangles";
  EXPECT_EQ(b, nullptr) << "the traced mesh has more triangles";
  EXPECT_GT(n, 0);
  free_triangles(expected);
  free_triangles(got);
  free_traced_mesh(t);
  EXPECT_EQ(t, nullptr);
  release_surface(s);
}

TEST_F(TracedMeshes, GiveTheBRepsTrianglesNormalsAndTangents) {
  // A square, a concave pentagon, a quad concave at its second corner, a
  // triangle given through reversed edges, faces whose edges collapsed,
  // dropped edges ((0, 2), (3, 3)) and a face that names one, and
  // duplicate edges between two vertices.
  const std::vector<vec3> points = {
      {0, 0, 0}, {2, 0, 0.1f}, {2, 2, 0}, {0, 2, 0.3f},  // 1-4
      {3, 0, 0}, {5, 0, 0.2f}, {5, 2, 0}, {4, 1, 0}, {3, 2, 0.5f},  // 5-9
      {6, 0, 0}, {8, 1, 0}, {9, 0, 1}, {7, 3, 0},  // 10-13
  };
  const std::vector<int32_t> edges = {
      1, 2, 2, 3, 3, 4, 4, 1,                    // 1-4: the square
      5, 6, 6, 7, 7, 8, 8, 9, 9, 5,              // 5-9: the pentagon
      10, 11, 11, 12, 12, 13, 13, 10, 10, 12,    // 10-14: the quad and a diagonal
      0, 2, 3, 3, 1, 3, 1, 3,                    // 15-18: two dropped, two alike
  };
  const std::vector<int32_t> faces = {
      1, 2, 3, 4, 0,          // the square
      5, 6, 7, 8, 9, 0,       // the pentagon
      10, 11, 12, 13, 0,      // the quad
      -14, 10, 11, 0,         // a triangle with a reversed edge
      1, 15, 2, -17, 0,       // a dropped edge left out: a triangle
      16, 1, 0,               // two edges: no triangle
      0,                      // an empty face
      17, 3, 4, 0,            // through one of the two alike edges
      18, -17, 0,
  };
  mesh *odd = mesh_of(points, edges, faces);
  mesh *field = height_field(6);
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smooth" : "flat");
    expect_traced_as_b_rep(odd, smooth);
    expect_traced_as_b_rep(field, smooth);
  }
  free_mesh(odd);
  free_mesh(field);
}

TEST_F(TracedMeshes, BadNumbersStopAsTheBRepsDo) {
  struct {
    const char *name;
    std::vector<int32_t> edges, faces;
    const char *message;
  } cases[] = {
      {"second vertex above the count", {1, 2, 2, 5}, {1, 0}, "Error - mesh references non existant vertex.\n"},
      {"edge above the count", {1, 2}, {1, 2, 0}, "Error - mesh references non existant edge.\n"},
      {"reversed edge above the count", {1, 2}, {-2, 0}, "Error - mesh references non existant edge.\n"},
      {"most negative edge number", {1, 2}, {INT_MIN, 0}, "Error - mesh references non existant edge.\n"},
  };
  const std::vector<vec3> four = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    stop_result r = run_to_stop([&] {
      triangle *triangles = nullptr;
      make_traced_mesh(mesh_of(four, c.edges, c.faces), triangles);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.message);
  }
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What a traced mesh and its triangles hold beyond the mesh, by the
// heap's count, for the benchmark's height field.
TEST_F(TracedMeshes, HoldFewBytesATriangle) {
  const int side = 120;
  mesh *m = height_field(side);
  const std::size_t before = heap_in_use();
  if (before == 0) GTEST_SKIP() << "the heap's counts are kept by another allocator";
  triangle *triangles = nullptr;
  traced_mesh *t = make_traced_mesh(m, triangles);
  const double count = 2.0 * side * side;
  const double held = double(heap_in_use() - before) / count;
  // Points and vertices with their geometry, faces with their normals
  // beside them (about 127 bytes a triangle) and the triangles (88):
  // under 220 bytes (the B-rep with its
  // edges, directed edges and cycles, and the same triangles, came to 400).
  EXPECT_LT(held, 220) << "bytes a triangle";
  EXPECT_GT(held, 150) << "bytes a triangle";  // the records were made
  free_triangles(triangles);
  free_traced_mesh(t);
  free_mesh(m);
}

}  // namespace
