/*
 * Checks affine frames, an origin and three axes, as they carry points, vectors and rays, are
 * composed and inverted, and are built from a direction. The frames table feeds the composition,
 * inverse and normal tests, which check general properties; other tests use small cases worked by
 * hand. The vector constants, identity_trans and the console text are global state, so the fixture
 * prepares them before a test body runs.
 */
#include "base/console.h"
#include "base/trans.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {
class TransTest : public ::testing::Test {
 protected:
  // The frames table below is a global filled through make_trans, normally before main and so
  // before this runs; make_trans must therefore work without init_trans having been called.
  void SetUp() override {
    init_vec3();
    init_trans();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

void expect_near(const trans &a, const trans &b, double tolerance = 1e-5) {
  expect_near(a.origin, b.origin, tolerance);
  expect_near(a.X_axis, b.X_axis, tolerance);
  expect_near(a.Y_axis, b.Y_axis, tolerance);
  expect_near(a.Z_axis, b.Z_axis, tolerance);
}

bool finite(const trans &t) {
  const vec3 *v[] = {&t.origin, &t.X_axis, &t.Y_axis, &t.Z_axis};
  for (const vec3 *p : v)
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) return false;
  return true;
}

// Takes p by value because xform_point changes its argument in place, so the caller's point is
// still there for the next comparison.
vec3 point_by(vec3 p, const trans &t) {
  xform_point(p, t);
  return p;
}

vec3 vector_by(vec3 v, const trans &t) {
  xform_vector(v, t);
  return v;
}

// Non-singular frames: translated, scaled, rotated, sheared and mirrored.
const trans frames[] = {
    make_trans(1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1),
    make_trans(-4, 0.5f, 7, 2, 0, 0, 0, 3, 0, 0, 0, 0.25f),
    make_trans(0, 0, 0, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1),
    make_trans(5, -1, 2, 1, 0.5f, -0.25f, 0.3f, 2, 0.1f, -0.2f, 0.4f, 1.5f),
    make_trans(0, 1, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1),
    make_trans(3, 3, -3, 0, 2, 0, 1, 0, 0, 0.5f, 0.5f, 4),  // mirrored
};

TEST_F(TransTest, IdentityAndMakeTrans) {
  trans t = make_trans(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  EXPECT_TRUE(vec3_equal(t.origin, vec3{1, 2, 3}));
  EXPECT_TRUE(vec3_equal(t.X_axis, vec3{4, 5, 6}));
  EXPECT_TRUE(vec3_equal(t.Y_axis, vec3{7, 8, 9}));
  EXPECT_TRUE(vec3_equal(t.Z_axis, vec3{10, 11, 12}));
  EXPECT_TRUE(vec3_equal(identity_trans.origin, vec3_zero));
  EXPECT_TRUE(vec3_equal(identity_trans.X_axis, vec3_x));
  EXPECT_TRUE(vec3_equal(identity_trans.Y_axis, vec3_y));
  EXPECT_TRUE(vec3_equal(identity_trans.Z_axis, vec3_z));
}

TEST_F(TransTest, CarryingPointsVectorsAndRays) {
  // This frame has no zero entry, so a swapped axis or component would show. For the point below,
  // x is 5 + 1 - 0.6 - 0.1 = 5.3, and 0.3 for the vector, which ignores the origin.
  trans t = frames[3];
  vec3 p{1, -2, 0.5f};
  // origin + p.x X + p.y Y + p.z Z, and the same without the origin.
  expect_near(point_by(p, t), vec3{5 + 1 - 0.6f - 0.1f, -1 + 0.5f - 4 + 0.2f,
                                   2 - 0.25f - 0.2f + 0.75f});
  expect_near(vector_by(p, t), vec3{1 - 0.6f - 0.1f, 0.5f - 4 + 0.2f, -0.25f - 0.2f + 0.75f});
  ray r{p, p};
  xform_ray(r, t);
  EXPECT_TRUE(vec3_equal(r.origin, point_by(p, t)));
  EXPECT_TRUE(vec3_equal(r.direction, vector_by(p, t)));
  vec3 a = p, b = vec3_z;
  xform_two_vectors(a, b, t);
  EXPECT_TRUE(vec3_equal(a, vector_by(p, t)));
  EXPECT_TRUE(vec3_equal(b, t.Z_axis));
}

// xform_trans(a, t) is t applied after a.
TEST_F(TransTest, CompositionAppliesTAfterA) {
  const vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-0.5f, 4, -2}};
  for (const trans &a : frames)
    for (const trans &t : frames) {
      trans c = a;
      xform_trans(c, t);
      // Carrying by a and then t rounds to float more than once, hence a looser tolerance than the
      // 1e-5 used for whole frames.
      for (vec3 p : points) expect_near(point_by(p, c), point_by(point_by(p, a), t), 1e-4);
    }
  // Carrying a trans by itself reads the frame before it changes.
  trans a = frames[3], copy = frames[3];
  // Source and destination are the same object. Z_axis has x and y parts here, so writing the new
  // X_axis or Y_axis before Z_axis is carried would spoil it; the copy, carried by a separate
  // frame, gives the value to match.
  xform_trans(a, a);
  xform_trans(copy, frames[3]);
  EXPECT_TRUE(vec3_equal(a.Z_axis, copy.Z_axis));
}

TEST_F(TransTest, InverseUndoesTheTrans) {
  for (const trans &a : frames) {
    trans inverse = invert_trans(a);
    trans round = a;
    xform_trans(round, inverse);
    expect_near(round, identity_trans);
    round = inverse;
    xform_trans(round, a);
    expect_near(round, identity_trans);
  }
  // Axes (2,0,0), (0,4,0), (0,0,0.5) with origin (1,1,1).
  trans inverse = invert_trans(make_trans(1, 1, 1, 2, 0, 0, 0, 4, 0, 0, 0, 0.5f));
  expect_near(inverse.X_axis, vec3{0.5f, 0, 0});
  expect_near(inverse.Y_axis, vec3{0, 0.25f, 0});
  expect_near(inverse.Z_axis, vec3{0, 0, 2});
  // The inverse must bring the old origin (1, 1, 1) back to zero, so each component is minus the
  // matching scale: -1 * 0.5, -1 * 0.25 and -1 * 2.
  expect_near(inverse.origin, vec3{-0.5f, -0.25f, -2});
}

TEST_F(TransTest, SingularAndNearSingularInverses) {
  // A zero determinant is taken as 1e-6: large but finite, and silent.
  trans singular = make_trans(1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1);
  // The X axis is zero, so dividing by the true determinant would give infinities or NaN.
  trans inverse = invert_trans(singular);
  EXPECT_TRUE(finite(inverse));
  EXPECT_EQ(console_text(), "");
  // A determinant of 1e-9 is used as it is.
  trans tiny = make_trans(0, 0, 0, 1e-9f, 0, 0, 0, 1, 0, 0, 0, 1);
  // The cofactor is 1, so the result is about 1e9; a determinant raised to 1e-6 would have given
  // 1e6 instead.
  EXPECT_FLOAT_EQ(invert_trans(tiny).X_axis.x, float(1.0 / 1e-9f));
}

// Normals carried by normal_trans stay perpendicular to the carried
// surface and on its outer side, mirrored frames included.
TEST_F(TransTest, NormalsStayOutward) {
  const vec3 normals[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}};
  for (const trans &t : frames) {
    trans n = normal_trans(t);
    EXPECT_TRUE(vec3_equal(n.origin, vec3_zero));
    for (vec3 normal : normals) {
      // The unit sphere at the point equal to its normal: tangents u, v.
      vec3 u, v;
      perpendicular_axes(normal, u, v);
      // The normal goes through n while the tangents go through t. Under shear or uneven scaling,
      // carrying the normal by t as well would lose the right angle.
      vec3 carried = vector_by(normal, n);
      EXPECT_NEAR(vec3_dot(carried, vector_by(u, t)), 0, 1e-4);
      EXPECT_NEAR(vec3_dot(carried, vector_by(v, t)), 0, 1e-4);
      // Outward: away from the carried centre of the sphere.
      vec3 radius = vec3_subtract(point_by(normal, t), t.origin);
      // The two dot products above are also zero for a flipped normal, so it is this check that
      // settles the sign.
      EXPECT_GT(vec3_dot(carried, radius), 0);
    }
  }
  // A mirror in x: the cofactors alone would give (1, 0, 0) here.
  trans mirror = make_trans(0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1);
  expect_near(vector_by(vec3_x, normal_trans(mirror)), vec3{-1, 0, 0});
  // Along z the cofactor is -1 * 1 = -1, and the negative determinant turns it back to 1.
  expect_near(vector_by(vec3_z, normal_trans(mirror)), vec3{0, 0, 1});
}

TEST_F(TransTest, FrameFromADirection) {
  vec3 o{1, 2, 3};
  // Z_axis keeps the direction with its length, 5 here, while X_axis and Y_axis are unit vectors.
  trans t = trans_from_direction(o, vec3{0, 0, 5});
  EXPECT_TRUE(vec3_equal(t.origin, o));
  expect_near(t.X_axis, vec3{1, 0, 0});
  expect_near(t.Y_axis, vec3{0, 1, 0});
  EXPECT_TRUE(vec3_equal(t.Z_axis, vec3{0, 0, 5}));

  t = trans_from_direction(o, vec3{3, 0, 0});
  expect_near(t.X_axis, vec3{0, 1, 0});
  expect_near(t.Y_axis, vec3{0, 0, 1});
  EXPECT_TRUE(vec3_equal(t.Z_axis, vec3{3, 0, 0}));

  // A zero direction gets a Z axis of length 1e-6, so the frame is still non-singular and can be
  // inverted.
  t = trans_from_direction(o, vec3_zero);
  EXPECT_TRUE(vec3_equal(t.X_axis, vec3_x));
  EXPECT_TRUE(vec3_equal(t.Y_axis, vec3_y));
  EXPECT_TRUE(vec3_equal(t.Z_axis, vec3{0, 0, 1e-6f}));

  vec3 d{1, -2, 3};
  t = trans_from_direction(o, d);
  EXPECT_TRUE(vec3_equal(t.Z_axis, d));
  EXPECT_NEAR(vec3_length(t.X_axis), 1, 1e-6);
  EXPECT_NEAR(vec3_length(t.Y_axis), 1, 1e-6);
  EXPECT_NEAR(vec3_dot(t.X_axis, d), 0, 1e-5);
  EXPECT_NEAR(vec3_dot(t.Y_axis, d), 0, 1e-5);
  EXPECT_NEAR(vec3_dot(t.X_axis, t.Y_axis), 0, 1e-6);
  EXPECT_GT(vec3_triple(t.X_axis, t.Y_axis, t.Z_axis), 0);  // right-handed
}

// In these cases v is u cross n and keeps the length of n: (1, 0, 0) cross (0, 0, 2) is (0, -2,
// 0). So v is not a unit vector, and it points opposite to the Y axis that trans_from_direction
// gives for the same direction. A zero n still gets a unit u, but v is zero.
TEST_F(TransTest, PerpendicularAxes) {
  struct {
    vec3 n, u, v;
  } cases[] = {
      {{0, 0, 2}, {1, 0, 0}, {0, -2, 0}},
      {{3, 0, 0}, {0, 1, 0}, {0, 0, -3}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
  };
  for (auto &c : cases) {
    vec3 u, v;
    perpendicular_axes(c.n, u, v);
    expect_near(u, c.u);
    expect_near(v, c.v);
  }
  vec3 n{1, 1, 1}, u, v;
  perpendicular_axes(n, u, v);
  EXPECT_NEAR(vec3_dot(u, n), 0, 1e-6);
  EXPECT_NEAR(vec3_dot(v, n), 0, 1e-6);
  EXPECT_NEAR(vec3_dot(u, v), 0, 1e-6);
}

TEST_F(TransTest, NormalizedCross) {
  expect_near(normalized_cross(vec3{2, 0, 0}, vec3{0, 3, 0}), vec3_z);
  EXPECT_TRUE(normalized_cross_equal(vec3{2, 0, 0}, vec3{0, 3, 0}, vec3_x, vec3_y));
  // Swapping the operands turns +z into -z, so the order within a pair matters.
  EXPECT_FALSE(normalized_cross_equal(vec3_x, vec3_y, vec3_y, vec3_x));
}

TEST_F(TransTest, RotationsInDegrees) {
  struct {
    void (*rotate)(vec3 &, double);
    vec3 from, to;
  } cases[] = {
      {rotate_vector_z, {1, 0, 0}, {0, 1, 0}},
      {rotate_vector_x, {0, 1, 0}, {0, 0, 1}},
      {rotate_vector_y, {0, 0, 1}, {1, 0, 0}},
  };
  for (auto &c : cases) {
    vec3 v = c.from;
    c.rotate(v, 90);
    expect_near(v, c.to);
    c.rotate(v, -90);
    expect_near(v, c.from);
  }
  vec3 v{1, 0, 0};
  rotate_vector_z(v, 30);
  expect_near(v, vec3{float(std::cos(M_PI / 6)), 0.5f, 0});
  v = vec3{0, 1, 0};
  // The result pins the order x, y, z. Turning about z first, then y, then x would take y to -x,
  // to z and to -y.
  rotate_vector_xyz(v, 90, 90, 90);  // y to z, z to x, x to y
  expect_near(v, vec3{0, 1, 0});
}

TEST_F(TransTest, PrintTrans) {
  print_trans(make_trans(1, -2, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 12345.678f));
  // A number takes twelve columns, the first a blank or a minus sign, with no separator, so -2
  // follows straight on from 1.
  EXPECT_EQ(console_text(),
            "trans with\r\n"
            "origin =  1.00000E+00-2.00000E+00 5.00000E-01\r\n"
            "X_axis =  1.00000E+00 0.00000E+00 0.00000E+00\r\n"
            "Y_axis =  0.00000E+00 1.00000E+00 0.00000E+00\r\n"
            "Z_axis =  0.00000E+00 0.00000E+00 1.23457E+04\r\n");
}
}  // namespace
