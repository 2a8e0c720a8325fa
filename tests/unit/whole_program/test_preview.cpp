#include "base/console.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/preview.h"
#include "scene/prim_constructors.h"
#include "scene/ray_objects.h"
#include "scene/shared_attributes.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "app/run_start.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every finished declaration reached, none freed.
object_decl *listed_cursor;
object_decl *none() { return nullptr; }
object_decl *first_listed() { return listed_cursor = object_decl_list.head; }
object_decl *next_listed() { return listed_cursor = listed_cursor->next; }

// The declarations handed to the test as about to be freed.
std::vector<object_decl *> unreachable;
size_t unreachable_at;
object_decl *first_unreachable() {
  unreachable_at = 0;
  return unreachable.empty() ? nullptr : unreachable[0];
}
object_decl *next_unreachable() {
  return ++unreachable_at < unreachable.size() ? unreachable[unreachable_at] : nullptr;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_modules();
    reset_console();
    unreachable.clear();
    set_object_decl_walks({none, none, first_listed, next_listed});
    set_grid_resolution(4);
  }
  void TearDown() override {
    free_all_previews();
    reset_console();
  }

  int next_id = 1;
  // Opens a declaration with the next id.
  object_decl *open_decl() {
    object_decl *decl = new_object_decl();
    decl->id = next_id++;
    return decl;
  }
  // A declaration of count half spheres, each with its own geometry.
  object_decl *spheres(int count) {
    object_decl *decl = open_decl();
    for (int i = 0; i < count; i++)
      add_primitive(make_sphere({float(3 * i), 0, 0}, 1, 0, 180, -90, 90));
    end_object();
    return decl;
  }
  // A declaration instancing each of nested at frame t, made the scene.
  object_decl *scene_of(std::vector<object_decl *> nested, trans t = identity_trans) {
    object_decl *decl = open_decl();
    for (object_decl *n : nested) add_object_instance(n, t);
    end_object();
    add_object_instance(decl, identity_trans);
    return decl;
  }
};

TEST_F(Preview, TableGrowsByBlocksOf64) {
  EXPECT_EQ(preview_capacity(), 0);
  EXPECT_EQ(preview_of(1), nullptr);
  view_object_decl *a = new_view_object_decl();
  end_view_object_decl();
  store_preview(a, 130);
  EXPECT_EQ(preview_capacity(), 192);
  EXPECT_EQ(a->object_id, 130);
  EXPECT_EQ(preview_of(130), a);
  EXPECT_EQ(preview_of(129), nullptr);
  EXPECT_EQ(preview_of(193), nullptr);
  view_object_decl *b = new_view_object_decl();
  end_view_object_decl();
  store_preview(b, 64);
  view_object_decl *c = new_view_object_decl();
  end_view_object_decl();
  store_preview(c, 192);  // the last slot, taken from the last block
  EXPECT_EQ(preview_of(64), b);
  EXPECT_EQ(preview_of(192), c);
  EXPECT_EQ(preview_capacity(), 192);
  free_all_previews();
  EXPECT_EQ(preview_of(64), nullptr);
  EXPECT_EQ(preview_of(130), nullptr);
}

TEST_F(Preview, OverwritingAPreviewStops) {
  stop_result r = run_to_stop([] {
    view_object_decl *a = new_view_object_decl();
    end_view_object_decl();
    store_preview(a, 65);
    view_object_decl *b = new_view_object_decl();
    end_view_object_decl();
    store_preview(b, 65);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Error - tried to overwrite an existing object\n");
}

TEST_F(Preview, ThirtyTwoItemsAreFlattenedAndThirtyThreeBorrowed) {
  const trans offset = {{0, 0, 5}, vec3_x, vec3_y, vec3_z};
  object_decl *small = spheres(32);
  object_decl *large = spheres(33);
  object_decl *scene = scene_of({small, large}, offset);
  build_previews();
  view_object_decl *small_group = preview_of(small->id);
  view_object_decl *large_group = preview_of(large->id);
  view_object_decl *scene_group = preview_of(scene->id);
  ASSERT_NE(small_group, nullptr);
  ASSERT_NE(large_group, nullptr);
  ASSERT_NE(scene_group, nullptr);
  EXPECT_EQ(small_group->count, 32);
  EXPECT_EQ(large_group->count, 33);
  EXPECT_EQ(small_group->trans.origin.x, small->frame.origin.x);
  // 32 copies of the small group's items, then one item for the large one.
  ASSERT_EQ(scene_group->count, 33);
  const view_object_inst *copy = scene_group->first;
  for (const view_object_inst *item = small_group->first; item; item = item->next) {
    ASSERT_EQ(copy->borrowed, 0);
    EXPECT_EQ(copy->surfaces, item->surfaces);
    EXPECT_EQ(item->surfaces->reference_count, 2);
    EXPECT_EQ(copy->inst, item->inst);
    trans expected = item->trans;
    xform_trans(expected, instance_trans(scene->first, scene));
    expect_near(copy->trans.origin, expected.origin);
    expect_near(copy->trans.X_axis, expected.X_axis);
    copy = copy->next;
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->borrowed, 1);
  EXPECT_EQ(copy->group, large_group);
  EXPECT_EQ(copy->inst, scene->last);
  EXPECT_EQ(copy->bounding_kind, non_planar);
  // The scene's item refers to the root declaration's preview.
  ASSERT_NE(scene_view_object_inst, nullptr);
  EXPECT_EQ(scene_view_object_inst->borrowed, 1);
  EXPECT_EQ(scene_view_object_inst->group, scene_group);
  EXPECT_EQ(scene_view_object_inst->inst, root_object_inst);
  EXPECT_EQ(scene_view_object_inst->bounding_kind, non_planar);
}

TEST_F(Preview, FlatteningMergesAttributesAndCarriesShaderFrames) {
  object_decl *nested = open_decl();
  object_inst *sphere = make_sphere({0, 0, 0}, 2, 0, 360, -90, 90);
  add_primitive(sphere);  // takes the current attributes
  attributes own = *sphere->attributes;
  set_shading_attribute(own, vertex_shading);
  set_inst_attributes(sphere, own);
  end_object();
  object_decl *scene = open_decl();
  add_object_instance(nested, {{1, 0, 0}, vec3_x, vec3_y, vec3_z});
  object_inst *holder = scene->last;
  attributes held = *holder->attributes;
  set_color_attribute(held, {1, 0, 0});
  set_shading_attribute(held, face_shading);
  set_inst_attributes(holder, held);
  set_shader_top(holder, {{0, 3, 0}, vec3_x, vec3_y, vec3_z});
  end_object();
  add_object_instance(scene, identity_trans);
  build_previews();
  const view_object_inst *source = preview_of(nested->id)->first;
  const view_object_inst *copy = preview_of(scene->id)->first;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->attributes->shading, vertex_shading);  // its own wins
  EXPECT_TRUE(copy->attributes->defined[color_attributes]);
  expect_near(copy->attributes->color, {1, 0, 0});
  // No shader of its own: the holder's shader frame seen from the item.
  trans expected = instance_shader_trans(holder);
  expect_near(expected.origin, {-1, 3, 0});
  axes_unxform_trans(expected, make_coord_axes(source->trans));
  expect_near(copy->shader_trans.origin, expected.origin);
  expect_near(copy->shader_trans.X_axis, expected.X_axis);
}

TEST_F(Preview, SameResolutionReusesAndAChangeRebuilds) {
  object_decl *nested = open_decl();
  add_primitive(make_sphere({0, 0, 0}, 1, 0, 360, -90, 90));
  end_object();
  object_decl *scene = scene_of({nested});
  build_previews();
  view_object_decl *group = preview_of(scene->id);
  surface *sphere = group->first->surfaces;
  EXPECT_EQ(sphere->similarity, self_similar);
  EXPECT_EQ(sphere->topology->next_point_id, 2 + 2 * 4 * 3);
  build_previews();
  EXPECT_EQ(preview_of(scene->id), group);
  EXPECT_EQ(group->first->surfaces, sphere);
  EXPECT_EQ(group->count, 1);
  // A new resolution: every preview and the cached sphere are made again.
  set_grid_resolution(8);
  build_previews();
  group = preview_of(scene->id);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count, 1);
  EXPECT_EQ(group->first->surfaces->topology->next_point_id, 2 + 2 * 8 * 7);
  EXPECT_EQ(preview_of(nested->id)->first->surfaces, group->first->surfaces);
  EXPECT_EQ(scene_view_object_inst->group, group);
}

TEST_F(Preview, LightsGiveNoItems) {
  object_decl *lights = open_decl();
  add_primitive(make_point_light(true, 1));
  add_primitive(make_distant_light(false, {0, 0, 1}, 1));
  add_primitive(make_spot_light(false, {0, 0, -1}, 1, 30));
  end_object();
  object_decl *scene = scene_of({lights});
  build_previews();
  ASSERT_NE(preview_of(lights->id), nullptr);
  EXPECT_EQ(preview_of(lights->id)->count, 0);
  EXPECT_EQ(preview_of(lights->id)->first, nullptr);
  EXPECT_EQ(preview_of(scene->id)->count, 0);
}

TEST_F(Preview, ItemsTakeTheBoundingKindOfTheirPrimitive) {
  object_decl *decl = open_decl();
  add_primitive(make_disk({0, 0, 0}, {0, 0, 1}, 1, 0, 360));
  add_primitive(make_plane({0, 0, 0}, {0, 0, 1}));
  add_primitive(make_block({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  end_object();
  object_decl *scene = scene_of({decl});
  build_previews();
  const view_object_inst *item = preview_of(decl->id)->first;
  ASSERT_EQ(preview_of(decl->id)->count, 3);
  EXPECT_EQ(item->bounding_kind, planar);
  EXPECT_EQ(item->next->bounding_kind, infinite_planar);
  EXPECT_EQ(item->next->next->bounding_kind, non_planar);
  // A declaration with a plane makes its scene item infinite.
  EXPECT_TRUE(scene->has_plane);
  EXPECT_EQ(scene_view_object_inst->bounding_kind, infinite_non_planar);
}

// Two metaballs give a chain of two surfaces; every flattened copy holds
// a reference to each of them.
TEST_F(Preview, BlobChainFlattenedTwiceAndReleased) {
  object_decl *nested = open_decl();
  metaball *balls = new_metaball(-0.5, 0, 0, 1, 1);
  balls->next = new_metaball(0.5, 0, 0, 1, 1);
  add_primitive(make_blob(balls, 0.3));
  end_object();
  object_decl *scene = scene_of({nested, nested});
  build_previews();
  const view_object_inst *item = preview_of(nested->id)->first;
  ASSERT_NE(item, nullptr);
  surface *chain = item->surfaces;
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->reference_count, 3);
  EXPECT_EQ(chain->next->reference_count, 3);
  ASSERT_EQ(preview_of(scene->id)->count, 2);
  EXPECT_EQ(preview_of(scene->id)->first->surfaces, chain);
  // The nested preview goes first; the copies keep both surfaces alive.
  unreachable = {nested};
  set_object_decl_walks({first_unreachable, next_unreachable, none, none});
  build_previews();
  EXPECT_EQ(preview_of(nested->id), nullptr);
  EXPECT_EQ(chain->reference_count, 2);
  EXPECT_EQ(chain->next->reference_count, 2);
  free_all_previews();
  EXPECT_EQ(preview_capacity(), 64);
}

TEST_F(Preview, BlobAndVolumeItemsGetATighterFrame) {
  object_decl *decl = open_decl();
  metaball *ball = new_metaball(0, 0, 0, 2, 1);
  add_primitive(make_blob(ball, 0.5));
  end_object();
  scene_of({decl});
  build_previews();
  const view_object_inst *item = preview_of(decl->id)->first;
  ASSERT_NE(item, nullptr);
  // The isosurface lies inside the ball, so its frame is smaller than the
  // ball's box, and every point lies in its unit box.
  EXPECT_LT(item->trans.X_axis.x, instance_trans(decl->first, decl).X_axis.x);
  EXPECT_GT(item->trans.X_axis.x, 0);
  for (const point_geometry *p = item->surfaces->geometry->point_geometries; p; p = p->next)
    EXPECT_LE(std::fabs(p->x), 1 + 1e-5);
}

TEST_F(Preview, UnreachableDeclarationsLoseTheirPreviews) {
  object_decl *kept = spheres(1);
  object_decl *dropped = spheres(1);
  scene_of({kept, dropped});
  build_previews();
  ASSERT_NE(preview_of(dropped->id), nullptr);
  // One with an id beyond the table never had a preview: passed over.
  object_decl *unseen = new_object_decl();
  end_object();
  unseen->id = 500;
  unreachable = {dropped, unseen};
  // The reached ones by default: every listed declaration but those.
  set_object_decl_walks({first_unreachable, next_unreachable, nullptr, nullptr});
  build_previews();
  EXPECT_EQ(preview_of(dropped->id), nullptr);
  EXPECT_NE(preview_of(kept->id), nullptr);
  EXPECT_EQ(preview_capacity(), 64);
  // Built again with nothing about to be freed, the dropped one returns.
  unreachable.clear();
  build_previews();
  EXPECT_NE(preview_of(dropped->id), nullptr);
}

TEST_F(Preview, ItemsFollowTheRayMembersWhenThePictureCastsRays) {
  object_decl *decl = spheres(3);
  object_decl *scene = scene_of({decl});
  ray_object_inst members[3] = {};
  members[0].next = &members[1];
  members[1].next = &members[2];
  ray_object_decl ray_decl = {};
  ray_decl.first = &members[0];
  set_raytracing_decl(&ray_decl, decl->id);
  EXPECT_EQ(ray_decl.object_number, decl->id);
  EXPECT_EQ(raytracing_decl_of(scene->id), nullptr);
  render_state.render_mode = shaded;
  render_state.facets = 0;
  build_previews();
  const view_object_inst *item = preview_of(decl->id)->first;
  for (const ray_object_inst &member : members) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ray_inst, &member);
    item = item->next;
  }
  // A wireframe picture casts no rays: its previews have no links.
  free_all_previews();
  render_state.render_mode = wireframe;
  build_previews();
  for (item = preview_of(decl->id)->first; item; item = item->next)
    EXPECT_EQ(item->ray_inst, nullptr);
}

// The object instances, the preview items drawn from them and the ray
// members made from them hold one attributes record, each a holder: the
// record stays while any of them is left and goes with the last.
TEST_F(Preview, InstancesTheirItemsAndTheirRayMembersHoldOneAttributesRecord) {
  attributes red = default_attributes;
  set_color_attribute(red, {1, 0, 0});
  set_top_attributes(object_attributes_stack, red);
  object_decl *decl = spheres(3);
  new_ray_object_decl();
  ray_object_decl *ray_decl = current_ray_object_decl();
  precalc_object(decl);
  end_ray_object_decl();
  set_raytracing_decl(ray_decl, decl->id);
  render_state.render_mode = shaded;
  render_state.facets = 0;
  build_previews();
  const attributes *record = decl->first->attributes;
  expect_near(record->color, {1, 0, 0}, 0);
  const view_object_inst *item = preview_of(decl->id)->first;
  const ray_object_inst *member = ray_decl->first;
  for (const object_inst *inst = decl->first; inst; inst = inst->next) {
    ASSERT_NE(item, nullptr);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(inst->attributes, record);
    EXPECT_EQ(item->attributes, record);
    EXPECT_EQ(item->ray_inst, member);
    EXPECT_EQ(member->attributes, record);
    item = item->next;
    member = member->next;
  }
  EXPECT_EQ(shared_attributes_count(), 1u);
  free_all_previews();
  EXPECT_EQ(shared_attributes_count(), 1u);  // the instances and members
  free_object_decl(decl);
  EXPECT_EQ(shared_attributes_count(), 1u);  // the members
  free_ray_object_decl(ray_decl);
  EXPECT_EQ(shared_attributes_count(), 0u);
}

// A declaration holding one point list of two points.
object_inst *two_points() {
  points *p = new_points();
  add_point_vertex(p, 0, 0, 0);
  add_point_vertex(p, 1, 1, 1);
  return make_point(p);
}

// Before a ray-traced picture of unit shapes only, the previews are owed:
// none is made and the scene has no item until the next build_previews,
// which ties the owed ones to the ray members as the ray-traced picture
// would have, whatever the render state has become.
TEST_F(Preview, RayTracedUnitShapesOweTheirPreviews) {
  object_decl *decl = spheres(2);
  object_decl *scene = scene_of({decl});
  ray_object_inst members[2] = {};
  members[0].next = &members[1];
  ray_object_decl ray_decl = {};
  ray_decl.first = &members[0];
  set_raytracing_decl(&ray_decl, decl->id);
  build_previews();  // an earlier picture's scene item
  free_all_previews();
  ASSERT_NE(scene_view_object_inst, nullptr);
  render_state.render_mode = shaded;
  render_state.facets = 0;
  build_previews_for_ray_tracing();
  EXPECT_EQ(preview_of(decl->id), nullptr);
  EXPECT_EQ(preview_of(scene->id), nullptr);
  EXPECT_EQ(scene_view_object_inst, nullptr);
  render_state.render_mode = wireframe;
  build_previews();
  ASSERT_NE(preview_of(decl->id), nullptr);
  const view_object_inst *item = preview_of(decl->id)->first;
  for (const ray_object_inst &member : members) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ray_inst, &member);
    item = item->next;
  }
  ASSERT_NE(scene_view_object_inst, nullptr);
  EXPECT_EQ(scene_view_object_inst->group, preview_of(scene->id));
  // Owed once only: built again, a preview follows the state it is built in.
  free_all_previews();
  build_previews();
  EXPECT_EQ(preview_of(decl->id)->first->ray_inst, nullptr);
}

// A kind whose preview items the ray tracer reads, in the scene directly
// or through a flattened declaration, has every preview built at once.
TEST_F(Preview, RayTracerReadersAreBuiltAtOnce) {
  for (bool nested_deeper : {false, true}) {
    SCOPED_TRACE(nested_deeper);
    object_decl *shapes = open_decl();
    add_primitive(make_sphere({0, 0, 0}, 1, 0, 360, -90, 90));
    add_primitive(two_points());
    end_object();
    object_decl *middle = shapes;
    if (nested_deeper) middle = scene_of({shapes});
    object_decl *scene = scene_of({middle, spheres(1)});
    render_state.render_mode = shaded;
    render_state.facets = 0;
    build_previews_for_ray_tracing();
    ASSERT_NE(preview_of(scene->id), nullptr);
    EXPECT_EQ(preview_of(scene->id)->count, 3);
    ASSERT_NE(scene_view_object_inst, nullptr);
    EXPECT_EQ(scene_view_object_inst->group, preview_of(scene->id));
    free_all_previews();
  }
}

// A change of grid resolution drops what is owed with the previews: they
// are made for the picture that builds them.
TEST_F(Preview, AResolutionChangeDropsOwedPreviews) {
  object_decl *decl = spheres(1);
  scene_of({decl});
  ray_object_inst member = {};
  ray_object_decl ray_decl = {};
  ray_decl.first = &member;
  set_raytracing_decl(&ray_decl, decl->id);
  render_state.render_mode = shaded;
  render_state.facets = 0;
  build_previews_for_ray_tracing();
  render_state.render_mode = wireframe;
  set_grid_resolution(6);
  build_previews();
  ASSERT_NE(preview_of(decl->id), nullptr);
  EXPECT_EQ(preview_of(decl->id)->first->ray_inst, nullptr);
  set_grid_resolution(4);
}

TEST_F(Preview, RunStartKeepsTheGridAndEmptiesTheTable) {
  object_decl *scene = scene_of({spheres(2)});
  build_previews();
  EXPECT_GT(preview_capacity(), 0);
  view_object_decl *group = preview_of(scene->id);
  ASSERT_NE(group, nullptr);
  free_all_previews();
  reset_run_modules();
  EXPECT_EQ(preview_capacity(), 0);
  EXPECT_EQ(raytracing_decl_of(1), nullptr);
  EXPECT_EQ(top_ray_object_inst, nullptr);
  // A sphere can still be tessellated after the second reset.
  surface *s = sphere_b_rep(0, 180, -90, 90);
  ASSERT_NE(s, nullptr);
  release_surface(s);
}

}  // namespace
