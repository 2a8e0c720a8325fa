/*
 * Checks the octree walk that finds where a ray first meets a faceted surface. A surface is built
 * and bound, given face normals and then a face octree, and random rays are sent both through the
 * walk and through a plain loop that calls the single-face test on every face; the two must agree
 * exactly. The single-face test is checked by itself on hand-made squares with known distances.
 * The remaining tests cover rays that start on a face, rays with NaN, infinite or zero directions,
 * and which faces the leaves list.
 */
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/xform_b_rep.h"
#include "octree_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Where the walks put a face hit that the test does not look at.
surface_hit scratch_hit;

class FaceVoxels : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_octree_modules();
    set_grid_resolution(8);
  }
};

// A faceted sphere's surface with its face octree.
ray_mesh_data faceted(surface *s) {
  ray_mesh_data r{};
  r.surface = s;
  // Point and face geometry is bound before the normals are computed and the octree built, since
  // both steps work from the bound surface. Normals already marked valid are kept.
  bind_point_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  if (!s->geometry->face_normals_valid) compute_face_normals(s);
  build_face_octree(&r);
  return r;
}

TEST_F(FaceVoxels, WalkAgreesWithLinearScanOverFacetedSphere) {
  ray_mesh_data r = faceted(sphere_b_rep(0, 360, -90, 90));
  // An undivided octree would reduce the walk to one leaf's list, and the comparison would say
  // nothing about stepping between voxels.
  ASSERT_TRUE(r.face_octree->subdivided);
  random_rays rays(7);
  int hits = 0;
  for (int k = 0; k < 10000; k++) {
    ray q = rays.next();
    float linear = infinity;
    const face *nearest = nullptr;
    for (const face *f = r.surface->topology->faces; f; f = f->next) {
      float t = face_plane_hit(f, q);
      // The strict comparison keeps the first face in list order when two lie at the same
      // distance.
      if (t < linear) {
        linear = t;
        nearest = f;
      }
    }
    surface_hit hit{};
    float walked = walk_face_voxels(r.face_octree, q, hit);
    // Exact equality is meant: the walk must give the very distance of the single-face test, and a
    // miss is infinity on both sides.
    ASSERT_EQ(walked, linear) << "ray " << k;
    if (linear != infinity) {
      hits++;
      EXPECT_EQ(hit.face, nearest);
    }
  }
  // Guards against an empty success, as rays that all missed would agree too.
  EXPECT_GT(hits, 1000);
}

TEST_F(FaceVoxels, WalkAgreesWithLinearScanOverSweptTorus) {
  ray_mesh_data r = faceted(torus_b_rep(0.3, 0, 270, 0, 360));
  random_rays rays(11);
  for (int k = 0; k < 3000; k++) {
    ray q = rays.next();
    float linear = infinity;
    for (const face *f = r.surface->topology->faces; f; f = f->next)
      linear = std::min(linear, face_plane_hit(f, q));
    ASSERT_EQ(walk_face_voxels(r.face_octree, q, scratch_hit), linear) << "ray " << k;
  }
}

// One square face in the plane z = 0 (or tilted), for the face test.
face *square_face(vec3 normal, float tilt) {
  surface *s = begin_surface(dissimilar, closure::open, flat);
  vertex *v[4];
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int i = 0; i < 4; i++) {
    // Height is tilt times x, so the caller's normal must fit: a tilt of 0.5 needs a normal along
    // (-0.5, 0, 1).
    add_point_geometry(corners[i][0], corners[i][1], tilt * corners[i][0]);
    add_vertex_geometry(0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0);
    v[i] = add_vertex(add_point());
  }
  edge *e[4];
  // The modulo closes the loop, the last edge running from corner 3 back to corner 0.
  for (int i = 0; i < 4; i++) e[i] = add_edge(v[i], v[(i + 1) % 4], real_edge, nullptr);
  face *f = begin_face();
  add_face_geometry(normal.x, normal.y, normal.z);
  for (edge *x : e) add_directed_edge(x, 1);
  bind_point_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  return f;
}

TEST_F(FaceVoxels, FaceTestCases) {
  face *flat_face = square_face({0, 0, 1}, 0);
  // Straight down through the middle and through an edge.
  EXPECT_FLOAT_EQ(face_plane_hit(flat_face, ray{{0, 0, 2}, {0, 0, -1}}), 2);
  EXPECT_FLOAT_EQ(face_plane_hit(flat_face, ray{{0.2f, 0.5f, 2}, {0, 0, -1}}), 2);
  EXPECT_EQ(face_plane_hit(flat_face, ray{{0.7f, 0, 2}, {0, 0, -1}}), infinity);
  // Parallel to the plane.
  EXPECT_EQ(face_plane_hit(flat_face, ray{{-2, 0, 0}, {1, 0, 0}}), infinity);
  // Closer than 1e-6.
  EXPECT_EQ(face_plane_hit(flat_face, ray{{0, 0, 5e-7f}, {0, 0, -1}}), infinity);
  // A zero direction.
  EXPECT_EQ(face_plane_hit(flat_face, ray{{0, 0, 1}, {0, 0, 0}}), infinity);
  // A tilted face, tested in two projections.
  vec3 n = vec3_normalize(vec3{-0.5f, 0, 1});
  face *tilted = square_face(n, 0.5f);
  // At x = 0.2 the face lies at z = 0.5 * 0.2 = 0.1, so a ray from z = 2 travels 1.9.
  EXPECT_NEAR(face_plane_hit(tilted, ray{{0.2f, 0, 2}, {0, 0, -1}}), 1.9, 1e-6);
  EXPECT_EQ(face_plane_hit(tilted, ray{{0.2f, 0.7f, 2}, {0, 0, -1}}), infinity);
}

TEST_F(FaceVoxels, StartFaceAndStartPointAreSkipped) {
  ray_mesh_data r = faceted(sphere_b_rep(0, 360, -90, 90));
  ray in{{0.01f, 0.02f, 0}, {0.1f, 0.2f, 1}};
  surface_hit hit{};
  float up = walk_face_voxels(r.face_octree, in, hit);
  ASSERT_NE(up, infinity);
  const face *top = hit.face;
  ASSERT_NE(top, nullptr);
  // Starts at the hit point and heads back through the sphere; naming the top face as the origin
  // keeps rounding in that point from yielding a hit on the same face.
  ray from_hit{vec3_add(in.origin, vec3_scale(in.direction, up)), vec3_negate(in.direction)};
  float back = walk_face_voxels(r.face_octree, from_hit, hit, surface_origin{top, nullptr});
  EXPECT_NE(back, infinity);
  EXPECT_NE(hit.face, top);
  // A ray from outside that misses the cube tests nothing.
  EXPECT_EQ(walk_face_voxels(r.face_octree, ray{{3, 3, 3}, {1, 0, 0}}, scratch_hit), infinity);
}

TEST_F(FaceVoxels, NonFiniteRaysMissAndZeroDirectionEnds) {
  ray_mesh_data r = faceted(sphere_b_rep(0, 360, -90, 90));
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(walk_face_voxels(r.face_octree, ray{{0, 0, 0}, {nan, 0, 1}}, scratch_hit), infinity);
  EXPECT_EQ(walk_face_voxels(r.face_octree, ray{{0, 0, 0}, {0, 0, 0}}, scratch_hit), infinity);
  EXPECT_EQ(walk_face_voxels(r.face_octree, ray{{0.5f, 0.5f, 0}, {infinity, 0, 0}}, scratch_hit),
            infinity);
}

TEST_F(FaceVoxels, LeavesHoldEveryFaceTheirBoxesMeet) {
  ray_mesh_data r = faceted(sphere_b_rep(0, 360, -90, 90));
  for_each_leaf(r.face_octree, [&](voxel *leaf) {
    int listed = 0, meeting = 0;
    listed += leaf->item_count;
    // Compares each leaf's count with a pass over all face boxes, so a face dropped from a leaf
    // during subdivision shows up as a smaller count.
    for (face_node *n = r.face_nodes; n; n = n->next)
      meeting += !extents_disjoint(n->box, leaf->leaf.box);
    EXPECT_EQ(listed, meeting);
    EXPECT_LE(leaf->level, voxel_max_level);
  });
}

}  // namespace
