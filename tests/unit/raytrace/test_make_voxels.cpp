#include "scene/geometry/coord_axes.h"
#include "scene/geometry.h"
#include "raytrace/make_voxels.h"
#include "raytrace/plane_index.h"
#include "octree_support.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

class ObjectOctree : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_octree_modules();
    init_coord_axes();
  }
  // A declaration of the given boxes (unit cubes carried by their trans).
  ray_object_decl *decl_of(const std::vector<trans> &frames) {
    members.assign(frames.size(), ray_object_inst{});
    decl = ray_object_decl{};
    for (size_t i = 0; i < frames.size(); i++) {
      ray_object_inst &m = members[i];
      m.kind = 14;
      m.serial = int(i);  // as the pool numbers its records
      m.object_frame = make_coord_axes(frames[i]);
      m.bounding_kind = non_planar;
      m.next = i + 1 < frames.size() ? &members[i + 1] : nullptr;
    }
    decl.first = members.empty() ? nullptr : &members[0];
    decl.last = members.empty() ? nullptr : &members.back();
    decl.member_count = int(frames.size());
    return &decl;
  }
  std::vector<ray_object_inst> members;
  ray_object_decl decl{};
};

trans box_at(float x, float y, float z, float half) {
  return make_trans(x, y, z, half, 0, 0, 0, half, 0, 0, 0, half);
}

// The nearest crossing of the member's unit cube beyond epsilon.
float member_hit(const ray_object_inst *m, ray r) {
  xform_ray(r, m->object_frame.inverse);
  float near = -infinity, far = infinity;
  const float o[3] = {r.origin.x, r.origin.y, r.origin.z};
  const float d[3] = {r.direction.x, r.direction.y, r.direction.z};
  for (int a = 0; a < 3; a++) {
    if (d[a] == 0) {
      if (std::fabs(o[a]) > 1) return infinity;
      continue;
    }
    float t1 = (-1 - o[a]) / d[a], t2 = (1 - o[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
  }
  if (near > far) return infinity;
  if (near >= epsilon) return near;
  return far >= epsilon ? far : infinity;
}

TEST_F(ObjectOctree, RootSplitEvenWithOneMember) {
  build_object_octree(decl_of({box_at(0.5f, 0.5f, 0.5f, 0.1f)}));
  ASSERT_TRUE(decl.octree->subdivided);
  int leaves = 0;
  for_each_leaf(decl.octree, [&](voxel *leaf) {
    leaves++;
    EXPECT_EQ(leaf->level, 2);
  });
  EXPECT_EQ(leaves, 8);
}

// The members a ray may meet beyond the box (planes, and instances of
// declarations that hold one) are listed with the octree, in member
// order, for the walks to test after the leaves; a declaration without
// them, or with a plane index (which keeps its own), lists none, and
// freeing the octree frees the list.
TEST_F(ObjectOctree, TheMembersBeyondTheBoxAreListedInMemberOrder) {
  ray_object_decl holder{};
  holder.has_plane = 1;
  std::vector<trans> frames;
  for (int i = 0; i < 6; i++) frames.push_back(box_at(0.2f * float(i), 0, 0, 0.1f));
  decl_of(frames);
  build_object_octree(&decl);
  EXPECT_EQ(decl.beyond, nullptr);
  free_object_octree(&decl);
  decl_of(frames);
  auto make_plane = [&](ray_object_inst &m) {
    m.kind = int(primitive_kind::plane);
    m.bounding_kind = infinite_planar;
  };
  make_plane(members[1]);
  make_plane(members[4]);
  members[3].kind = 0;
  members[3].decl = &holder;
  members[3].bounding_kind = infinite_non_planar;
  decl.has_plane = 1;
  build_object_octree(&decl);
  ASSERT_NE(decl.beyond, nullptr);
  EXPECT_EQ(decl.planes, nullptr);
  const std::vector<ray_object_inst *> beyond = {&members[1], &members[3], &members[4]};
  EXPECT_EQ(decl.beyond->members, beyond);
  free_object_octree(&decl);
  EXPECT_EQ(decl.beyond, nullptr);
  EXPECT_EQ(decl.octree, nullptr);
  // Past few planes the plane index keeps them.
  frames.assign(few_planes + 2, box_at(0, 0, 0, 0.1f));
  for (int i = 0; i < few_planes + 2; i++)
    frames[size_t(i)] = make_trans(0, 0, 0.1f * float(i), 1, 0, 0, 0, 1, 0, 0, 0, 1);
  decl_of(frames);
  for (ray_object_inst &m : members) make_plane(m);
  decl.has_plane = 1;
  build_object_octree(&decl);
  EXPECT_NE(decl.planes, nullptr);
  EXPECT_EQ(decl.beyond, nullptr);
  free_object_octree(&decl);
}

TEST_F(ObjectOctree, SevenNonCoveringStayWholeAndEightSplit) {
  for (int count : {7, 8}) {
    SCOPED_TRACE(count);
    std::vector<trans> boxes;
    for (int i = 0; i < count; i++) boxes.push_back(box_at(0.1f + 0.1f * float(i), 0.5f, 0.5f, 0.04f));
    build_object_octree(decl_of(boxes));
    // Every small box lies in the child of the upper octant, 7.
    voxel *child = decl.octree->inner.children[7];
    EXPECT_EQ(bool(child->subdivided), count == 8);
    free_object_octree(&decl);
  }
}

TEST_F(ObjectOctree, MembersCoveringALeafDoNotSplitIt) {
  std::vector<trans> boxes(20, box_at(0, 0, 0, 1.5f));
  build_object_octree(decl_of(boxes));
  for_each_leaf(decl.octree, [&](voxel *leaf) { EXPECT_EQ(leaf->level, 2); });
}

TEST_F(ObjectOctree, NeighboursOuterNoneAndNeverFiner) {
  std::mt19937 engine(3);
  std::uniform_real_distribution<float> place(-0.9f, 0.9f);
  std::vector<trans> boxes;
  for (int i = 0; i < 300; i++) boxes.push_back(box_at(place(engine), place(engine), place(engine), 0.03f));
  build_object_octree(decl_of(boxes));
  int deepest = 0;
  for_each_leaf(decl.octree, [&](voxel *leaf) {
    deepest = std::max(deepest, int(leaf->level));
    EXPECT_LE(leaf->level, object_voxel_max_level);
    const float faces[6] = {leaf->leaf.box.left, leaf->leaf.box.right, leaf->leaf.box.front,
                            leaf->leaf.box.back, leaf->leaf.box.bottom, leaf->leaf.box.top};
    for (int side = 0; side < 6; side++) {
      voxel *n = leaf->leaf.neighbours[side];
      bool outer = std::fabs(faces[side]) == 1;
      EXPECT_EQ(n == nullptr, outer) << "side " << side;
      if (!n) continue;
      EXPECT_LE(n->level, leaf->level);
      // The neighbour lies across that face.
      const extent_box nb = cell_box(n);
      const float across[6] = {nb.right, nb.left, nb.back,
                               nb.front, nb.top, nb.bottom};
      EXPECT_EQ(across[side], faces[side]);
    }
  });
  EXPECT_GE(deepest, 4);
}

// The octree walk against a scan of every member, for scenes of 5, 33 and
// 500 boxes and 10,000 rays each.
TEST_F(ObjectOctree, WalkAgreesWithLinearScan) {
  for (int count : {5, 33, 500, 3000}) {
    SCOPED_TRACE(count);
    std::mt19937 engine{unsigned(count)};
    std::uniform_real_distribution<float> place(-0.6f, 0.6f), size(0.02f, 0.2f),
        turn(-1, 1);
    std::vector<trans> boxes;
    // The largest count: a flat field, as tall as the space, whose cells
    // split along x and y only.
    const bool flat = count == 3000;
    for (int i = 0; i < count; i++) {
      float h = flat ? size(engine) / 8 : size(engine);
      trans t = box_at(place(engine), place(engine), flat ? 0 : place(engine), h);
      vec3 axis_x = vec3_normalize(vec3{1, turn(engine) * 0.5f, turn(engine) * 0.5f});
      vec3 axis_y = vec3_normalize(vec3_cross(vec3{0, 0, 1}, axis_x));
      vec3 axis_z = vec3_cross(axis_x, axis_y);
      t.X_axis = vec3_scale(axis_x, h);
      t.Y_axis = vec3_scale(axis_y, h * 0.7);
      t.Z_axis = vec3_scale(axis_z, flat ? 1 : h * 1.3);
      boxes.push_back(t);
    }
    build_object_octree(decl_of(boxes));
    random_rays rays{unsigned(count) + 1};
    int hits = 0;
    for (int k = 0; k < 10000; k++) {
      ray r = rays.next();
      float linear = infinity;
      const ray_object_inst *nearest = nullptr;
      for (const ray_object_inst *m = decl.first; m; m = m->next) {
        float t = member_hit(m, r);
        if (t < linear) {
          linear = t;
          nearest = m;
        }
      }
      const ray_object_inst *walked_inst = nullptr;
      float walked = walk_octree(decl.octree, r, octree_walk_steps(object_voxel_max_level),
                                 [&](voxel *leaf, float &best) {
        bool improved = false;
        for (ray_object_inst *m : leaf_items(leaf->leaf.items.objects, leaf)) {
          float t = member_hit(m, r);
          if (t < best) {
            best = t;
            walked_inst = m;
            improved = true;
          }
        }
        return improved;
      });
      ASSERT_EQ(walked, linear) << "ray " << k;
      ASSERT_EQ(walked_inst, nearest) << "ray " << k;
      hits += linear != infinity;
    }
    EXPECT_GT(hits, 200);
    free_object_octree(&decl);
  }
}

// A flat field of 100 x 100 boxes as a declaration's unit space holds it:
// each as tall as the space, a hundredth of it across. Its crowded leaves
// split across the field until each lists a few boxes, and no box is
// listed once for every layer of cells that splits through it would make
// (16 by the depth of the face octrees, more below).
TEST_F(ObjectOctree, AFlatFieldSplitsAcrossItUntilLeavesHoldFew) {
  std::vector<trans> boxes;
  for (int i = 0; i < 100; i++)
    for (int j = 0; j < 100; j++) {
      trans t = box_at(-1 + (i + 0.5f) / 50, -1 + (j + 0.5f) / 50, 0, 0.4f / 50);
      t.Z_axis = vec3{0, 0, 1};
      boxes.push_back(t);
    }
  build_object_octree(decl_of(boxes));
  int refs = 0, most = 0;
  for_each_leaf(decl.octree, [&](voxel *leaf) {
    int listed = 0;
    listed += leaf->item_count;
    refs += listed;
    most = std::max(most, listed);
    EXPECT_LE(leaf->level, object_voxel_max_level);
  });
  // A leaf of a few boxes may straddle up to four more it cannot part.
  EXPECT_LE(most, 12);
  EXPECT_LE(refs, 12 * 10000);
  free_object_octree(&decl);
}

// The list each cell of the octree should hold: of the members its parent
// lists, those whose bounds the exact test finds meeting its box, in the
// parent's order turned round; every leaf is checked against it.
void expect_leaves_list_exactly(voxel *cell, const extent_box &box,
                                const std::vector<ray_object_inst *> &listed, int &leaves) {
  if (!cell->subdivided) {
    leaves++;
    std::vector<ray_object_inst *> held(cell->leaf.items.objects,
                                        cell->leaf.items.objects + cell->item_count);
    EXPECT_EQ(held, listed) << "leaf of level " << int(cell->level);
    return;
  }
  const vec3 c = cell->inner.centre;
  const unsigned char axes = cell->split_axes;
  for (int slot = 0; slot < 8; slot++) {
    if (!own_child_slot(slot, axes)) continue;
    const bool i = slot & 4, j = slot & 2, k = slot & 1;
    extent_box b;
    b.left = i ? c.x : box.left;
    b.right = i || !(axes & split_x) ? box.right : c.x;
    b.front = j ? c.y : box.front;
    b.back = j || !(axes & split_y) ? box.back : c.y;
    b.bottom = k ? c.z : box.bottom;
    b.top = k || !(axes & split_z) ? box.top : c.z;
    std::vector<ray_object_inst *> child;
    for (auto m = listed.rbegin(); m != listed.rend(); ++m)
      if (bounds_meet_extent(b, inst_bounds(*m), (*m)->object_frame)) child.push_back(*m);
    expect_leaves_list_exactly(cell->inner.children[slot], b, child, leaves);
  }
}

// Boxes along the axes whose faces lie on the cells' planes or touch
// them, boxes turned about z and about a slanted axis, flat ones and
// squares: each leaf lists just what the exact test of bounds against
// its box finds, whichever shortcut finds it.
TEST_F(ObjectOctree, EveryLeafListsWhatTheExactTestFindsInItsParentsList) {
  std::vector<trans> frames;
  std::vector<bool> square;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-0.9f, 0.9f), size(0.01f, 0.2f);
  for (int n = 0; n < 600; n++) {
    float x = place(random), y = place(random), z = place(random), h = size(random);
    switch (n % 5) {
      case 0:  // faces on the planes of cells: sides of 1/8 from multiples of 1/8
        x = std::round(x * 8) / 8, y = std::round(y * 8) / 8, z = std::round(z * 8) / 8;
        frames.push_back(box_at(x + 0.0625f, y + 0.0625f, z + 0.0625f, 0.0625f));
        break;
      case 1:  // turned about z
        frames.push_back(make_trans(x, y, z, h * 0.7071f, h * 0.7071f, 0, -h * 0.7071f, h * 0.7071f,
                                    0, 0, 0, h));
        break;
      case 2:  // turned about a slanted axis
        frames.push_back(make_trans(x, y, z, h * 0.8f, h * 0.36f, h * 0.48f, -h * 0.6f, h * 0.48f,
                                    h * 0.64f, 0, -h * 0.8f, h * 0.6f));
        break;
      case 3:  // flat, on a plane of the cells
        frames.push_back(make_trans(x, y, 0, h, 0, 0, 0, h, 0, 0, 0, 0));
        break;
      default:
        frames.push_back(box_at(x, y, z, h));
    }
    square.push_back(n % 7 == 3);
  }
  decl_of(frames);
  for (size_t n = 0; n < members.size(); n++) {
    if (!square[n]) continue;
    members[n].kind = int(primitive_kind::parallelogram);
    members[n].bounding_kind = planar;
  }
  build_object_octree(&decl);
  std::vector<ray_object_inst *> root;
  for (auto m = members.rbegin(); m != members.rend(); ++m) root.push_back(&*m);
  int leaves = 0;
  expect_leaves_list_exactly(decl.octree, unit_extent_box, root, leaves);
  EXPECT_GT(leaves, 100);
  free_object_octree(&decl);
}

// Twenty boxes on one spot: leaves stop splitting once they are about as
// small as the boxes, as a split would part none of them.
TEST_F(ObjectOctree, MembersOnOneSpotStopTheSplitting) {
  std::vector<trans> boxes(20, box_at(0.3f, 0.3f, 0.3f, 0.01f));
  build_object_octree(decl_of(boxes));
  int deepest = 0;
  for_each_leaf(decl.octree, [&](voxel *leaf) { deepest = std::max(deepest, int(leaf->level)); });
  EXPECT_LT(deepest, object_voxel_max_level);
  // A leaf of level n is 2^(2 - n) across: no smaller than the boxes.
  EXPECT_GE(std::ldexp(1.0f, 2 - deepest), 0.02f);
  free_object_octree(&decl);
}

TEST_F(ObjectOctree, OctreeWantedBySizeAndPlace) {
  object_group_threshold = 32;  // its run-start value
  ray_object_decl d{};
  d.member_count = 33;
  EXPECT_TRUE(decl_wants_octree(&d, false));
  d.member_count = 32;
  EXPECT_FALSE(decl_wants_octree(&d, false));
  EXPECT_TRUE(decl_wants_octree(&d, true));
  d.member_count = 4;
  EXPECT_FALSE(decl_wants_octree(&d, true));
}

// A point finds the leaf whose box holds it, down through cells split at
// their centres, at every depth the octree reached.
TEST_F(ObjectOctree, PointsFindTheLeafThatHoldsThem) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-0.95f, 0.95f);
  std::vector<trans> boxes;
  for (int i = 0; i < 60; i++) boxes.push_back(box_at(place(random), place(random), 0.7f, 0.02f));
  build_object_octree(decl_of(boxes));
  int deepest = 0;
  std::function<void(voxel *)> check_cells = [&](voxel *cell) {
    if (!cell->subdivided) return;
    EXPECT_TRUE(vec3_equal(cell->inner.centre, extent_centre(cell_box(cell))));
    // The children meet at the centre along the axes halved, and span
    // the cell along the others.
    EXPECT_EQ(cell_box(cell->inner.children[7]).left,
              cell->split_axes & split_x ? cell->inner.centre.x : cell_box(cell).left);
    EXPECT_EQ(cell_box(cell->inner.children[0]).top,
              cell->split_axes & split_z ? cell->inner.centre.z : cell_box(cell).top);
    for (int slot = 0; slot < 8; slot++)
      if (own_child_slot(slot, cell->split_axes)) check_cells(cell->inner.children[slot]);
  };
  check_cells(decl.octree);
  for (int i = 0; i < 2000; i++) {
    vec3 p{place(random), place(random), i % 2 ? 0.7f : place(random)};
    voxel *leaf = voxel_at_point(decl.octree, p);
    ASSERT_FALSE(leaf->subdivided);
    EXPECT_TRUE(extent_contains(leaf->leaf.box, p)) << p.x << " " << p.y << " " << p.z;
    deepest = std::max(deepest, int(leaf->level));
  }
  EXPECT_GE(deepest, 4);
  free_object_octree(&decl);
}

// A walk starts at the origin inside the cube or at the entry point; a ray
// with any component that is not finite never starts, the largest finite
// ones do.
TEST_F(ObjectOctree, WalksStartOnlyForFiniteRays) {
  vec3 start{};
  EXPECT_TRUE(octree_walk_start(ray{{0.5f, -0.25f, 0}, {0, 0, 1}}, start));
  EXPECT_TRUE(vec3_equal(start, vec3{0.5f, -0.25f, 0}));
  EXPECT_TRUE(octree_walk_start(ray{{0.5f, 0.5f, -3}, {0, 0, 2}}, start));
  EXPECT_TRUE(vec3_equal(start, vec3{0.5f, 0.5f, -1}));
  EXPECT_FALSE(octree_walk_start(ray{{0.5f, 0.5f, -3}, {0, 0, -2}}, start));
  const float big = std::numeric_limits<float>::max();
  EXPECT_TRUE(octree_walk_start(ray{{0, 0, 0}, {big, -big, big}}, start));
  const float bad[] = {std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  for (float value : bad) {
    for (int part = 0; part < 6; part++) {
      float parts[6] = {0.1f, 0.2f, 0.3f, 0, 0, 1};
      parts[part] = value;
      ray r{{parts[0], parts[1], parts[2]}, {parts[3], parts[4], parts[5]}};
      EXPECT_FALSE(octree_walk_start(r, start)) << part << " " << value;
    }
  }
}

}  // namespace
