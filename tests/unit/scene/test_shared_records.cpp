#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/ray_objects.h"
#include "scene/shared_attributes.h"
#include "scene/shared_records.h"
#include "test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <variant>

namespace {

class SharedRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec3();
    init_trans();
    init_coord_axes();
    init_attributes();
    reset_precalc();
    reset_shared_records();
    reset_shared_attributes();
  }
  static coord_axes scaled(float s) { return make_coord_axes(make_trans(0, 0, 0, s, 0, 0, 0, s, 0, 0, 0, s)); }
};

TEST_F(SharedRecords, EqualValuesShareOneRecordUntilTheLastHolderLetsGo) {
  const coord_axes *a = share_coord_axes(scaled(2));
  const coord_axes *b = share_coord_axes(scaled(2));
  const coord_axes *c = share_coord_axes(scaled(3));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(shared_records_kept().frames, 2u);
  expect_near(a->trans.X_axis, {2, 0, 0});
  release_coord_axes(a);
  EXPECT_EQ(shared_records_kept().frames, 2u);  // b still holds it
  hold_coord_axes(b);
  release_coord_axes(b);
  EXPECT_EQ(shared_records_kept().frames, 2u);
  release_coord_axes(b);
  EXPECT_EQ(shared_records_kept().frames, 1u);
  release_coord_axes(c);
  EXPECT_EQ(shared_records_kept().frames, 0u);
  // None and the defaults are never counted.
  release_coord_axes(nullptr);
  hold_coord_axes(&identity_coord_axes);
  release_coord_axes(&identity_coord_axes);
  release_attributes(&default_attributes);
  EXPECT_EQ(shared_attributes_count(), 0u);
}

TEST_F(SharedRecords, ValuesAreToldApartByTheirBytes) {
  coord_axes zero = identity_coord_axes, negative_zero = identity_coord_axes;
  negative_zero.trans.origin.x = -0.0f;
  EXPECT_NE(share_coord_axes(zero), share_coord_axes(negative_zero));
  // Frames alike but for the padding after their alignments are one.
  coord_axes low, high;
  std::memset(&low, 0x00, sizeof low);
  std::memset(&high, 0xff, sizeof high);
  for (coord_axes *f : {&low, &high}) {
    f->trans = f->inverse = identity_trans;
    for (int i = 0; i < 3; i++) f->alignment[i] = f->inverse_alignment[i] = axis_alignment(i);
  }
  EXPECT_EQ(share_coord_axes(low), share_coord_axes(high));
  // Attributes alike but for what lies between their fields are one.
  attributes a, b;
  std::memset(&a, 0x00, sizeof a);
  std::memset(&b, 0xff, sizeof b);
  b.defined[0] = 0;
  for (int i = 0; i < attribute_kind_count; i++) a.defined[i] = b.defined[i] = 0;
  a.color = b.color = vec3{0.5f, 0, 1};
  a.default_color = b.default_color = vec3_zero;
  a.shader = b.shader = nullptr;
  a.second_shader = b.second_shader = nullptr;
  a.render_mode = b.render_mode = shaded;
  a.edge_mode = b.edge_mode = outline;
  a.shading = b.shading = pixel_shading;
  a.shadows = b.shadows = 1;
  a.reflections = b.reflections = a.refractions = b.refractions = 0;
  EXPECT_EQ(share_attributes(a), share_attributes(b));
  set_color_attribute(b, vec3{0.5f, 0, 1});
  EXPECT_NE(share_attributes(a), share_attributes(b));
  EXPECT_EQ(shared_attributes_count(), 2u);
}

TEST_F(SharedRecords, InstancesOfOneSizeShareTheirNormalFrameAndAttributes) {
  new_ray_object_decl();
  attributes coloured = default_attributes;
  set_color_attribute(coloured, vec3{1, 0, 0});
  ray_object_inst *m[3];
  for (int i = 0; i < 3; i++) {
    m[i] = new_ray_object_inst();
    m[i]->kind = int(primitive_kind::sphere);
    coord_axes frame = make_coord_axes(make_trans(float(i), 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2));
    place_ray_object_inst(m[i], frame, coloured, frame);
    add_ray_object_inst(m[i]);
  }
  EXPECT_EQ(m[0]->normal_frame, m[2]->normal_frame);
  EXPECT_EQ(m[0]->attributes, m[1]->attributes);
  expect_near(m[1]->attributes->color, {1, 0, 0});
  // The cofactors of the scale: 4 along every axis, the origin dropped.
  expect_near(m[1]->normal_frame->trans.X_axis, {4, 0, 0});
  expect_near(m[1]->normal_frame->trans.origin, vec3_zero);
  // Without a shader no shader frames are kept; they read as identity.
  EXPECT_EQ(m[0]->shader_frames, nullptr);
  EXPECT_EQ(&inst_shader_frame(m[0]), &identity_coord_axes);
  // The bounds come from the frame.
  m[1]->bounding_kind = non_planar;
  bounds b = inst_bounds(m[1]);
  EXPECT_EQ(b.bounding_kind, non_planar);
  expect_near(b.corners[0], {-1, -2, -2});
  expect_near(b.corners[7], {3, 2, 2});
  end_ray_object_decl();
  EXPECT_EQ(shared_records_kept().frames, 1u);
  EXPECT_EQ(shared_attributes_count(), 1u);
}

// An instance whose frame is turned off the axes (a triangle's, given by
// its corners) keeps no normal frame: it is made from the object frame
// where it is read, the same frame bit for bit.
TEST_F(SharedRecords, TurnedFramesMakeTheirNormalFramesWhereTheyAreRead) {
  new_ray_object_decl();
  ray_object_inst *m = new_ray_object_inst();
  m->kind = int(primitive_kind::triangle);
  const trans turned = make_trans(1, 2, 3, 2, 1, 0, -1, 3, 0.5f, 0, 0.25f, 1);
  coord_axes frame = make_coord_axes(turned);
  place_ray_object_inst(m, frame, default_attributes, frame);
  add_ray_object_inst(m);
  EXPECT_EQ(m->normal_frame, nullptr);
  EXPECT_EQ(shared_records_kept().frames, 0u);
  const coord_axes made = inst_normal_frame(m), expected = normal_axes_of(turned);
  // Field by field: a frame's padding is no part of it.
  EXPECT_EQ(std::memcmp(&made.trans, &expected.trans, sizeof made.trans), 0);
  EXPECT_EQ(std::memcmp(&made.inverse, &expected.inverse, sizeof made.inverse), 0);
  EXPECT_EQ(std::memcmp(made.alignment, expected.alignment, sizeof made.alignment), 0);
  EXPECT_EQ(std::memcmp(made.inverse_alignment, expected.inverse_alignment,
                        sizeof made.inverse_alignment), 0);
  // A copy, placed again by an aligned frame, shares one again.
  ray_object_inst *copy = new_ray_object_inst();
  copy_ray_object_inst(copy, *m);
  EXPECT_EQ(copy->normal_frame, nullptr);
  coord_axes scaled = make_coord_axes(make_trans(0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2));
  place_ray_object_inst(copy, scaled, default_attributes, scaled);
  ASSERT_NE(copy->normal_frame, nullptr);
  expect_near(copy->normal_frame->trans.X_axis, {4, 0, 0});
  EXPECT_EQ(shared_records_kept().frames, 1u);
  recycle_ray_object_inst(copy);
  end_ray_object_decl();
}

TEST_F(SharedRecords, ShaderFramesAreKeptOnlyWithAShaderAndCopiesHoldTheirRecords) {
  attributes with_shader = default_attributes;
  bound_shader *shader = reinterpret_cast<bound_shader *>(&with_shader);  // never run
  with_shader.shader = shader;
  coord_axes frame = make_coord_axes(make_trans(1, 2, 3, 2, 0, 0, 0, 2, 0, 0, 0, 2));
  ray_object_inst *m = new_ray_object_inst();
  place_ray_object_inst(m, frame, with_shader, frame);
  ASSERT_NE(m->shader_frames, nullptr);
  expect_near(inst_shader_frame(m).trans.origin, {1, 2, 3});
  expect_near(inst_shader_normal_frame(m).trans.X_axis, {4, 0, 0});
  ray_object_inst *copy = new_ray_object_inst();
  copy_ray_object_inst(copy, *m);
  EXPECT_EQ(copy->shader_frames, m->shader_frames);
  recycle_ray_object_inst(m);
  // The copy still holds every record.
  EXPECT_EQ(shared_records_kept().shader_frames, 1u);
  EXPECT_EQ(shared_attributes_count(), 1u);
  expect_near(inst_shader_frame(copy).trans.origin, {1, 2, 3});
  recycle_ray_object_inst(copy);
  EXPECT_EQ(shared_records_kept().shader_frames, 0u);
  EXPECT_EQ(shared_records_kept().frames, 0u);
  EXPECT_EQ(shared_attributes_count(), 0u);
  // A record taken again from the pool starts at the defaults.
  ray_object_inst *again = new_ray_object_inst();
  EXPECT_EQ(again->attributes, &default_attributes);
  EXPECT_EQ(again->normal_frame, &identity_coord_axes);
  EXPECT_EQ(again->shader_frames, nullptr);
}

}  // namespace

namespace {

TEST_F(SharedRecords, SweepsAndKindDataAreSharedByValue) {
  const inst_shape *whole = share_inst_shape(inst_shape{0, 360, -90, 90, {}});
  EXPECT_EQ(share_inst_shape(inst_shape{0, 360, -90, 90, {}}), whole);
  EXPECT_NE(share_inst_shape(inst_shape{0, 180, -90, 90, {}}), whole);
  const inst_shape *cone = share_inst_shape(inst_shape{0, 360, 0, 0, 0.5f});
  EXPECT_EQ(share_inst_shape(inst_shape{0, 360, 0, 0, 0.5f}), cone);
  EXPECT_NE(share_inst_shape(inst_shape{0, 360, 0, 0, 0.25f}), cone);
  // Alike but for the alternative the kind data holds, or one field of it.
  EXPECT_NE(share_inst_shape(inst_shape{0, 360, 0, 0, light_data{1, 0.5f}}), cone);
  const inst_shape *smooth = share_inst_shape(inst_shape{0, 0, 0, 0, mesh_data{nullptr, 1}});
  EXPECT_NE(share_inst_shape(inst_shape{0, 0, 0, 0, mesh_data{nullptr, 0}}), smooth);
  EXPECT_EQ(share_inst_shape(inst_shape{0, 0, 0, 0, mesh_data{nullptr, 1}}), smooth);
  EXPECT_EQ(shared_records_kept().shapes, 7u);
  // A new instance points at zero sweeps and no kind data, never freed.
  ray_object_inst *m = new_ray_object_inst();
  EXPECT_EQ(m->shape, &no_inst_shape);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(m->shape->data));
  set_inst_shape(m, inst_shape{0, 360, -90, 90, {}});
  EXPECT_EQ(m->shape, whole);
  recycle_ray_object_inst(m);
  release_inst_shape(whole);
  release_inst_shape(whole);
  EXPECT_EQ(shared_records_kept().shapes, 6u);
}

}  // namespace
