/*
 * Exercises the scene-building code: declarations are opened, filled with placed instances, closed
 * and freed, and the resulting frames, flags, links and shared records are checked. The usual path
 * is new_object_decl, then add_shape or add_object_instance, then end_object, which works out the
 * declaration's frame; instance_trans then gives an instance's placement relative to that frame.
 * Much of the state is global (transformation and attribute stacks, current declaration, free
 * lists), so the fixture sets it up again before each test. Checks on reuse compare addresses: a
 * freed record is expected back from the next matching allocation. Cases that end in a fatal stop
 * go through run_to_stop or expect_stops, which compare exit status and output.
 */
#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/shared_attributes.h"
#include "scene/state_vars.h"
#include "stop_cases.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Googletest builds a fresh fixture per test, but the scene state lives outside it, so SetUp has
// to restore that state explicitly. A test may therefore leave a declaration open or a stack top
// changed without affecting the next one.
class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_coord_axes();
    init_trans_stack();
    init_attr_stack();
    init_attributes();
    reset_shared_attributes();
    reset_state_vars();
    reset_unit_extents();
    reset_polygons();
    reset_volumes();
    init_syntax_tree();
    init_geometry();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

// The axes carry length as well as direction: for a box frame they are half-extents, so {2, 0, 0}
// means the box reaches 2 to either side of the origin along x.
trans frame(vec3 origin, vec3 x, vec3 y, vec3 z) { return {origin, x, y, z}; }

// A tolerance of 0 asks for exact values and is used where a trans should be passed through
// without arithmetic; the default leaves room for float rounding in composed or inverted ones.
void expect_trans(const trans &got, const trans &expected, double tolerance = 1e-6) {
  expect_near(got.origin, expected.origin, tolerance);
  expect_near(got.X_axis, expected.X_axis, tolerance);
  expect_near(got.Y_axis, expected.Y_axis, tolerance);
  expect_near(got.Z_axis, expected.Z_axis, tolerance);
}

// A primitive of the kind at frame t, added to the current declaration.
object_inst *add_shape(primitive_kind kind, trans t) {
  // The placement is set before add_primitive, which combines the instance with the state current
  // at that moment. With no declaration open the instance is released instead, so the returned
  // pointer is usable only if a declaration was open.
  object_inst *inst = new_object_inst(kind);
  set_placed_trans(inst, t);
  add_primitive(inst);
  return inst;
}

// A unit sphere scaled by 2 about (1, 1, 1), so its box runs from -1 to 3 on all three axes.
const trans sphere_at_111 = frame({1, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2});

// The box has centre (1, 1, 1) and half-extents 2, the same numbers as the sphere's own placement.
// Re-expressed in that frame the sphere becomes the identity, while placed_trans still returns the
// values it was given.
TEST_F(Geometry, OneSphereGivesItsBoxAsTheFrame) {
  object_decl *decl = new_object_decl();
  EXPECT_EQ(current_object_decl, decl);
  object_inst *sphere = add_shape(primitive_kind::sphere, sphere_at_111);
  EXPECT_EQ(decl->count, 1);
  end_object();
  EXPECT_EQ(current_object_decl, nullptr);
  expect_trans(decl->frame, sphere_at_111);
  expect_trans(instance_trans(sphere, decl), identity_trans);
  expect_trans(placed_trans(sphere), sphere_at_111, 0);  // kept as it was placed
  EXPECT_EQ(object_decl_list.head, decl);
  EXPECT_EQ(object_decl_list.tail, decl);
  EXPECT_EQ(decl->has_light, 0);
  EXPECT_EQ(decl->has_plane, 0);
}

// A disk facing z has a box with no depth, which would give a zero Z axis and a frame that cannot
// be inverted; 1e-6 is used in its place. The tolerance is tightened to 1e-9 because the default
// of 1e-6 would accept a zero axis too.
TEST_F(Geometry, LoneDiskGetsAThinFrame) {
  object_decl *decl = new_object_decl();
  add_shape(primitive_kind::disk, frame({0, 0, 3}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}));
  end_object();
  expect_trans(decl->frame, frame({0, 0, 3}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1e-6f}), 1e-9);
}

// An empty declaration, or one holding just planes and lights, has no finite box to take a frame
// from. The frame stays exactly the identity, so instance trans and placed trans agree to the last
// digit.
TEST_F(Geometry, PlanesAndLightsKeepTheIdentityFrame) {
  object_decl *empty = new_object_decl();
  end_object();
  expect_trans(empty->frame, identity_trans, 0);

  object_decl *decl = new_object_decl();
  trans plane_frame = frame({0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The plane's pointer is kept so its trans can be read after end_object; the light matters here
  // just for the flag it sets and for not widening the frame.
  object_inst *plane = add_shape(primitive_kind::plane, plane_frame);
  add_shape(primitive_kind::point_light, frame({0, 0, 9}, vec3_x, vec3_y, vec3_z));
  end_object();
  expect_trans(decl->frame, identity_trans, 0);
  expect_trans(instance_trans(plane, decl), plane_frame, 0);
  EXPECT_EQ(decl->has_plane, 1);
  EXPECT_EQ(decl->has_light, 1);
  EXPECT_EQ(object_decl_list.head, empty);
  EXPECT_EQ(object_decl_list.tail, decl);
}

// The plane adds nothing to the box, yet its trans must still be moved into the sphere's frame:
// (1, 1, 0) less the centre (1, 1, 1), halved, is (0, 0, -0.5), and the Z axis of length 4 becomes
// 2.
TEST_F(Geometry, PlaneBesideASphereIsReExpressedInItsBox) {
  object_decl *decl = new_object_decl();
  add_shape(primitive_kind::sphere, sphere_at_111);
  object_inst *plane =
      add_shape(primitive_kind::plane, frame({1, 1, 0}, vec3_x, vec3_y, {0, 0, 4}));
  end_object();
  expect_trans(decl->frame, sphere_at_111);
  expect_trans(instance_trans(plane, decl),
               frame({0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}));
}

// The object trans moves the cone from x = 1 to x = 11. The shader trans at (0, 2, 0) is then seen
// from the cone: (0 - 11, 2 - 0, 0) divided by the cone's scale of 2 gives (-5.5, 1, 0), with axes
// of length 0.5.
TEST_F(Geometry, AddingTakesTheCurrentState) {
  // Colour, stack tops and shading must all be in place before the cone is added, since the add is
  // what reads them; later changes would not reach it.
  render_state.kind_colors[int(primitive_kind::cone)] = {1, 0, 0};
  set_top_trans(object_trans_stack, frame({10, 0, 0}, vec3_x, vec3_y, vec3_z));
  set_top_trans(shader_trans_stack, frame({0, 2, 0}, vec3_x, vec3_y, vec3_z));
  attributes a = default_attributes;
  set_shading_attribute(a, pixel_shading);
  set_top_attributes(object_attributes_stack, a);

  new_object_decl();
  object_inst *cone = add_shape(primitive_kind::cone, frame({1, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
  // Kept in a local because end_object clears current_object_decl, and the trans is read again
  // afterwards. Until then the frame has not been fitted, so instance_trans gives the composed
  // placement itself.
  object_decl *holder = current_object_decl;
  expect_trans(instance_trans(cone, holder), frame({11, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
  // The shader trans in the cone's own axes.
  expect_trans(instance_shader_trans(cone),
               frame({-5.5f, 1, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}));
  EXPECT_EQ(cone->attributes->shading, pixel_shading);
  EXPECT_TRUE(cone->attributes->defined[shading_attributes]);
  EXPECT_TRUE(cone->attributes->defined[default_color_attributes]);
  expect_near(cone->attributes->default_color, {1, 0, 0}, 0);
  end_object();
  // The frame re-expresses the trans; the shader trans stays as it was.
  expect_trans(instance_trans(cone, holder), identity_trans);
  expect_trans(instance_shader_trans(cone),
               frame({-5.5f, 1, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}));
}

// Instances added under the identity shader transformation keep no shader
// top; those added under another share one record while it stays the top.
TEST_F(Geometry, ShaderTopsAreSharedAndTheIdentityIsNone) {
  // With no shader top the shader trans is simply the inverse of the placement: a sphere at x = 1
  // sees the shader origin at x = -1.
  new_object_decl();
  object_inst *plain = add_shape(primitive_kind::sphere, frame({1, 0, 0}, vec3_x, vec3_y, vec3_z));
  EXPECT_EQ(plain->shader_top, nullptr);
  expect_trans(instance_shader_trans(plain), frame({-1, 0, 0}, vec3_x, vec3_y, vec3_z), 0);
  const trans lifted = frame({0, 0, 4}, vec3_x, vec3_y, vec3_z);
  set_top_trans(shader_trans_stack, lifted);
  object_inst *a = add_shape(primitive_kind::sphere, frame({0, 0, 0}, vec3_x, vec3_y, vec3_z));
  object_inst *b = add_shape(primitive_kind::sphere, frame({0, 0, 2}, vec3_x, vec3_y, vec3_z));
  // A null check first, since two null tops would also compare equal and the sharing check below
  // would pass without proving anything.
  ASSERT_NE(a->shader_top, nullptr);
  EXPECT_EQ(a->shader_top, b->shader_top);
  // The shader origin at z = 4 seen from an instance at z = 2 lies at z = 2.
  expect_trans(instance_shader_trans(b), frame({0, 0, 2}, vec3_x, vec3_y, vec3_z), 0);
  // Giving b another top must not write through the record it shares with a, so b gets a different
  // one and a's still reads as lifted. Setting the identity takes b back to having none.
  set_shader_top(b, frame({0, 0, 5}, vec3_x, vec3_y, vec3_z));
  EXPECT_NE(a->shader_top, b->shader_top);
  expect_trans(*a->shader_top, lifted, 0);
  set_shader_top(b, identity_trans);
  EXPECT_EQ(b->shader_top, nullptr);
  end_object();
}

// Instances made under the same state share one attributes record; a
// changed state gives another; the records go with the last instance.
TEST_F(Geometry, InstancesShareEqualAttributes) {
  // Only the cone's kind colour is changed, so the cone's record differs from the spheres' by its
  // default colour, while the third sphere's differs by the red set on the attribute stack.
  render_state.kind_colors[int(primitive_kind::cone)] = {0, 1, 0};
  object_decl *decl = new_object_decl();
  object_inst *first = add_shape(primitive_kind::sphere, frame({0, 0, 0}, vec3_x, vec3_y, vec3_z));
  object_inst *second = add_shape(primitive_kind::sphere, frame({3, 0, 0}, vec3_x, vec3_y, vec3_z));
  object_inst *cone = add_shape(primitive_kind::cone, frame({6, 0, 0}, vec3_x, vec3_y, vec3_z));
  attributes red = default_attributes;
  set_color_attribute(red, {1, 0, 0});
  set_top_attributes(object_attributes_stack, red);
  object_inst *third = add_shape(primitive_kind::sphere, frame({9, 0, 0}, vec3_x, vec3_y, vec3_z));
  end_object();
  EXPECT_EQ(first->attributes, second->attributes);
  EXPECT_NE(cone->attributes, first->attributes);  // another kind colour
  EXPECT_NE(third->attributes, first->attributes);
  expect_near(third->attributes->color, {1, 0, 0}, 0);
  // Four instances held the three distinct records; freeing the declaration must drop all those
  // holds. The count can be compared with zero because SetUp resets the shared attributes.
  free_object_decl(decl);
  EXPECT_EQ(shared_attributes_count(), 0u);
}

// The usual sweeps are shared records; others are the instance's own,
// and setting them again keeps every value the instance was given.
TEST_F(Geometry, KindParametersShareTheUsualSweeps) {
  object_inst *a = new_object_inst(primitive_kind::sphere);
  object_inst *b = new_object_inst(primitive_kind::sphere);
  EXPECT_EQ(a->kind_parameters, b->kind_parameters);  // none: all 0
  struct sweeps {
    float u0, u1, v0, v1;
    bool shared;
  };
  // The case with -0.0f looks like the shared 0 to 360 sweep, since -0 equals 0 in a float
  // comparison. It must get its own record, or the sign of the zero, checked with signbit below,
  // would be lost.
  const sweeps cases[] = {{0, 360, -90, 90, true}, {0, 360, 0, 0, true},
                          {0, 0, 0, 0, true},      {0, 180, -90, 90, false},
                          {-0.0f, 360, 0, 0, false}, {10, 20, 30, 40, false}};
  for (const sweeps &c : cases) {
    SCOPED_TRACE(c.u1);
    set_kind_parameters(a, c.u0, c.u1, c.v0, c.v1);
    set_kind_parameters(b, c.u0, c.u1, c.v0, c.v1);
    // Pointers are compared, not values: both instances hold equal numbers in every case, and just
    // the usual sweeps may come from one common record.
    EXPECT_EQ(a->kind_parameters == b->kind_parameters, c.shared);
    EXPECT_EQ(a->kind_parameters[1], c.u1);
    EXPECT_EQ(a->kind_parameters[3], c.v1);
    EXPECT_EQ(std::signbit(a->kind_parameters[0]), std::signbit(c.u0));
  }
  // After the last case a and b each have a record of their own. Rewriting a's keeps its address,
  // and b still reads 10 from that last case, so the write stayed inside a's record.
  set_kind_parameters(a, 1, 2, 3, 4);
  const float *own = a->kind_parameters;
  set_kind_parameters(a, 5, 6, 7, 8);  // the instance's record rewritten
  EXPECT_EQ(a->kind_parameters, own);
  EXPECT_EQ(b->kind_parameters[0], 10);
  EXPECT_EQ(a->kind_parameters[2], 7);
}

// The ray tracer's copy of an instance's kind data holds the values of
// the records the instance owns; other kinds are copied as they are.
TEST_F(Geometry, KindDataByValue) {
  // A mesh and a blob keep their data in a record reached through the instance, and the copy must
  // hold that record's values. Cone, light and sphere carry a plain float, a light_data and
  // nothing at all.
  object_inst *mesh_inst = new_object_inst(primitive_kind::mesh);
  mesh *m = new_mesh();
  set_mesh_data(mesh_inst, m, true);
  kind_data copy = instance_kind_data(mesh_inst);
  // Asserted rather than expected, because std::get on a variant holding another alternative
  // throws.
  ASSERT_TRUE(std::holds_alternative<mesh_data>(copy));
  EXPECT_EQ(std::get<mesh_data>(copy).mesh, m);
  EXPECT_EQ(std::get<mesh_data>(copy).smooth, 1);
  object_inst *blob_inst = new_object_inst(primitive_kind::blob);
  metaball *ball = new_metaball(0, 0, 0, 1, 1);
  set_blob_data(blob_inst, 0.25f, {1, 2, 3}, ball);
  copy = instance_kind_data(blob_inst);
  ASSERT_TRUE(std::holds_alternative<blob_data>(copy));
  EXPECT_EQ(std::get<blob_data>(copy).threshold, 0.25f);
  expect_near(std::get<blob_data>(copy).axis_scales, {1, 2, 3}, 0);
  EXPECT_EQ(std::get<blob_data>(copy).metaballs, ball);
  object_inst *cone = new_object_inst(primitive_kind::cone);
  cone->data = 0.5f;
  EXPECT_EQ(std::get<float>(instance_kind_data(cone)), 0.5f);
  object_inst *light = new_object_inst(primitive_kind::spot_light);
  light->data = light_data{1, 30};
  EXPECT_EQ(std::get<light_data>(instance_kind_data(light)).spot_angle, 30);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      instance_kind_data(new_object_inst(primitive_kind::sphere))));
}

// A placed trans comes back bit for bit; only one whose axes are the unit
// axes scaled alike is kept without a record of its own, and one whose Z
// axis is the cross of its X and Y axes (a triangle's) in a record
// without it.
TEST_F(Geometry, PlacedTransKeepsEveryBit) {
  struct placed_case {
    const char *name;
    trans t;
    placed_form form;
  };
  // These values are binary fractions whose cross product, (2.03125, 0.6875, 1.1875), is exact in
  // float, so the crossed form can reproduce the Z axis without any rounding.
  const vec3 x = {0.5f, 0.25f, -1}, y = {-0.75f, 2, 0.125f};
  const vec3 crossed = vec3_cross(x, y);
  // The order of the cases matters, since they are all applied to one instance: the later ones
  // make it switch from a full record to a crossed or compact form and back, where leftovers from
  // the previous form could show. The nextafter case moves crossed.z by the smallest float step,
  // enough to rule out the crossed form.
  const placed_case cases[] = {
      {"scaled alike", frame({1, 2, 3}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}), placed_compact},
      {"zero", frame({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), placed_compact},
      {"negative scale", frame({1, 0, 0}, {-2, 0, 0}, {0, -2, 0}, {0, 0, -2}), placed_compact},
      {"a negative zero", frame({1, 0, 0}, {2, -0.0f, 0}, {0, 2, 0}, {0, 0, 2}), placed_full},
      {"scaled unalike", frame({1, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 2}), placed_full},
      {"a triangle's", frame({1, 2, 3}, x, y, crossed), placed_crossed},
      {"turned", frame({0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 2}), placed_full},
      {"scaled alike after a record", frame({4, 5, 6}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}),
       placed_compact},
      {"the cross a bit off",
       frame({1, 2, 3}, x, y, {crossed.x, crossed.y, std::nextafter(crossed.z, 9.0f)}),
       placed_full},
      {"a triangle's after a whole record", frame({0, 0, 1}, y, x, vec3_cross(y, x)), placed_crossed},
      {"turned again", frame({0, 0, 1}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 3}), placed_full},
  };
  object_inst *inst = new_object_inst(primitive_kind::sphere);
  for (const placed_case &c : cases) {
    SCOPED_TRACE(c.name);
    set_placed_trans(inst, c.t);
    EXPECT_EQ(int(inst->placed_as), int(c.form));
    trans back = placed_trans(inst);
    // Bytes are compared because == treats -0 and 0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &c.t, sizeof back), 0);
  }
}

// Every triangle statement makes an instance record: its four references
// (the next instance, the attributes, the shader top and the sweeps), the
// placed trans's origin and scale or the record of the whole trans in one
// place, its kind with the flag that tells which, and its kind data.
TEST_F(Geometry, AnInstanceRecordIsNoLargerThanItsFields) {
  // The sum leaves no room for padding, so a new member, or an order of members that makes the
  // compiler insert a gap, fails here.
  EXPECT_EQ(sizeof(object_inst), 4 * sizeof(void *) + sizeof(vec3) + sizeof(float) +
                                     sizeof(primitive_kind) + sizeof(int) + sizeof(inst_kind_data));
}

// Kinds 1 to 21 get distinct reds, k / 100, so a kind reading its neighbour's entry is noticed:
// kind 7 must give 0.07. Kind 0 and those from 22 up have no colour entry of their own and must
// come out white.
TEST_F(Geometry, KindColours) {
  for (int k = 1; k <= 21; k++) render_state.kind_colors[k] = vec3_make(k / 100.0, 0, 0);
  for (int k = 0; k < primitive_kind_count; k++) {
    object_inst *inst = new_object_inst(primitive_kind(k));
    set_kind_color(inst);
    bool white = k == 0 || k >= 22;
    expect_near(inst->attributes->default_color, white ? vec3_one : render_state.kind_colors[k], 0);
    // The colour itself is still undefined, so it follows the default.
    EXPECT_FALSE(inst->attributes->defined[color_attributes]);
  }
  // Kind 25 lies just past the last kind, 24, and must stop the program with status 3 instead of
  // picking up some colour.
  stop_result r = run_to_stop([] {
    object_inst *inst = new_object_inst(primitive_kind(25));
    set_kind_color(inst);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
}

TEST_F(Geometry, BoundingKindsOfThePrimitiveKinds) {
  // Indexed by the numeric value of primitive_kind, so inserting or reordering an enumerator means
  // changing this table in step. The infinite entries are kind 7 and kinds 22 to 24.
  const int expected[primitive_kind_count] = {
      non_planar, non_planar, non_planar, non_planar, non_planar, non_planar, non_planar,
      infinite_planar, planar, planar, planar, planar, non_planar, non_planar, non_planar,
      planar, non_planar, non_planar, non_planar, non_planar, non_planar, non_planar,
      infinite_non_planar, infinite_non_planar, infinite_non_planar};
  for (int k = 0; k < primitive_kind_count; k++)
    EXPECT_EQ(primitive_bounding_kind(primitive_kind(k)), expected[k]) << k;
  object_inst *disk = new_object_inst(primitive_kind::disk);
  set_placed_trans(disk, frame({0, 0, 1}, vec3_x, vec3_y, vec3_z));
  bounds b;
  primitive_bounds(b, disk);
  EXPECT_EQ(b.bounding_kind, planar);
  // The unit disk at z = 1 is bounded by a flat square in its own plane, and this is the corner
  // with x and y both at +1.
  expect_near(b.corners[3], {1, 1, 1}, 0);
}

// A declaration's light and plane flags must reach whatever contains an instance of it, as the
// room itself holds neither a light nor a plane directly. The flags are checked before end_object,
// so they have to be set by the add.
TEST_F(Geometry, InstancesPassOnLightsAndPlanes) {
  object_decl *lamp = new_object_decl();
  add_shape(primitive_kind::spot_light, identity_trans);
  add_shape(primitive_kind::sphere, identity_trans);
  end_object();
  object_decl *floor = new_object_decl();
  add_shape(primitive_kind::plane, identity_trans);
  end_object();

  object_decl *room = new_object_decl();
  add_object_instance(lamp, frame({4, 0, 0}, vec3_x, vec3_y, vec3_z));
  EXPECT_EQ(room->has_light, 1);
  EXPECT_EQ(room->has_plane, 0);
  add_object_instance(floor, identity_trans);
  add_object_instance(nullptr, identity_trans);  // nothing
  EXPECT_EQ(room->has_plane, 1);
  EXPECT_EQ(room->count, 2);
  object_inst *first = room->first;
  EXPECT_EQ(first->kind, primitive_kind::complex_object);
  EXPECT_EQ(std::get<object_decl *>(first->data), lamp);
  expect_near(first->attributes->default_color, vec3_one, 0);
  // Along x the floor's cube covers -1 to 1 and the lamp's box 3 to 5. Together they span -1 to 5,
  // giving centre 2 and half-extent 3 for the expected frame.
  end_object();
  // The lamp's box is its sphere's at x = 4; the floor's instance counts
  // as the cube of its identity frame.
  expect_trans(room->frame, frame({2, 0, 0}, {3, 0, 0}, vec3_y, vec3_z));
}

// The current declaration decides where an instance goes: with none open it becomes
// root_object_inst and no declaration's count changes. A second such add replaces the root and
// releases the earlier instance.
TEST_F(Geometry, InstanceWithNoDeclarationOpenIsTheRoot) {
  object_decl *scene = new_object_decl();
  add_shape(primitive_kind::sphere, identity_trans);
  end_object();
  ASSERT_EQ(current_object_decl, nullptr);
  add_object_instance(scene, identity_trans);
  object_inst *root = root_object_inst;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::get<object_decl *>(root->data), scene);
  EXPECT_EQ(scene->count, 1);  // not appended anywhere
  add_object_instance(scene, frame({1, 0, 0}, vec3_x, vec3_y, vec3_z));
  EXPECT_NE(root_object_inst, root);
  // The replaced root went back to the free list and is handed out next.
  EXPECT_EQ(new_object_inst(primitive_kind::sphere), root);
}

TEST_F(Geometry, ObjectStackHolds255) {
  expect_stops(255, {
      {[] {
         // A full round of 255 pushes and pops comes first, and the printed word shows it got
         // through; the overflow must then come from the 256th push of the second round. This also
         // shows that popping gives back all the room.
         for (int i = 0; i < 255; i++) push_object(nullptr);
         console_printf("pushed\n");
         for (int i = 0; i < 255; i++) pop_object();
         for (int i = 0; i < 256; i++) push_object(nullptr);
       },
       "pushed\nError - object stack overflow\n"},
      {[] { pop_object(); }, "Error - object stack underflow\n"},
      // Ending an object with none open stops too, using nothing.
      {[] { end_object(); }, "Error - object stack underflow\n"},
  });

  // A null entry pushed by a query makes no declaration current.
  object_decl *outer = new_object_decl();
  // The push saves outer underneath the null entry. pop_object returns the entry it removes, here
  // null, and makes outer current again.
  push_object(nullptr);
  EXPECT_EQ(current_object_decl, nullptr);
  EXPECT_EQ(pop_object(), nullptr);
  EXPECT_EQ(current_object_decl, outer);
}

TEST_F(Geometry, FreeingReleasesInstancesAndUnlinks) {
  object_decl *decls[3];
  for (object_decl *&d : decls) {
    d = new_object_decl();
    end_object();
  }
  // Both instances are made by hand, because their kind data has to be attached before they go
  // into the declaration.
  object_inst *tri = new_object_inst(primitive_kind::shaded_triangle);
  triangle_normals *normals = new_triangle_normals(0, 0, 1, 0, 1, 0, 1, 0, 0);
  // The nine arguments are three normals in a row, so the second is (0, 1, 0).
  expect_near(normals->normals[1], vec3_y, 0);
  tri->data = normals;
  object_inst *poly = new_object_inst(primitive_kind::polygon);
  polygon *outline = new_polygon();
  poly->data = outline;
  // Reopens a declaration that was already ended so that shapes can be appended to it; pop_object
  // closes it again without a second end_object.
  push_object(decls[1]);
  add_primitive(tri);
  add_primitive(poly);
  pop_object();

  free_object_decl(decls[1]);  // the middle one
  EXPECT_EQ(object_decl_list.head, decls[0]);
  EXPECT_EQ(decls[0]->next, decls[2]);
  EXPECT_EQ(decls[2]->previous, decls[0]);
  // Everything it held is handed out again first.
  EXPECT_EQ(new_polygon(), outline);
  EXPECT_EQ(new_triangle_normals(0, 0, 0, 0, 0, 0, 0, 0, 0), normals);
  object_inst *a = new_object_inst(primitive_kind::sphere);
  object_inst *b = new_object_inst(primitive_kind::sphere);
  // Either order is accepted, since what matters is that both instances came back, not which was
  // released first.
  EXPECT_TRUE((a == tri && b == poly) || (a == poly && b == tri));
  EXPECT_EQ(new_object_decl(), decls[1]);
  // Closed with pop_object and not end_object, which keeps the reused declaration out of
  // object_decl_list. The checks for an empty list below rely on this, because just decls[0] and
  // decls[2] are freed before them.
  pop_object();

  free_object_decl(decls[0]);
  free_object_decl(decls[2]);
  EXPECT_EQ(object_decl_list.head, nullptr);
  EXPECT_EQ(object_decl_list.tail, nullptr);
}

TEST_F(Geometry, KindRecordsGoBackToTheirFreeLists) {
  // Each kind's record, made, held by an instance, released with the
  // declaration and handed out again first.
  struct kind_case {
    // make attaches a fresh record to the instance and returns its address, and remake allocates
    // another of the same type. Both return void * so that records of different types fit one
    // table.
    primitive_kind kind;
    void *(*make)(object_inst *inst);
    void *(*remake)();
  } cases[] = {
      {primitive_kind::shaded_polygon,
       [](object_inst *i) -> void * {
         return std::get<shaded_polygon *>(i->data = new_shaded_polygon());
       },
       []() -> void * { return new_shaded_polygon(); }},
      {primitive_kind::mesh,
       [](object_inst *i) -> void * {
         mesh *m = new_mesh();
         // Mesh and blob data go in through setters, and what is returned is the mesh or metaball
         // itself, not the record the instance keeps around it.
         set_mesh_data(i, m, true);
         return m;
       },
       []() -> void * { return new_mesh(); }},
      {primitive_kind::points,
       [](object_inst *i) -> void * { return std::get<points *>(i->data = new_points()); },
       []() -> void * { return new_points(); }},
      {primitive_kind::lines,
       [](object_inst *i) -> void * { return std::get<lines *>(i->data = new_lines()); },
       []() -> void * { return new_lines(); }},
      {primitive_kind::volume,
       [](object_inst *i) -> void * { return std::get<volume *>(i->data = new_volume(1, 0, 0.5)); },
       []() -> void * { return new_volume(0, 0, 0); }},
      {primitive_kind::blob,
       [](object_inst *i) -> void * {
         metaball *m = new_metaball(0, 0, 0, 1, 2);
         set_blob_data(i, 0.5f, vec3_one, m);
         return m;
       },
       []() -> void * { return new_metaball(1, 1, 1, 1, 1); }},
  };
  for (const kind_case &c : cases) {
    object_decl *decl = new_object_decl();
    object_inst *inst = new_object_inst(c.kind);
    void *record = c.make(inst);
    add_primitive(inst);
    end_object();
    free_object_decl(decl);
    // Nothing may allocate a record of this type between the free and this call, or the address
    // would already be taken.
    EXPECT_EQ(c.remake(), record) << int(c.kind);
  }
}

// The bound shaders the hook freed, in order.
std::vector<bound_shader *> freed_shaders;
// Records the pointer and frees nothing: the shaders in the test below are elements of a local
// array, so a hook that deleted them would be an error.
void note_freed_shader(bound_shader *shader) { freed_shaders.push_back(shader); }

TEST_F(Geometry, BoundShadersAreFreedByTheirLastHolder) {
  // The language frees the shaders; the scene model only counts holders.
  set_bound_shader_free_hook(note_freed_shader);
  freed_shaders.clear();
  // Zero-initialised, so the hold counts start from nothing.
  bound_shader shaders[3]{};
  bound_shader *shader = &shaders[0];
  bound_shader *second = &shaders[1];
  attributes a = default_attributes;
  set_shader_attribute(a, shader);
  set_second_shader_attribute(a, second);
  set_top_attributes(object_attributes_stack, a);

  // Two primitives and an object instance share the trees.
  object_decl *inner = new_object_decl();
  add_shape(primitive_kind::sphere, identity_trans);
  add_shape(primitive_kind::block, identity_trans);
  end_object();
  object_decl *outer = new_object_decl();
  add_object_instance(inner, identity_trans);
  end_object();
  // The sphere, the block and the instance of inner make three holds. Freeing inner gives back two
  // and freeing outer the last. The count reaches 0 although the attributes are still on top of
  // the stack, so being on the stack is not a hold.
  EXPECT_EQ(bound_shader_holds(shader), 3);
  EXPECT_EQ(bound_shader_holds(second), 3);

  free_object_decl(inner);
  EXPECT_EQ(bound_shader_holds(shader), 1);
  free_object_decl(outer);
  EXPECT_EQ(bound_shader_holds(shader), 0);
  EXPECT_EQ(bound_shader_holds(second), 0);
  // Both went to the free hook, once each.
  ASSERT_EQ(freed_shaders.size(), 2u);
  EXPECT_TRUE((freed_shaders[0] == shader && freed_shaders[1] == second) ||
              (freed_shaders[0] == second && freed_shaders[1] == shader));

  // A binder's own hold keeps a shader alive past its instances.
  bound_shader *kept = &shaders[2];
  attributes k = default_attributes;
  set_shader_attribute(k, kept);
  // The binder's hold and the sphere's make two. Freeing the declaration leaves one, and the
  // explicit release takes it to zero, which calls the hook a third time.
  hold_bound_shaders(k);
  set_top_attributes(object_attributes_stack, k);
  object_decl *d = new_object_decl();
  add_shape(primitive_kind::sphere, identity_trans);
  end_object();
  free_object_decl(d);
  EXPECT_EQ(bound_shader_holds(kept), 1);
  release_bound_shaders(k);
  EXPECT_EQ(bound_shader_holds(kept), 0);
  EXPECT_EQ(freed_shaders.size(), 3u);
  // The hook is global and SetUp does not clear it, so it is removed here before other tests run.
  set_bound_shader_free_hook(nullptr);
}

// With nowhere to put it, add_primitive has to release the instance, or it would be lost; its
// address coming back from the next allocation shows that it was. A null instance is accepted and
// must not disturb this.
TEST_F(Geometry, ShapeWithNoDeclarationOpenIsReleased) {
  object_inst *inst = new_object_inst(primitive_kind::sphere);
  add_primitive(inst);
  add_primitive(nullptr);
  EXPECT_EQ(new_object_inst(primitive_kind::cone), inst);
}

TEST_F(Geometry, Printers) {
  print_primitive_kind(int(primitive_kind::hyperboloid2));
  print_primitive_kind(int(primitive_kind::spot_light));
  print_trans_kind(trans_shader);
  // The names run together because the printers put no separator between them.
  EXPECT_EQ(console_text(), "hyperboloid2spot_lighttrans_shader\r\n");
  // The values on either side of the valid range of kinds, 0 to 24.
  for (int bad : {-1, 25}) {
    stop_result r = run_to_stop([bad] { print_primitive_kind(bad); });
    EXPECT_EQ(r.status, 3);
  }
  EXPECT_EQ(run_to_stop([] { print_trans_kind(2); }).status, 3);
}

TEST_F(Geometry, ResetStartsAfresh) {
  // Leaves a declaration open with a shape in it and moves two settings off their defaults, so
  // that init_geometry has something to undo in each of them.
  new_object_decl();
  add_shape(primitive_kind::sphere, identity_trans);
  current_trans_kind = trans_shader;
  object_group_threshold = 5;
  init_geometry();
  EXPECT_EQ(current_object_decl, nullptr);
  EXPECT_EQ(object_decl_list.head, nullptr);
  EXPECT_EQ(root_object_inst, nullptr);
  EXPECT_EQ(current_trans_kind, trans_object);
  EXPECT_EQ(object_group_threshold, 32);
  EXPECT_EQ(trans_stack_level(object_trans_stack), 0);
  EXPECT_EQ(attr_stack_level(object_attributes_stack), 0);
  // An underflow on the first pop shows that the declaration opened above no longer has an entry
  // on the object stack.
  EXPECT_EQ(run_to_stop([] { pop_object(); }).status, 255);
}

}  // namespace
