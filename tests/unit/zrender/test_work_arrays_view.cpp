/*
 * Checks the work arrays that hold a surface's points, vertices, edges and faces while it is
 * transformed and drawn. The fixture builds a small surface, binds its geometry and loads the
 * arrays; the tests then mark facing and silhouettes, transform or project the records, and read
 * them back. The arrays are shared state that these steps change in place, so order matters:
 * facing comes before silhouettes, transforming before projecting, and a reload brings back the
 * original values. The last test checks that access beyond the loaded records stops the program.
 */
#include "display/picture_geometry.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/project_points.h"
#include "test_support.h"
#include "view_support.h"

#include <gtest/gtest.h>

namespace {

// Two triangles folded along the shared edge a-b: the first faces -y, the
// second +y. The edges that only one face uses are border edges.
class WorkArrayViews : public ::testing::Test {
 protected:
  void SetUp() override {
    set_view(orthographic, 10, 100, 100);
    init_b_rep();
    reset_b_rep_builder();
    reset_xform_b_rep();
    reset_unit_extents();
    t = begin_topology();
    // Each vertex gets a point of its own, so v[i] and the i-th position below belong together.
    for (vertex *&x : v) x = add_vertex(add_point());
    shared = add_edge(v[0], v[1], real_edge, nullptr);
    edge *b1 = add_edge(v[1], v[2], real_edge, nullptr), *c1 = add_edge(v[2], v[0], real_edge, nullptr);
    edge *b2 = add_edge(v[1], v[3], real_edge, nullptr), *c2 = add_edge(v[3], v[0], real_edge, nullptr);
    border = b1;
    begin_face();
    for (edge *x : {shared, b1, c1}) add_directed_edge(x, 1);
    begin_face();
    add_directed_edge(shared, 0);
    for (edge *x : {b2, c2}) add_directed_edge(x, 1);
    g = begin_geometry();
    // In the order in which the points were added: a, b, then the far corners of the first and
    // second face.
    const vec3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (vec3 p : positions) {
      add_point_geometry(p.x, p.y, p.z);
      add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
    }
    // The normals are given, not computed: all four points lie in the plane y = 0, and only these
    // normals tell the faces apart. They follow the order of the begin_face calls.
    add_face_geometry(0, -1, 0);
    add_face_geometry(0, 1, 0);
    s = new_surface(topo_similar, closure::open, flat);
    s->topology = t;
    bind_point_geometries(s, g);
    bind_vertex_geometries(s, g);
    bind_face_geometries(s, g);
    load_point_data(t);
    load_vertex_data(t);
    load_edge_data(t);
    load_face_data(t);
  }
  void TearDown() override {
    release_surface(s);
    reset_xform_b_rep();
  }
  face *first_face() const { return t->faces; }
  face *second_face() const { return t->faces->next; }

  topology *t;
  geometry *g;
  surface *s;
  vertex *v[4];
  edge *shared, *border;
};

TEST_F(WorkArrayViews, ParallelFacingAndSilhouettes) {
  // The view looks along +y, so the normal -y points back at the eye and +y away from it.
  mark_front_faces_parallel(s, identity_trans);
  EXPECT_EQ(face_data_of(first_face()).front_facing, 1);
  EXPECT_EQ(face_data_of(second_face()).front_facing, 0);
  // Reads the facing flags, so the faces must be marked first. The shared edge is a silhouette
  // because its faces differ: 1 and 0.
  mark_silhouette_edges(s);
  EXPECT_EQ(edge_data_of(shared).silhouette, 1);
  EXPECT_EQ(edge_data_of(border).silhouette, 0);  // one face only
  EXPECT_EQ(point_data_of(v[0]->point).silhouette, 1);
  EXPECT_EQ(point_data_of(v[1]->point).silhouette, 1);
  // This point lies on border edges only; a silhouette edge marks just its own two end points.
  EXPECT_EQ(point_data_of(v[2]->point).silhouette, 0);
}

TEST_F(WorkArrayViews, PerpendicularFaceIsBackFacing) {
  // Turned a quarter about z: both normals lie across the view direction.
  trans quarter{vec3_zero, vec3{0, 1, 0}, vec3{-1, 0, 0}, vec3{0, 0, 1}};
  // The quarter turn takes -y to +x and +y to -x. Both are at right angles to the view, and such a
  // face does not count as front-facing.
  mark_front_faces_parallel(s, quarter);
  EXPECT_EQ(face_data_of(first_face()).front_facing, 0);
  EXPECT_EQ(face_data_of(second_face()).front_facing, 0);
}

TEST_F(WorkArrayViews, PerspectiveFacingAndEyeInsideTheBox) {
  trans ahead{vec3{0, 5, 0}, vec3_x, vec3_y, vec3_z};
  mark_front_faces_perspective(s, ahead);
  EXPECT_EQ(face_data_of(first_face()).front_facing, 1);
  EXPECT_EQ(face_data_of(second_face()).front_facing, 0);
  // Loads the faces afresh, so that the next result does not rest on the flags just set.
  load_face_data(t);
  // Seen from the surface, the eye is at (0, -0.5, 0). The second face points away from it and
  // would be back-facing, but with the eye inside the box both faces count as front.
  trans around{vec3{0, 0.5f, 0}, vec3_x, vec3_y, vec3_z};  // the eye inside the unit box
  mark_front_faces_perspective(s, around);
  EXPECT_EQ(face_data_of(first_face()).front_facing, 1);
  EXPECT_EQ(face_data_of(second_face()).front_facing, 1);
}

TEST_F(WorkArrayViews, TransformAndProject) {
  // Point b at (1, 0, 0) lands at x = 1 + 2 * 1 = 3 and y = 10. The scale of 2 would lengthen the
  // normals if they were not brought back to unit length.
  trans t2{vec3{1, 10, 0}, vec3{2, 0, 0}, vec3{0, 2, 0}, vec3{0, 0, 2}};
  transform_point_data(t2);
  transform_vertex_normals(t2);
  transform_vertex_surface_vectors(t2);
  transform_face_normals(t2);
  // A reference into the array, not a copy: the projections below write their results into this
  // same record.
  const point_data &b = point_data_of(v[1]->point);
  expect_near(vec3{b.x, b.y, b.z}, vec3{3, 10, 0});
  expect_near(vertex_data_of(v[0]).normal, vec3{0, 0, 1});  // renormalised
  expect_near(face_data_of(first_face()).normal, vec3{0, -1, 0});
  project_point_data_2d();
  project_point_data_3d();
  int px, py;
  // The single-point functions supply the expected values, so the array versions must agree with
  // them.
  project_point(vec3{3, 10, 0}, px, py);
  EXPECT_EQ(b.screen_x, px);
  EXPECT_EQ(b.screen_y, py);
  vec3 q = project_point_depth(vec3{3, 10, 0});
  EXPECT_FLOAT_EQ(b.projected_x, q.x);
  EXPECT_FLOAT_EQ(b.depth, q.z);
}

TEST_F(WorkArrayViews, FrontFaceNormalsAloneAreCarried) {
  // The second face is back-facing: its normal stays as loaded; the first
  // comes out as the whole-array transform gives it.
  trans turn{vec3{1, 2, 3}, vec3{0, 2, 0}, vec3{-2, 0, 0}, vec3{0, 0, 2}};
  // The transform below picks its faces by these flags.
  mark_front_faces_parallel(s, identity_trans);
  transform_front_face_normals(turn);
  // Copies, since the reload below overwrites the records.
  vec3 front = face_data_of(first_face()).normal, back = face_data_of(second_face()).normal;
  load_face_data(t);
  transform_face_normals(turn);
  // Compared exactly: carrying only the front faces must give the same floats as carrying all of
  // them.
  EXPECT_EQ(front.x, face_data_of(first_face()).normal.x);
  EXPECT_EQ(front.y, face_data_of(first_face()).normal.y);
  EXPECT_EQ(front.z, face_data_of(first_face()).normal.z);
  // Had it been carried, this normal would have come out as (-1, 0, 0).
  expect_near(back, vec3{0, 1, 0});
}

TEST_F(WorkArrayViews, SilhouetteVertexNormalsAloneAreCarried) {
  // The shared edge is the silhouette: its two vertices' normals turn, as
  // one vertex of the whole-array transform; the other two keep theirs.
  mark_front_faces_parallel(s, identity_trans);
  mark_silhouette_edges(s);
  trans turn{vec3_zero, vec3{0, 3, 0}, vec3{-3, 0, 0}, vec3{0, 1, 3}};
  transform_silhouette_vertex_normals(t, turn);
  vertex_data one = vertex_data_of(v[0]);
  load_vertex_data(t);
  // The reference result: one vertex transformed by itself from freshly loaded data.
  transform_vertex_normal(vertex_data_of(v[0]), normal_trans(turn));
  EXPECT_EQ(one.normal.x, vertex_data_of(v[0]).normal.x);
  EXPECT_EQ(one.normal.y, vertex_data_of(v[0]).normal.y);
  EXPECT_EQ(one.normal.z, vertex_data_of(v[0]).normal.z);
  // v[0] has been transformed by now; without a reload it would be transformed a second time.
  load_vertex_data(t);
  transform_silhouette_vertex_normals(t, turn);
  expect_near(vertex_data_of(v[1]).normal, one.normal);
  expect_near(vertex_data_of(v[2]).normal, vec3{0, 0, 1});
  expect_near(vertex_data_of(v[3]).normal, vec3{0, 0, 1});
}

TEST(WorkArrayAccess, ReadingPastTheLoadedRecordsStops) {
  stop_result r = run_to_stop([] {
    reset_xform_b_rep();
    size_point_data(2);
    point p = {};
    // An id set by hand, beyond the two records the array was sized for.
    p.id = 5;
    point_data_of(&p).x = 1;
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Error - "), std::string::npos);
}

}  // namespace
