/*
 * Checks the values derived from a finished surface: face normals, vertex normals, tangents, the
 * frame that normalizes an extent, and the size of blob surfaces. Surfaces come from polygons,
 * meshes, point sets and built-in primitives. For normals and tangents the sequence is to build
 * the surface, bind its geometry to its topology, and then compute. Face normals come before
 * vertex normals, because the latter are averaged from them.
 */
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/isomeshes.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry/xform_b_rep.h"
#include "tessellation_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class BRepNormals : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    reset_tessellation_modules();
    reset_volumes();
    reset_isomeshes();
    reset_xform_b_rep();
  }
  // Ties points, vertices and faces to their geometry records, so that a normal can be reached
  // from an element, as in a->geometry->normal below.
  static void bind(surface *s) {
    bind_point_geometries(s, s->geometry);
    bind_vertex_geometries(s, s->geometry);
    bind_face_geometries(s, s->geometry);
  }
};

// The vertices are given the normal +z whatever the winding, so a face normal of -z can't have
// been copied from them. The caller frees the polygon.
polygon *loop(const float (*xy)[2], int count) {
  polygon *p = new_polygon();
  // Pushed at the head: given last to first, the list runs first to last.
  for (int i = count - 1; i >= 0; i--) add_polygon_vertex(p, {xy[i][0], xy[i][1], 0}, {0, 0, 1});
  return p;
}

TEST_F(BRepNormals, FaceNormalsFollowTheWinding) {
  const float ccw[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-0.5f, 0.5f}};
  polygon *p = loop(ccw, 5);
  surface *s = polygon_b_rep(p);
  bind(s);
  // Overwrites the stored normal, so that the check passes only if compute_face_normals really
  // writes it.
  s->geometry->face_geometries->normal = {9, 9, 9};
  compute_face_normals(s);
  expect_near(s->geometry->face_geometries->normal, {0, 0, 1});
  release_surface(s);
  free_polygon(p);
  // The unit square walked the other way round, which must turn the normal to -z.
  const float cw[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  p = loop(cw, 4);
  s = polygon_b_rep(p);
  bind(s);
  compute_face_normals(s);
  expect_near(s->geometry->face_geometries->normal, {0, 0, -1});
  release_surface(s);
  free_polygon(p);
}

TEST_F(BRepNormals, ACubeCornerAveragesItsThreeFaces) {
  surface *block = block_b_rep();
  bind(block);
  compute_face_normals(block);
  compute_vertex_normals(block);
  // The three faces at a corner have perpendicular unit normals. Their sum here is (-1, 1, 1), of
  // length sqrt(3), so each component becomes 1 / sqrt(3), about 0.577, with its sign.
  float third = 1 / std::sqrt(3.0f);
  // Vertex 2 of face 0 stands on the corner (-1, 1, 1).
  const vertex_geometry *v = block->geometry->vertex_geometries->next->next;
  expect_near(v->normal, {-third, third, third});
  EXPECT_EQ(v->normal_agrees, 1);
  // Every vertex on one point gets one normal.
  for (const vertex *a = block->topology->vertices; a; a = a->next)
    for (const vertex *b = a->next; b; b = b->next)
      if (a->point == b->point) {
        expect_near(a->geometry->normal, b->geometry->normal);
      }
}

TEST_F(BRepNormals, FoldedFacesDisagree) {
  // Two triangles folded back onto each other along the edge 2-3.
  mesh *m = new_mesh();
  add_mesh_vertex(m, {0, 0, 0}, {0, 0, 1});
  add_mesh_vertex(m, {1, 0, 0}, {1, 0, 1});
  add_mesh_vertex(m, {0, 1, 0}, {0, 1, 1});
  add_mesh_vertex(m, {0.2f, 0.2f, 0}, {1, 1, 1});
  // Vertices and edges are numbered from 1 in the order they are added.
  const int edges[5][2] = {{1, 2}, {2, 3}, {3, 1}, {2, 4}, {4, 3}};
  for (const auto &e : edges) add_mesh_edge(m, e[0], e[1]);
  add_mesh_face(m);
  for (int e : {1, 2, 3}) add_mesh_face_edge(m, e);
  add_mesh_face(m);
  // The minus sign uses edge 2 backwards, from vertex 3 to 2. The loop 2, 4, 3 runs clockwise, so
  // its normal is -z against the first triangle's +z.
  for (int e : {4, 5, -2}) add_mesh_face_edge(m, e);
  surface *s = mesh_b_rep(m, true, true);
  bind(s);
  compute_face_normals(s);
  compute_vertex_normals(s);
  const vertex_geometry *second = s->geometry->vertex_geometries->next;
  // Vertex 2 belongs to both triangles, whose normals are opposed; vertex 1 belongs to the first
  // alone and so still agrees.
  EXPECT_EQ(second->normal_agrees, 0);
  EXPECT_EQ(s->geometry->vertex_geometries->normal_agrees, 1);
  compute_vertex_tangents(s);
  // Disagreeing normals must not keep the tangents from being completed.
  EXPECT_TRUE(s->geometry->tangents_valid);
  release_surface(s);
  free_mesh(m);
}

TEST_F(BRepNormals, TangentsOfAPlaneFollowItsParameters) {
  surface *plane = plane_b_rep();
  bind(plane);
  compute_vertex_tangents(plane);
  for (const vertex_geometry *v = plane->geometry->vertex_geometries; v; v = v->next) {
    // Just the direction is fixed, u along +x and v along +y; the length is left open.
    EXPECT_GT(v->u_tangent.x, 0);
    EXPECT_NEAR(v->u_tangent.y, 0, 1e-6);
    EXPECT_GT(v->v_tangent.y, 0);
  }
}

TEST_F(BRepNormals, NormalizeToExtentFlattensAPlaneOfPoints) {
  points *p = new_points();
  add_point_vertex(p, 0, 0, 2);
  add_point_vertex(p, 4, 2, 2);
  surface *s = points_b_rep(p);
  trans frame;
  normalize_to_extent(s, frame);
  // The points have no depth in z, so the half size of 0 is replaced by a tiny one that can still
  // be divided by.
  EXPECT_FLOAT_EQ(frame.Z_axis.z, 1e-6f);
  expect_near(frame.origin, {2, 1, 2});
  for (const point_geometry *g = s->geometry->point_geometries; g; g = g->next) {
    EXPECT_EQ(g->z, 0);
    // The x values 0 and 4 have centre 2 and half size 2, which gives -1 and 1.
    EXPECT_NEAR(std::fabs(g->x), 1, 1e-6);
  }
  release_surface(s);
  free_points(p);
}

TEST_F(BRepNormals, BlobSurfacesLieInTheUnitBox) {
  set_grid_resolution(4);
  metaball *ball = new_metaball(0, 0, 0, 2, 1);
  surface *list = blob_b_rep(ball, 0.25, {2, 2, 2});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(list->similarity, dissimilar);
  int count = 0;
  for (const point_geometry *g = list->geometry->point_geometries; g; g = g->next, count++) {
    EXPECT_LE(std::fabs(g->x), 1 + 1e-5);
    EXPECT_LE(std::fabs(g->y), 1 + 1e-5);
    EXPECT_LE(std::fabs(g->z), 1 + 1e-5);
  }
  // Without this an empty surface would pass, since the loop above would have checked nothing.
  EXPECT_GT(count, 0);
  release_surface(list);
  // Two balls: a chain of two, the last ball's first.
  ball->next = new_metaball(1, 0, 0, 2, 1);
  list = blob_b_rep(ball, 0.25, {2.5f, 2, 2});
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  // Saved before any release, because the link to the second surface is read from the first.
  surface *second = list->next;
  release_surface(second);
  release_surface(list);
  free_metaballs(ball);
}

}  // namespace
