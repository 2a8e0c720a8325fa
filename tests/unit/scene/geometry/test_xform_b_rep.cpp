/*
 * Checks the shared tables that hold working data for the points, vertices, edges and faces of a
 * topology. Binding comes first and points the topology's elements at one geometry's records;
 * loading then sizes the tables and copies from whatever is bound. The tables keep their memory
 * when they shrink, so the tests also look at which values survive a resize or a partial load.
 */
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/xform_b_rep.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class XformBRep : public ::testing::Test {
 protected:
  void SetUp() override {
    init_b_rep();
    reset_b_rep_builder();
    reset_xform_b_rep();
  }
  // The tables outlive a test, so they are reset afterwards as well as before.
  void TearDown() override { reset_xform_b_rep(); }
};

TEST_F(XformBRep, SizingOnlyGrows) {
  point first = {};
  size_point_data(10);
  EXPECT_EQ(point_data_count(), 10);
  point_data *before = &point_data_of(&first);
  // The 7 is a marker: it survives shrinking and growing again only if the record is neither moved
  // nor cleared.
  before->x = 7;
  size_point_data(4);  // smaller: the same memory, the count follows
  EXPECT_EQ(point_data_count(), 4);
  EXPECT_EQ(&point_data_of(&first), before);
  EXPECT_EQ(point_data_of(&first).x, 7);
  // The capacity is still 10 although the count has dropped to 4, so growing back needs no new
  // memory.
  size_point_data(10);  // within the capacity
  EXPECT_EQ(&point_data_of(&first), before);
  for (auto size : {size_vertex_data, size_edge_data, size_face_data}) size(3);
  EXPECT_EQ(vertex_data_count(), 3);
  EXPECT_EQ(edge_data_count(), 3);
  EXPECT_EQ(face_data_count(), 3);
  reset_xform_b_rep();
  EXPECT_EQ(point_data_count(), 0);
  EXPECT_EQ(face_data_count(), 0);
}

// Two geometries over one shared triangle topology: binding one points
// every element at that geometry's records, and loading copies them.
TEST_F(XformBRep, BindAndLoad) {
  topology *t = begin_topology();
  vertex *v[3];
  for (vertex *&x : v) x = add_vertex(add_point());
  edge *e[3];
  // The modulo closes the triangle: edges 0-1, 1-2 and 2-0.
  for (int i = 0; i < 3; i++) e[i] = add_edge(v[i], v[(i + 1) % 3], real_edge, nullptr);
  begin_face();
  for (edge *x : e) add_directed_edge(x, 1);

  geometry *g[2];
  // The two geometries differ in every value that tells them apart later: point x is 0, 1, 2 or
  // 10, 11, 12, and the normals have lengths 1 or 2. Data left over from the other geometry would
  // show.
  for (int k = 0; k < 2; k++) {
    g[k] = begin_geometry();
    for (int i = 0; i < 3; i++) {
      add_point_geometry(i + 10 * k, 0, 0);
      // Arguments one to three are the normal, seven to nine surface vector 1, and the last three
      // surface vector 2, as the checks below read them.
      add_vertex_geometry(0, 0, 1 + k, 0, 0, 1, i, 0, 0, 0, i, 0);
    }
    add_face_geometry(0, 0, -1 - k);
  }
  surface *s = new_surface(topo_similar, closure::open, flat);
  s->topology = t;
  for (int k = 0; k < 2; k++) {
    // The second pass binds over the first on the same topology, so the old pointers must be
    // replaced.
    bind_point_geometries(s, g[k]);
    bind_vertex_geometries(s, g[k]);
    bind_face_geometries(s, g[k]);
    EXPECT_EQ(s->geometry, g[k]);
    EXPECT_EQ(t->points->geometry, g[k]->point_geometries);
    EXPECT_EQ(t->faces->geometry, g[k]->face_geometries);
    load_point_data(t);
    load_vertex_data(t);
    load_edge_data(t);
    load_face_data(t);
    EXPECT_EQ(point_data_count(), 3);
    EXPECT_EQ(edge_data_count(), 3);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(point_data_of(v[i]->point).x, i + 10 * k);
      // Loading also gives the derived flags their start values: silhouette 0 here, front_facing 1
      // for the face.
      EXPECT_EQ(point_data_of(v[i]->point).silhouette, 0);
      expect_near(vertex_data_of(v[i]).normal, {0, 0, float(1 + k)});
      expect_near(vertex_data_of(v[i]).surface_vector_1, {float(i), 0, 0});
      expect_near(vertex_data_of(v[i]).surface_vector_2, {0, float(i), 0});
      EXPECT_EQ(edge_data_of(e[i]).silhouette, 0);
    }
    expect_near(face_data_of(t->faces).normal, {0, 0, float(-1 - k)});
    EXPECT_EQ(face_data_of(t->faces).front_facing, 1);
  }
  // Loading the normals only takes the bound geometry's normals and leaves
  // the surface vectors as they were.
  for (int i = 0; i < 3; i++) {
    // Values that neither geometry contains, so any overwriting is noticed.
    vertex_data_of(v[i]).surface_vector_1 = vec3{9, 8, float(i)};
    vertex_data_of(v[i]).surface_vector_2 = vec3{7, 6, float(i)};
  }
  // The table still holds g[1]'s normals with z = 2; reading 1 afterwards proves a fresh copy from
  // g[0].
  bind_vertex_geometries(s, g[0]);
  load_vertex_normals(t);
  EXPECT_EQ(vertex_data_count(), 3);
  for (int i = 0; i < 3; i++) {
    expect_near(vertex_data_of(v[i]).normal, {0, 0, 1});
    expect_near(vertex_data_of(v[i]).surface_vector_1, {9, 8, float(i)});
    expect_near(vertex_data_of(v[i]).surface_vector_2, {7, 6, float(i)});
  }
  // A geometry shorter than the topology leaves the rest unbound.
  geometry *short_geometry = begin_geometry();
  add_point_geometry(5, 5, 5);
  bind_point_geometries(s, short_geometry);
  EXPECT_EQ(t->points->geometry, short_geometry->point_geometries);
  EXPECT_EQ(t->points->next->geometry, nullptr);
  free_geometry(short_geometry);
  free_geometry(g[0]);
  // The other two geometries are already freed, so the surface must refer to g[1] before it is
  // released.
  s->geometry = g[1];
  s->similarity = dissimilar;
  release_surface(s);
}

}  // namespace
