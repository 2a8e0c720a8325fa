// The ray object database as pictures leave it: whole KEPL programs run
// inside the test process, then the database is read back; and the
// freeing rules of its records, tried on records made directly.
#include "base/console.h"
#include "lang/run/interpreter.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry.h"
#include "scene/ray_objects.h"
#include "app/run_start.h"
#include "parse_support.h"
#include "run_support.h"
#include "stop_cases.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace {

// The database globals stay filled after the run returns, so a test reads them straight away. The
// tests take an empty result to mean the program printed no message.
std::string run_in_process(const std::string &program) { return run_program_here(program); }

// Small pictures: these tests look at the database, not at the pixels
// that every ray-traced picture now traces.
const std::string ray_traced =
    " with show_pictures = false; render_mode = shaded; facets = 0; width = 16; height = 12; is\n";

// The ray object declaration of the scene's root: the picture's own.
const ray_object_decl *scene_ray_decl() {
  // Null means the run left no root instance. Callers assert on the result before following it.
  if (!root_object_inst) return nullptr;
  // The root must instance a declaration: std::get throws if its data holds another alternative.
  return raytracing_decl_of(std::get<object_decl *>(root_object_inst->data)->id);
}

// Each call of ball has a different argument, so no two can share a declaration and the ids run
// past 64.
TEST(Precalc, APictureOfMoreThan64DeclarationsHasOneForEach) {
  std::string out = run_in_process(
      "do pic;\nobject ball integer n; is sphere at n 0 0; end;\n"
      "picture pic" + ray_traced + "  integer i;\n  for i = 1 .. 70 do ball i; end;\nend;\n");
  EXPECT_EQ(out, "");
  int declarations = 0;
  for (const object_decl *d = object_decl_list.head; d; d = d->next) {
    // Looking up by id and then comparing object_number checks both directions: the slot leads to
    // the record, and the record names the slot it sits in.
    const ray_object_decl *r = raytracing_decl_of(d->id);
    ASSERT_NE(r, nullptr) << d->id;
    EXPECT_EQ(r->object_number, d->id);
    declarations++;
  }
  EXPECT_EQ(declarations, 71);  // the 70 balls and the picture
  const ray_object_decl *scene = scene_ray_decl();
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(top_ray_object_inst, nullptr);
  // Kind 0 marks an instance of a declaration; primitives count from 1.
  EXPECT_EQ(top_ray_object_inst->kind, 0);
  EXPECT_EQ(top_ray_object_inst->decl, scene);
  // Each ball is one sphere, flattened into the picture at its place,
  // with bounds of that place.
  EXPECT_EQ(scene->member_count, 70);
  int n = 0;
  // Walking the chain checks that the stored member_count agrees with the links.
  for (const ray_object_inst *m = scene->first; m; m = m->next) {
    n++;
    EXPECT_EQ(m->kind, int(primitive_kind::sphere));
    vec3 centre = vec3_zero;
    // The origin sent through the member's frame gives the sphere's centre, to compare with the
    // bounds.
    axes_xform_point(centre, m->object_frame);
    vec3 corner_sum = vec3_zero;
    // The eight corners of a box average to its centre. With x from 4 to 6, four corners at 4 and
    // four at 6 sum to 40, and 40 / 8 = 5.
    for (const vec3 &c : inst_bounds(m).corners) corner_sum = vec3_add(corner_sum, c);
    vec3 bounds_centre = vec3_scale(corner_sum, 1.0f / 8);
    expect_near(bounds_centre, centre, 1e-4);
    EXPECT_NE(m->master, m);  // a copy of the ball's own sphere
  }
  EXPECT_EQ(n, 70);
  EXPECT_EQ(scene->last->next, nullptr);
}

// The limit is inclusive: a nested declaration of up to 32 members is copied into its holder,
// while a larger one stays a single member that points to it. Row 33 also makes a plane, so it has
// 34 members.
TEST(Precalc, ThirtyTwoMembersAreFlattenedAndThirtyThreeAreShared) {
  std::string out = run_in_process(
      "do pic;\n"
      "object row integer k; is\n  integer i;\n  for i = 1 .. k do sphere at i 0 0; end;\n"
      "  if k = 33 then plane; end;\nend;\n"
      "picture pic" + ray_traced + "  row 32;\n  row 33;\n  point_light;\nend;\n");
  EXPECT_EQ(out, "");
  const ray_object_decl *scene = scene_ray_decl();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->member_count, 33);  // 32 copies, one kind-0 instance, no light
  int spheres = 0, shared = 0;
  for (const ray_object_inst *m = scene->first; m; m = m->next) {
    if (m->kind == int(primitive_kind::sphere)) spheres++;
    if (m->kind == 0) {
      shared++;
      ASSERT_NE(m->decl, nullptr);
      EXPECT_EQ(m->decl->member_count, 34);
      // The instance must point to the very record in the table, not to a duplicate of it.
      EXPECT_EQ(raytracing_decl_of(m->decl->object_number), m->decl);
      EXPECT_EQ(m->decl->has_plane, 1);
    }
  }
  // Spheres inside the shared row do not show up in this walk, so the 32 all come from the first
  // row.
  EXPECT_EQ(spheres, 32);
  EXPECT_EQ(shared, 1);
  // The plane lies only in the shared declaration.
  EXPECT_EQ(scene->has_plane, 1);
}

TEST(Precalc, MembersOfEveryKindAreMadeAndLightsLeftOut) {
  std::string out = run_in_process("do pic;\ninclude '" + std::string(TSL_SOURCE_DIR) +
                                   "/tests/fixtures/every_shape.kepl';\n"
                                   "picture pic" + ray_traced + "  thing;\nend;\n");
  EXPECT_EQ(out, "");
  const object_decl *thing = nullptr;
  // The list is walked to its end, so a later declaration of the same name would win.
  for (const object_decl *d = object_decl_list.head; d; d = d->next)
    if (d->name == "thing") thing = d;
  ASSERT_NE(thing, nullptr);
  const ray_object_decl *r = raytracing_decl_of(thing->id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->member_count, 21);  // every kind but the lights
  // The fixture makes its shapes in the order of their kind numbers, so the nth member has kind n,
  // from 1 to 21.
  int kind = 1;
  for (const ray_object_inst *m = r->first; m; m = m->next, kind++) {
    EXPECT_EQ(m->kind, kind);
    // A member made directly from a primitive is its own master; flattened copies point back to
    // such a member.
    EXPECT_EQ(m->master, m);
    // These four kinds carry mesh data here; for the other kinds the pointer must be null.
    bool meshed = kind == 12 || kind == 16 || kind == 17 || kind == 21;
    EXPECT_EQ(m->mesh_data != nullptr, meshed) << kind;
  }
  EXPECT_EQ(r->has_plane, 1);
}

// A picture of frame-dependent objects, called frames times by an anim.
ray_object_pool_counts pools_after_anim(int frames) {
  // The arguments slide by one each frame. Frame 1 asks for ball 1 and, through crowd 1, balls 2
  // to 41; frame 2 asks for ball 2 and balls 3 to 42. Each frame thus needs 41 balls, of which one
  // is new, and a new crowd, while older declarations fall out of use.
  std::string out = run_in_process(
      "do film;\ninclude '" + std::string(TSL_SOURCE_DIR) + "/tests/fixtures/every_shape.kepl';\n"
      "object ball integer n; is sphere at n 0 0; thing; end;\n"
      "object crowd integer n; is\n  integer i;\n  for i = 1 .. 40 do ball (n + i); end;\nend;\n"
      "integer frame_count = 0;\n"
      "picture scene" + ray_traced +
      "  frame_count = frame_count + 1;\n  crowd frame_count;\n  ball frame_count;\nend;\n"
      "anim film is\n  integer i;\n  for i = 1 .. " + std::to_string(frames) +
      " do scene; end;\nend;\n");
  EXPECT_EQ(out, "");
  return ray_object_pools();
}

TEST(Precalc, AnAnimKeepsOneDeclarationPerLiveObjectDeclaration) {
  for (int frames : {1, 2, 7}) {
    SCOPED_TRACE(frames);
    pools_after_anim(frames);
    int live = 0, objects = 0;
    for (const ray_object_decl *d = ray_object_decls.head; d; d = d->next) live++;
    for (const object_decl *d = object_decl_list.head; d; d = d->next) {
      objects++;
      const ray_object_decl *r = raytracing_decl_of(d->id);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->object_number, d->id);
    }
    // Every object declaration was found to have its own record, so equal counts leave no room for
    // a stale one from an earlier frame.
    EXPECT_EQ(live, objects);
  }
}

TEST(Precalc, PoolCountsPlateauOverAnAnim) {
  // A record lost per frame would show up 45 times over between the two runs.
  ray_object_pool_counts early = pools_after_anim(5);
  ray_object_pool_counts late = pools_after_anim(50);
  // Without these two checks, pools that stayed at zero would pass the comparisons below.
  EXPECT_GT(early.insts, 0u);
  EXPECT_GT(early.mesh_data, 0u);
  EXPECT_EQ(late.decls, early.decls);
  EXPECT_EQ(late.insts, early.insts);
  EXPECT_EQ(late.mesh_data, early.mesh_data);
}

class RayObjectRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec3();
    init_trans();
    init_coord_axes();
    reset_unit_extents();
    init_geometry();
    // The tests expect an empty declaration list and fresh free lists, so records of an earlier
    // test must not remain.
    reset_precalc();
  }
};

// Each instance record has a mailbox of its own, found by its serial: a
// reused record keeps its serial and starts with its mailbox empty, and a
// copy of another instance keeps its own.
TEST_F(RayObjectRecords, EveryRecordHasItsOwnMailbox) {
  ray_object_inst *a = new_ray_object_inst();
  ray_object_inst *b = new_ray_object_inst();
  EXPECT_NE(a->serial, b->serial);
  scene_thread.ray_mailboxes[a->serial] = 7;
  scene_thread.ray_mailboxes[b->serial] = 8;
  // The copy takes a's contents but not its serial, and b's mark of 8 is cleared because it
  // belonged to the old contents.
  copy_ray_object_inst(b, *a);
  EXPECT_NE(b->serial, a->serial);
  EXPECT_EQ(scene_thread.ray_mailboxes[a->serial], 7u);
  EXPECT_EQ(scene_thread.ray_mailboxes[b->serial], 0u);
  // Read before the record is given up, to compare with the one handed out next.
  const int serial = a->serial;
  recycle_ray_object_inst(a);
  ray_object_inst *reused = new_ray_object_inst();
  EXPECT_EQ(reused->serial, serial);
  EXPECT_EQ(scene_thread.ray_mailboxes[serial], 0u);
  recycle_ray_object_inst(reused);
  recycle_ray_object_inst(b);
}

TEST_F(RayObjectRecords, SweptShapesFreeTheirOwnMeshDataOnly) {
  const primitive_kind kinds[] = {primitive_kind::sphere, primitive_kind::cylinder,
                                  primitive_kind::paraboloid};
  for (primitive_kind kind : kinds) {
    SCOPED_TRACE(int(kind));
    // Each kind starts with an empty free list; otherwise a record left from the previous pass
    // could be handed out and upset the pointer checks.
    reset_precalc();
    ray_mesh_data *shared = new_ray_mesh_data();
    // Freeing an instance releases its mesh data if the instance is its own master and the data is
    // not the one registered here for its kind. The copy fails the first condition, the sharer the
    // second, and the master meets both.
    shared_ray_mesh_data[int(kind)] = shared;
    ray_mesh_data *own = new_ray_mesh_data();
    ray_object_inst *master = new_ray_object_inst();
    master->kind = int(kind);
    master->master = master;
    master->mesh_data = own;
    ray_object_inst *copy = new_ray_object_inst();
    *copy = *master;  // as flattening copies it
    ray_object_inst *sharer = new_ray_object_inst();
    sharer->kind = int(kind);
    sharer->master = sharer;
    sharer->mesh_data = shared;
    free_ray_object_inst(copy);
    free_ray_object_inst(sharer);
    // Freeing takes the pointer by reference and nulls it.
    EXPECT_EQ(copy, nullptr);
    // Neither the copy nor the sharer released a record: the next one is
    // a new one.
    ray_mesh_data *next = new_ray_mesh_data();
    EXPECT_NE(next, own);
    EXPECT_NE(next, shared);
    free_ray_object_inst(master);
    EXPECT_EQ(new_ray_mesh_data(), own);  // the master's came back
  }
}

// A new declaration becomes the current one, and members are added to whichever is current, so a
// receives the plane without being named.
TEST_F(RayObjectRecords, FreeingADeclarationEmptiesItsSlotAndTheList) {
  ray_object_decl *a = new_ray_object_decl();
  set_raytracing_decl(a, 3);
  ray_object_inst *m = new_ray_object_inst();
  // The kind is set first because the declaration's has_plane flag depends on it.
  m->kind = int(primitive_kind::plane);
  place_ray_object_inst(m, identity_coord_axes, default_attributes, identity_coord_axes);
  add_ray_object_inst(m);
  EXPECT_EQ(a->has_plane, 1);
  EXPECT_EQ(a->member_count, 1);
  // Ending a declaration closes it but keeps it in the live list and in its slot until it is
  // freed.
  end_ray_object_decl();
  EXPECT_EQ(current_ray_object_decl(), nullptr);
  EXPECT_EQ(ray_object_decls.head, a);
  ray_object_decl *slot = a;
  free_ray_object_decl(slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(raytracing_decl_of(3), nullptr);
  EXPECT_EQ(ray_object_decls.head, nullptr);
  EXPECT_EQ(ray_object_decls.tail, nullptr);
}

TEST_F(RayObjectRecords, ADeclInstWithNoneCurrentReplacesTheTopLevelInstance) {
  ray_object_decl *d = new_ray_object_decl();
  // With the declaration closed, the instances made below have no holder to join and become the
  // top-level one instead.
  end_ray_object_decl();
  ray_object_inst *first = new_decl_inst(d, identity_coord_axes, default_attributes,
                                         identity_coord_axes);
  EXPECT_EQ(top_ray_object_inst, first);
  ray_object_inst *second = new_decl_inst(d, identity_coord_axes, default_attributes,
                                          identity_coord_axes);
  EXPECT_EQ(top_ray_object_inst, second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(new_ray_object_inst(), first);  // the first went back to the free list
}

TEST_F(RayObjectRecords, AHitPathDeeperThanItsSlotsStops) {
  ray_hit hit = {};
  ray_object_inst inst = {};
  // Exactly ray_hit_path_size pushes fill the path without stopping; the limit itself is allowed.
  for (int i = 0; i < ray_hit_path_size; i++) push_ray_hit_path(hit, &inst);
  EXPECT_EQ(hit.path_count, ray_hit_path_size);
  expect_stops(255, {{[] {
                        ray_hit deep = {};
                        ray_object_inst member = {};
                        // The bound is inclusive, so this makes one push more than there are
                        // slots.
                        for (int i = 0; i <= ray_hit_path_size; i++)
                          push_ray_hit_path(deep, &member);
                      },
                      "Error - objects nested too deeply for the ray tracer\n"},
                     {[] {
                        // This opens 257 declarations and ends none, which overruns the stack of
                        // open ones. The last case ends one when none is open.
                        for (int i = 0; i <= 256; i++) new_ray_object_decl();
                      },
                      "Error - stack overflow\n"},
                     {[] { end_ray_object_decl(); }, "Error - stack underflow\n"}});
}

}  // namespace
