/*
 * Tests how view groups and their items are built, owned, freed and sorted by depth.
 * new_view_object_decl opens a group, the add calls append items to the open one, and
 * end_view_object_decl closes it; a borrowed item added with none open becomes the scene. The
 * sorts give items a depth under a viewing transformation and relink them through sort_next,
 * moving the caller's head. Groups, items and shared attributes live in global state, which the
 * fixture sets up afresh before each test, so exact counts and recycled addresses can be checked.
 */
#include "base/console.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/bounds.h"
#include "scene/shared_attributes.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "stop_cases.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Viewing : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_coord_axes();
    init_attributes();
    reset_state_vars();
    reset_unit_extents();
    init_b_rep();
    init_viewing();
    reset_shared_attributes();
    reset_console();
    // Perspective depth is the squared distance from the viewer at the origin; after a test that
    // switches to orthographic, this line switches back for the next one.
    render_state.projection = perspective;
  }
  void TearDown() override { reset_console(); }
};

trans frame(vec3 origin, vec3 x, vec3 y, vec3 z) { return {origin, x, y, z}; }

// A point-sized item at camera point p: every corner of its bounds is p.
trans at(vec3 p) { return frame(p, vec3_zero, vec3_zero, vec3_zero); }

// Needs an open group: the item is appended to it, which is why the group's last entry is the one
// just added. It has no surfaces, since the sorts work from the transformation and the kind of
// bounds.
view_object_inst *add_item(trans t, int kind = non_planar) {
  add_view_object_inst(nullptr, nullptr, t, default_attributes, identity_trans, nullptr, kind);
  return current_view_object_decl->last;
}

// The items from head in sort order.
std::vector<view_object_inst *> sorted(view_object_inst *head) {
  std::vector<view_object_inst *> order;
  for (view_object_inst *item = head; item; item = item->sort_next) order.push_back(item);
  return order;
}

TEST_F(Viewing, GroupsAndItems) {
  view_object_decl *group = new_view_object_decl();
  EXPECT_EQ(current_view_object_decl, group);
  expect_near(group->trans.X_axis, vec3_x, 0);
  attributes a = default_attributes;
  set_shading_attribute(a, vertex_shading);
  surface *s = new_surface(dissimilar, closure::closed, smooth);
  add_view_object_inst(s, nullptr, at({1, 2, 3}), a, at({4, 5, 6}), nullptr, planar);
  view_object_inst *item = group->first;
  EXPECT_EQ(group->count, 1);
  EXPECT_EQ(item->borrowed, 0);
  EXPECT_EQ(item->surfaces, s);
  EXPECT_EQ(item->bounding_kind, planar);
  EXPECT_EQ(item->attributes->shading, vertex_shading);
  expect_near(item->trans.origin, {1, 2, 3}, 0);
  expect_near(item->shader_trans.origin, {4, 5, 6}, 0);
  end_view_object_decl();
  EXPECT_EQ(current_view_object_decl, nullptr);
  EXPECT_EQ(view_object_decl_list.head, group);

  view_object_decl *outer = new_view_object_decl();
  add_borrowed_view_object_inst(group, nullptr, identity_trans, default_attributes,
                                identity_trans, nullptr, non_planar);
  EXPECT_EQ(outer->first->borrowed, 1);
  EXPECT_EQ(outer->first->group, group);
  end_view_object_decl();
  EXPECT_EQ(view_object_decl_list.tail, outer);
  EXPECT_EQ(group->next, outer);
}

// Items of equal attributes hold one shared record; freeing the group or
// the scene's item lets go of it.
TEST_F(Viewing, ItemsShareTheirAttributes) {
  view_object_decl *group = new_view_object_decl();
  attributes a = default_attributes;
  set_color_attribute(a, {0, 0, 1});
  for (int i = 0; i < 3; i++)
    add_view_object_inst(nullptr, nullptr, at({float(i), 0, 0}), a, identity_trans, nullptr,
                         non_planar);
  end_view_object_decl();
  EXPECT_EQ(group->first->attributes, group->last->attributes);
  EXPECT_EQ(group->first->attributes->color.z, 1);
  EXPECT_EQ(shared_attributes_count(), 1u);
  // With no group open this item becomes the scene, and its default attributes differ from the
  // blue ones, so a second record appears. Freeing the group drops all three uses of the blue
  // record and leaves one record; freeing the scene's item leaves none.
  add_borrowed_view_object_inst(group, nullptr, identity_trans, default_attributes,
                                identity_trans, nullptr, non_planar);
  EXPECT_EQ(shared_attributes_count(), 2u);
  free_view_object_decl(group);
  EXPECT_EQ(shared_attributes_count(), 1u);
  free_view_object_inst(scene_view_object_inst);
  EXPECT_EQ(shared_attributes_count(), 0u);
}

TEST_F(Viewing, BorrowedItemWithNoGroupOpenIsTheScene) {
  view_object_decl *group = new_view_object_decl();
  end_view_object_decl();
  add_borrowed_view_object_inst(group, nullptr, identity_trans, default_attributes,
                                identity_trans, nullptr, non_planar);
  view_object_inst *first = scene_view_object_inst;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->group, group);
  EXPECT_EQ(group->count, 0);
  // A second scene item displaces the first, which is released and is then the record that the
  // next new_view_object_inst hands out.
  add_borrowed_view_object_inst(group, nullptr, identity_trans, default_attributes,
                                identity_trans, nullptr, non_planar);
  EXPECT_NE(scene_view_object_inst, first);
  EXPECT_EQ(new_view_object_inst(), first);  // recycled
}

TEST_F(Viewing, FreeingAGroupReleasesItsSurfaces) {
  view_object_decl *shared = new_view_object_decl();
  end_view_object_decl();
  view_object_decl *group = new_view_object_decl();
  // A chain of two surfaces; the second is also held elsewhere.
  surface *first = new_surface(dissimilar, closure::open, flat);
  surface *second = new_surface(dissimilar, closure::open, flat);
  first->next = second;
  // second now has two references, one through the chain and one in elsewhere. Freeing the group
  // takes away the chain's and leaves a count of 1, while first has no other holder and is
  // recycled.
  surface *elsewhere = add_surface_reference(second);
  add_view_object_inst(first, nullptr, identity_trans, default_attributes, identity_trans,
                       nullptr, non_planar);
  add_borrowed_view_object_inst(shared, nullptr, identity_trans, default_attributes,
                                identity_trans, nullptr, non_planar);
  end_view_object_decl();

  // The free nulls the pointer it is given, so group keeps the address for the recycling check.
  view_object_decl *variable = group;
  free_view_object_decl(variable);
  EXPECT_EQ(variable, nullptr);
  EXPECT_EQ(elsewhere->reference_count, 1);  // only the view item's reference went
  EXPECT_EQ(new_surface(dissimilar, closure::open, flat), first);
  EXPECT_EQ(view_object_decl_list.head, shared);  // unlinked; the borrowed group stays
  EXPECT_EQ(view_object_decl_list.tail, shared);
  EXPECT_EQ(shared->next, nullptr);
  EXPECT_EQ(new_view_object_decl(), group);  // recycled

  view_object_inst *item = new_view_object_inst();
  free_view_object_inst(item);
  EXPECT_EQ(item, nullptr);
}

TEST_F(Viewing, GroupStackLimits) {
  expect_stops(255, {
      {[] {
         // The 255 pushes fit and the 256th stops; the text printed between them proves that no
         // earlier push did.
         for (int i = 0; i < 255; i++) push_view_object_decl(nullptr);
         console_printf("pushed\n");
         push_view_object_decl(nullptr);
       },
       "pushed\nError - stack overflow\n"},
      {[] { pop_view_object_decl(); }, "Error - stack underflow\n"},
      {[] { end_view_object_decl(); }, "Error - stack underflow\n"},
  });
}

TEST_F(Viewing, EqualDepthsKeepTheFirstHalfFirst) {
  new_view_object_decl();
  view_object_inst *a = add_item(at({0, 5, 0}));
  view_object_inst *b = add_item(at({3, 4, 0}));  // also 25 away, squared
  view_object_inst *head = current_view_object_decl->first;
  sort_view_front_to_back(head, identity_trans);
  EXPECT_EQ(a->depth, 25);
  EXPECT_EQ(b->depth, 25);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{a, b}));
  head = current_view_object_decl->first;
  sort_view_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{a, b}));
}

TEST_F(Viewing, OrthographicDepthIsCameraY) {
  render_state.projection = orthographic;
  new_view_object_decl();
  // By distance wide would be the farther one, 100 squared plus 2 squared = 10004 against 9; by
  // camera y alone it is the nearer, 2 against 3.
  view_object_inst *wide = add_item(at({100, 2, 0}));
  view_object_inst *centre = add_item(at({0, 3, 0}));
  view_object_inst *head = current_view_object_decl->first;
  sort_view_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{centre, wide}));
  EXPECT_EQ(wide->depth, 2);
  head = current_view_object_decl->first;
  sort_view_front_to_back(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{wide, centre}));
}

TEST_F(Viewing, PlanesSortFarthestAndFarItemsByTheirDistance) {
  new_view_object_decl();
  // The plane's origin is the viewer's own position, yet its infinite kind gives it a depth of
  // infinity, which stays beyond the finite 1e12 that far gets from 1e6 squared.
  view_object_inst *plane = add_item(identity_trans, infinite_planar);
  view_object_inst *far = add_item(at({0, 1e6f, 0}));
  view_object_inst *near = add_item(at({0, 10, 0}));
  view_object_inst *head = current_view_object_decl->first;
  sort_view_front_to_back(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{near, far, plane}));
  EXPECT_EQ(plane->depth, infinity);
  EXPECT_FLOAT_EQ(far->depth, 1e12f);
  head = current_view_object_decl->first;
  sort_view_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{plane, far, near}));
}

TEST_F(Viewing, OneItemAndNoneAreLeftAlone) {
  new_view_object_decl();
  view_object_inst *head = nullptr;
  sort_view_front_to_back(head, identity_trans);
  EXPECT_EQ(head, nullptr);
  view_object_inst *only = add_item(at({0, 2, 0}));
  head = only;
  sort_view_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{only}));
}

TEST_F(Viewing, MergeSortsAgreeWithAStableOrderOnDistinctDepths) {
  // The depths are set by hand because the merge sorts compare the stored values. Thirteen items
  // deal out into uneven halves, 7 and 6, and the depths run from 0 to 12 without repeats, so just
  // one order is right.
  const float depths[] = {5, 1, 9, 3, 7, 2, 8, 6, 4, 0, 11, 10, 12};
  std::vector<view_object_inst> items(std::size(depths));
  for (std::size_t i = 0; i < items.size(); i++) {
    items[i].depth = depths[i];
    items[i].sort_next = i + 1 < items.size() ? &items[i + 1] : nullptr;
  }
  view_object_inst *head = &items[0];
  merge_sort_view_near_first(head);
  // Starts below the smallest depth, 0, as the 100 used later starts above the largest, 12. Strict
  // steps and a count of 13 together prove that no item was lost or linked in twice.
  float last = -1;
  int count = 0;
  for (view_object_inst *item = head; item; item = item->sort_next, count++) {
    EXPECT_GT(item->depth, last);
    last = item->depth;
  }
  EXPECT_EQ(count, 13);
  merge_sort_view_far_first(head);
  last = 100;
  count = 0;
  for (view_object_inst *item = head; item; item = item->sort_next, count++) {
    EXPECT_LT(item->depth, last);
    last = item->depth;
  }
  EXPECT_EQ(count, 13);
}

TEST_F(Viewing, DealingDecidesTies) {
  // Dealt: the first half gets items 0 and 2, pushed at its front (2, 0),
  // the second 1 and 3 (3, 1); each half keeps its order through its own
  // sort, and the merge takes the first half's head on every tie.
  std::vector<view_object_inst> items(4);
  for (std::size_t i = 0; i < items.size(); i++) {
    items[i].depth = 1;
    items[i].sort_next = i + 1 < items.size() ? &items[i + 1] : nullptr;
  }
  view_object_inst *head = &items[0];
  // The sort is therefore not stable: input 0, 1, 2, 3 comes out as 2, 0, 3, 1. With just two
  // items each half holds one, and a tie keeps the input order, as in
  // EqualDepthsKeepTheFirstHalfFirst.
  merge_sort_view_near_first(head);
  std::vector<view_object_inst *> order = sorted(head);
  EXPECT_EQ(order, (std::vector<view_object_inst *>{&items[2], &items[0], &items[3], &items[1]}));
}

TEST_F(Viewing, CornersNearestAndFarthestFromTheViewer) {
  // A unit cube centred at camera (0, 10, 0), seen through a view that
  // moves it 2 further away.
  trans cube = frame({0, 10, 0}, vec3_x, vec3_y, vec3_z);
  // The cube spans y from 9 to 11. Its four near corners tie at 1 + 81 + 1 = 83 and the four far
  // ones at 1 + 121 + 1 = 123; the tie goes to the corner at -1 on x and z. Planar bounds have no
  // extent along z, hence the 0 there.
  expect_near(nearest_bounds_corner(non_planar, cube), {-1, 9, -1}, 0);
  expect_near(farthest_bounds_corner(non_planar, cube), {-1, 11, -1}, 0);
  expect_near(nearest_bounds_corner(planar, cube), {-1, 9, 0}, 0);
  expect_near(nearest_bounds_corner(infinite_planar, cube), vec3_zero, 0);
  expect_near(farthest_bounds_corner(infinite_non_planar, cube), vec3_zero, 0);
  render_state.projection = orthographic;
  // Every key negative: no farthest corner.
  expect_near(farthest_bounds_corner(non_planar, frame({0, -10, 0}, vec3_x, vec3_y, vec3_z)),
              vec3_zero, 0);
  // The nearest corner has no such limit: of y = -11 and y = -9 the lower is taken, even behind
  // the viewer.
  expect_near(nearest_bounds_corner(non_planar, frame({0, -10, 0}, vec3_x, vec3_y, vec3_z)),
              {-1, -11, -1}, 0);
  EXPECT_EQ(run_to_stop([] { nearest_bounds_corner(7, identity_trans); }).status, 3);

  new_view_object_decl();
  view_object_inst *item = add_item(cube);
  view_object_inst *head = item;
  // A lone item still gets its depth, though there is nothing to reorder. The projection is still
  // orthographic, so the depth is the nearest corner's y of 9 plus the view's 2, not a squared
  // distance.
  sort_view_front_to_back(head, frame({0, 2, 0}, vec3_x, vec3_y, vec3_z));
  EXPECT_EQ(item->depth, 11);
}

TEST_F(Viewing, VariantKeys) {
  new_view_object_decl();
  // Deep but reaching close versus small and farther: by nearest corner
  // the deep one is nearer, by origin and by far corner the small one.
  view_object_inst *deep = add_item(frame({0, 20, 0}, vec3_x, {0, 15, 0}, vec3_z));
  // With x and z at 1, deep reaches from y = 5 to 35, so its corners give 27 and 1227 and its
  // origin 400; small reaches from 11 to 13, giving 123, 171 and 144. Only the nearest corner puts
  // deep in front.
  view_object_inst *small = add_item(frame({0, 12, 0}, vec3_x, vec3_y, vec3_z));
  view_object_inst *plane = add_item(identity_trans, infinite_planar);
  view_object_inst *head = current_view_object_decl->first;
  sort_view_front_to_back(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{deep, small, plane}));
  head = current_view_object_decl->first;
  sort_view_by_origin_front_to_back(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{small, deep, plane}));
  EXPECT_EQ(small->depth, 144);
  head = current_view_object_decl->first;
  sort_view_by_origin_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{plane, deep, small}));
  head = current_view_object_decl->first;
  sort_view_by_far_corner_front_to_back(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{small, deep, plane}));
  head = current_view_object_decl->first;
  sort_view_by_far_corner_back_to_front(head, identity_trans);
  EXPECT_EQ(sorted(head), (std::vector<view_object_inst *>{plane, deep, small}));
}

}  // namespace
