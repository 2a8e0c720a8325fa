#include "scene/geometry/b_rep.h"
#include "scene/ray_objects.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class RayObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec3();
    reset_precalc();
  }
};

TEST_F(RayObjects, DeclarationsByObjectNumber) {
  ray_object_decl a = {}, b = {};
  EXPECT_EQ(raytracing_decl_of(1), nullptr);
  set_raytracing_decl(&a, 64);  // the last slot of the first block
  EXPECT_EQ(a.object_number, 64);
  EXPECT_EQ(raytracing_decl_of(64), &a);
  EXPECT_EQ(raytracing_decl_of(65), nullptr);  // beyond the table
  set_raytracing_decl(&b, 65);  // needs a second block
  EXPECT_EQ(raytracing_decl_of(65), &b);
  EXPECT_EQ(raytracing_decl_of(64), &a);
  EXPECT_EQ(raytracing_decl_of(0), nullptr);
  EXPECT_EQ(raytracing_decl_of(-3), nullptr);
  reset_precalc();
  EXPECT_EQ(raytracing_decl_of(64), nullptr);
  EXPECT_EQ(top_ray_object_inst, nullptr);
}

TEST_F(RayObjects, BilinearInterpolationTakesEachEdgeByItsOwnParameter) {
  const vec3 c1 = {0, 0, 0}, c2 = {2, 0, 0}, c3 = {0, 4, 0}, c4 = {2, 4, 8};
  expect_near(bilinear_interpolate({0, 0.5f, 0.25f, c1, c2, c3, c4}), {1, 0, 0});
  expect_near(bilinear_interpolate({1, 0.5f, 0.25f, c1, c2, c3, c4}), {0.5f, 4, 2});
  expect_near(bilinear_interpolate({0.5f, 1, 1, c1, c2, c3, c4}), {2, 2, 4});
  // A triangle repeats its second corner as the fourth.
  expect_near(bilinear_interpolate({0.5f, 0, 1, c1, c2, c3, c2}), {1, 0, 0});
}

// Every primitive of a traced scene has an instance record, a million of
// them in a large field: the record is its frame, its seven references
// (the owner of a primitive's mesh data and a kind-0 instance's
// declaration in one place), its four flags and its serial, with no
// padding between them.
TEST_F(RayObjects, AnInstanceRecordIsNoLargerThanItsFields) {
  EXPECT_EQ(sizeof(ray_object_inst),
            sizeof(coord_axes) + 7 * sizeof(void *) + 4 * sizeof(bool) + sizeof(int));
}

TEST_F(RayObjects, ClearedHitNamesNothing) {
  ray_object_inst inst = {};
  face f = {};
  ray_hit hit = {};
  hit.inst = &inst;
  hit.face = &f;
  hit.path_count = 3;
  clear_ray_hit(hit);
  EXPECT_EQ(hit.inst, nullptr);
  EXPECT_EQ(hit.face, nullptr);
  EXPECT_EQ(hit.origin_point, nullptr);
  EXPECT_EQ(hit.path_count, 0);
}

// A hit's copy carries exactly the path entries in use, at every depth up
// to the most a path holds, and leaves the slots beyond them alone.
TEST_F(RayObjects, CopiedHitsCarryTheirPathAtEveryDepth) {
  ray_object_inst insts[ray_hit_path_size];
  for (int depth : {0, 1, 2, 3, 7, ray_hit_path_size}) {
    ray_hit from{}, to{};
    ray_object_inst marker{};
    for (ray_object_inst *&slot : to.path) slot = &marker;
    from.inst = &insts[0];
    from.u = 0.25f;
    from.path_count = depth;
    for (int i = 0; i < depth; i++) from.path[i] = &insts[(i * 5 + 1) % ray_hit_path_size];
    copy_ray_hit(to, from);
    EXPECT_EQ(to.inst, from.inst);
    EXPECT_EQ(to.u, 0.25f);
    ASSERT_EQ(to.path_count, depth);
    for (int i = 0; i < depth; i++) EXPECT_EQ(to.path[i], from.path[i]) << depth << " " << i;
    for (int i = depth; i < ray_hit_path_size; i++) EXPECT_EQ(to.path[i], &marker) << depth;
    ray_hit path_only{};
    copy_hit_path(path_only, from);
    EXPECT_EQ(path_only.inst, nullptr);
    ASSERT_EQ(path_only.path_count, depth);
    for (int i = 0; i < depth; i++) EXPECT_EQ(path_only.path[i], from.path[i]);
  }
}

}  // namespace
