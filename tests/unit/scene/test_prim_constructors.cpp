/*
 * Builds primitives from points, radii and angles, then reads back the frame and data that each
 * constructor stored. For solids and flat shapes the frame's origin is the middle of the extent
 * and its axes are half extents or radii, so many expected values are halves of the sizes passed
 * in. Polygons, meshes, points and blobs also have their vertices or centres rewritten in place
 * relative to that frame, and the tests free that input themselves.
 */
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/prim_constructors.h"
#include "scene/state_vars.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <variant>

namespace {

class PrimConstructors : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_coord_axes();
    init_attributes();
    reset_state_vars();
    reset_unit_extents();
    reset_polygons();
    reset_volumes();
    init_geometry();
  }
};

TEST_F(PrimConstructors, AngleRanges) {
  struct range_case {
    float start, end, want_start, want_end;
  };
  // A start of 720 is reduced to 0 and -400..-380 moves up two turns to 320..340, while an end of
  // 0 reads as 360. A start above its end, such as 270..90, is a sweep through 0. Spans of 360 or
  // more, like 10..400, become the full 0..360.
  const range_case angles[] = {
      {0, 360, 0, 360},   {-90, 90, 270, 90}, {720, 90, 0, 90},  {30, 0, 30, 360},
      {-180, 180, 0, 360}, {90, 450, 0, 360},  {10, 400, 0, 360}, {-400, -380, 320, 340},
  };
  for (const range_case &c : angles) {
    float s = c.start, e = c.end;
    normalize_angle_range(s, e);
    EXPECT_FLOAT_EQ(s, c.want_start) << c.start << ".." << c.end;
    EXPECT_FLOAT_EQ(e, c.want_end) << c.start << ".." << c.end;
  }
  // Latitudes past a pole fold back, 100 to 180 - 100 = 80 and -100 to -80, and 450 loses a whole
  // turn to become 90. The pair comes out in rising order.
  const range_case latitudes[] = {
      {-90, 90, -90, 90}, {100, -100, -80, 80}, {30, -30, -30, 30}, {450, 0, 0, 90},
  };
  for (const range_case &c : latitudes) {
    float s = c.start, e = c.end;
    normalize_latitude_range(s, e);
    EXPECT_FLOAT_EQ(s, c.want_start) << c.start << ".." << c.end;
    EXPECT_FLOAT_EQ(e, c.want_end) << c.start << ".." << c.end;
  }
}

TEST_F(PrimConstructors, SphereKeepsItsSweepsAndFrame) {
  object_inst *s = make_sphere({1, 2, 3}, 2, -90, 90, 100, -100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, primitive_kind::sphere);
  expect_near(placed_trans(s).origin, {1, 2, 3});
  expect_near(placed_trans(s).Z_axis, {0, 0, 2});
  EXPECT_FLOAT_EQ(s->kind_parameters[0], 270);
  EXPECT_FLOAT_EQ(s->kind_parameters[1], 90);
  EXPECT_FLOAT_EQ(s->kind_parameters[2], -80);
  EXPECT_FLOAT_EQ(s->kind_parameters[3], 80);
  object_inst *whole = make_sphere({0, 0, 0}, 1, -180, 180, -90, 90);
  EXPECT_FLOAT_EQ(whole->kind_parameters[0], 0);
  EXPECT_FLOAT_EQ(whole->kind_parameters[1], 360);
  EXPECT_EQ(make_sphere({0, 0, 0}, 0, 0, 360, -90, 90), nullptr);
}

TEST_F(PrimConstructors, ConesPointTowardTheSmallerRadius) {
  // Radius 2 at the first point and 1 at the second store 1 / 2, smaller over larger. The centre
  // is halfway along the axis, Z covers half its length, and X and Y take the larger radius.
  object_inst *a = make_cone({0, 0, 0}, {0, 0, 4}, 2, 1, 0, 360);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(std::get<float>(a->data), 0.5f);
  expect_near(placed_trans(a).origin, {0, 0, 2});
  expect_near(placed_trans(a).Z_axis, {0, 0, 2});  // toward P2
  EXPECT_NEAR(vec3_length(placed_trans(a).X_axis), 2, 1e-6);
  EXPECT_NEAR(vec3_length(placed_trans(a).Y_axis), 2, 1e-6);
  object_inst *b = make_cone({0, 0, 0}, {0, 0, 4}, 1, 2, 0, 360);
  expect_near(placed_trans(b).Z_axis, {0, 0, -2});  // toward P1
  EXPECT_GE(placed_trans(b).Y_axis.z, 0);
  // On a tie the axis points toward P2.
  object_inst *equal = make_cone({0, 0, 0}, {0, 0, 4}, 1, 1, 0, 360);
  expect_near(placed_trans(equal).Z_axis, {0, 0, 2});
  EXPECT_FLOAT_EQ(std::get<float>(equal->data), 1);
  EXPECT_EQ(make_cone({0, 0, 0}, {0, 0, 4}, 0, 0, 0, 360), nullptr);
  EXPECT_EQ(make_cylinder({0, 0, 0}, {0, 0, 1}, 0, 0, 360), nullptr);
  // A negative radius still gives a cylinder, with X_axis reversed.
  object_inst *negative = make_cylinder({0, 0, 0}, {1, 0, 0}, -1, 0, 360);
  object_inst *positive = make_cylinder({0, 0, 0}, {1, 0, 0}, 1, 0, 360);
  expect_near(placed_trans(negative).X_axis, vec3_negate(placed_trans(positive).X_axis));
}

TEST_F(PrimConstructors, DegenerateRingsAndToriGiveNothing) {
  EXPECT_EQ(make_ring({0, 0, 0}, {0, 0, 1}, 1, 1, 0, 360), nullptr);
  EXPECT_EQ(make_ring({0, 0, 0}, {0, 0, 1}, 1, 0, 0, 360), nullptr);
  EXPECT_EQ(make_torus({0, 0, 0}, {0, 0, 1}, 2, 2, 0, 360, 0, 360), nullptr);
  EXPECT_EQ(make_torus({0, 0, 0}, {0, 0, 1}, 1, 0, 0, 360, 0, 360), nullptr);
  // Signs are dropped before the radii are compared, so -2 and 2 count as equal.
  EXPECT_EQ(make_torus({0, 0, 0}, {0, 0, 1}, -2, 2, 0, 360, 0, 360), nullptr);
  object_inst *t = make_torus({0, 0, 0}, {0, 0, 1}, 1, 3, 0, 360, -180, 180);
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(std::get<float>(t->data), 1.0f / 3);
  EXPECT_NEAR(vec3_length(placed_trans(t).Z_axis), 1, 1e-6);  // the tube radius (3 - 1) / 2
  EXPECT_FLOAT_EQ(t->kind_parameters[3], 360);
  object_inst *r = make_ring({0, 0, 0}, {0, 0, 1}, -1, 4, 0, 360);
  EXPECT_FLOAT_EQ(std::get<float>(r->data), 0.25f);
}

TEST_F(PrimConstructors, FlatFrames) {
  object_inst *p = make_parallelogram({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  expect_near(placed_trans(p).origin, {1, 1, 0});
  expect_near(placed_trans(p).X_axis, {1, 0, 0});
  expect_near(placed_trans(p).Y_axis, {0, 1, 0});
  object_inst *t = make_triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  vec3 corner = {-1, -1, 0};
  xform_point(corner, placed_trans(t));
  expect_near(corner, {0, 0, 0});
  // The last three points are the ends of the edges leaving the first, so the centre is half of
  // (2, 4, 6).
  object_inst *b = make_block({0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6});
  expect_near(placed_trans(b).origin, {1, 2, 3});
  object_inst *shaded = make_shaded_triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 3},
                                             {0, 0, 1}, {1, 0, 1});
  const triangle_normals *n = std::get<triangle_normals *>(shaded->data);
  // Unit and along the given normal; the side is the callers' to choose.
  EXPECT_NEAR(std::fabs(n->normals[0].z), 1, 1e-6);
  EXPECT_NEAR(vec3_length(n->normals[2]), 1, 1e-6);
}

// Every vertex gets the normal (0, 0, 1). The caller owns the polygon and frees it even when
// make_polygon returns null.
polygon *outline(const float (*xyz)[3], int count) {
  polygon *p = new_polygon();
  for (int i = 0; i < count; i++)
    add_polygon_vertex(p, {xyz[i][0], xyz[i][1], xyz[i][2]}, {0, 0, 1});
  return p;
}

TEST_F(PrimConstructors, PolygonsAreFlattenedIntoTheirPlane) {
  const float square[4][3] = {{0, 0, 5}, {4, 0, 5}, {4, 2, 5}, {0, 2, 5}};
  polygon *p = outline(square, 4);
  object_inst *inst = make_polygon(p);
  ASSERT_NE(inst, nullptr);
  // The outline is 4 by 2, yet both coordinates end up at 1 or -1, since each axis is scaled by
  // its own half extent. The instance's frame carries them back to the plane z = 5.
  for (polygon_vertex *v = p->vertices; v; v = v->next) {
    EXPECT_NEAR(std::fabs(v->position.x), 1, 1e-5);
    EXPECT_NEAR(std::fabs(v->position.y), 1, 1e-5);
    EXPECT_NEAR(v->position.z, 0, 1e-5);
    vec3 back = v->position;
    xform_point(back, placed_trans(inst));
    EXPECT_NEAR(back.z, 5, 1e-5);
  }
  free_polygon(p);
  // The first three in line: the outline's own normal is taken.
  const float bent[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}};
  p = outline(bent, 4);
  inst = make_polygon(p);
  ASSERT_NE(inst, nullptr);
  for (polygon_vertex *v = p->vertices; v; v = v->next) EXPECT_NEAR(v->position.z, 0, 1e-5);
  free_polygon(p);
  // Three vertices in one line span no plane, so there is nothing to build a frame from.
  const float line[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  p = outline(line, 3);
  EXPECT_EQ(make_polygon(p), nullptr);
  free_polygon(p);
  p = outline(square, 2);
  EXPECT_EQ(make_polygon(p), nullptr);
  free_polygon(p);
}

TEST_F(PrimConstructors, ExtentFrames) {
  mesh *m = new_mesh();
  add_mesh_vertex(m, {0, 0, 5}, {0, 0, 1});
  add_mesh_vertex(m, {2, 4, 5}, {0, 0, 1});
  object_inst *inst = make_mesh(m, true);
  // All vertices share z = 5, so the half extent is raised from 0 to 1e-6; the scaled z, (5 - 5) /
  // 1e-6, is still exactly 0.
  EXPECT_FLOAT_EQ(placed_trans(inst).Z_axis.z, 1e-6f);
  expect_near(placed_trans(inst).origin, {1, 2, 5});
  for (const mesh_vertex &v : m->vertices) EXPECT_EQ(v.position.z, 0);
  expect_near(m->vertices[1].position, {1, 1, 0});
  EXPECT_EQ(std::get<mesh_data *>(inst->data)->smooth, 1);
  free_mesh(m);
  points *p = new_points();
  add_point_vertex(p, -2, 0, 0);
  add_point_vertex(p, 2, 0, 0);
  make_point(p);
  // The head of the list is the point added last: 2 divided by the half extent 2.
  EXPECT_FLOAT_EQ(p->vertices->x, 1);
  free_points(p);
}

TEST_F(PrimConstructors, BlobCentresBecomeRelativeToItsBox) {
  metaball *a = new_metaball(0, 0, 0, 1, 1);
  metaball *b = new_metaball(4, 0, 0, 1, 1);
  a->next = b;
  object_inst *inst = make_blob(a, 0.5);
  const blob_data &d = *std::get<blob_data *>(inst->data);
  // With radius 1 about x = 0 and x = 4 the box runs from -1 to 5: centre 2, half size 3. The blob
  // centres are shifted by -2 but not scaled, unlike mesh vertices.
  expect_near(placed_trans(inst).origin, {2, 0, 0});
  expect_near(d.axis_scales, {3, 1, 1});
  expect_near(a->centre, {-2, 0, 0});
  expect_near(b->centre, {2, 0, 0});
  EXPECT_FLOAT_EQ(d.threshold, 0.5f);
  free_metaballs(a);
}

TEST_F(PrimConstructors, Lights) {
  object_inst *d = make_distant_light(true, {0, 0, -3}, 2);
  // The direction (0, 0, -3) is made unit length and then scaled by the last argument, 2.
  expect_near(placed_trans(d).Z_axis, {0, 0, -2});
  EXPECT_EQ(std::get<light_data>(d->data).shadows, 1);
  object_inst *s = make_spot_light(false, {1, 0, 0}, 1, 30);
  EXPECT_FLOAT_EQ(std::get<light_data>(s->data).spot_angle, 30);
  object_inst *p = make_point_light(false, 0.5);
  expect_near(placed_trans(p).Y_axis, {0, 0.5, 0});
}

}  // namespace
