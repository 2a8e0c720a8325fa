// 2-D transformations: carrying points, vectors and rays, composing.
#include "base/console.h"
#include "base/vectors.h"
#include "display/trans2d.h"

#include <gtest/gtest.h>

namespace {
// Each test starts with the vector and transformation set-up run afresh, then carries values
// through the shared constant frame and compares them with results worked out by hand.
class Trans2d : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec2();
    init_trans2d();
  }
  // The logo's frame: origin (-0.85, -0.85), axes a tenth long.
  const trans2d frame{{-0.85f, -0.85f}, {0.1f, 0}, {0, 0.1f}};
};

// Compares by component within 1e-6, since sums such as -0.85f + 0.1f are rounded in float.
void expect_near2(vec2 a, vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST_F(Trans2d, IdentityLeavesPointsAlone) {
  vec2 p{0.25f, -3};
  trans2d_point(p, identity_trans2d);
  expect_near2(p, {0.25f, -3});
}

TEST_F(Trans2d, PointsTakeTheOriginAndVectorsDoNot) {
  vec2 p{1, 0};
  trans2d_point(p, frame);
  // The origin plus 1 times the X axis: -0.85 + 0.1 = -0.75.
  expect_near2(p, {-0.75f, -0.85f});
  vec2 v{1, 2};
  trans2d_vector(v, frame);
  expect_near2(v, {0.1f, 0.2f});
  ray2d r{{1, 0}, {1, 2}};
  trans2d_ray(r, frame);
  expect_near2(r.origin, {-0.75f, -0.85f});
  expect_near2(r.direction, {0.1f, 0.2f});
}

TEST_F(Trans2d, ComposingPlacesACellInsideTheFrame) {
  trans2d cell{{0.5f, 0}, {0.1f, 0}, {0, 0.1f}};
  // Overwrites cell with the composition: its origin becomes -0.85 + 0.5 * 0.1 = -0.8, its axes
  // shrink to 0.1 * 0.1 = 0.01.
  trans2d_trans(cell, frame);
  expect_near2(cell.origin, {-0.8f, -0.85f});
  expect_near2(cell.X_axis, {0.01f, 0});
  expect_near2(cell.Y_axis, {0, 0.01f});
  // A point through the composed cell lands where the two steps take it.
  vec2 p{1, 1}, q{1, 1};
  trans2d_point(p, cell);
  // Spelled out again because cell now holds the composition; both routes end at (-0.79, -0.84).
  trans2d_point(q, trans2d{{0.5f, 0}, {0.1f, 0}, {0, 0.1f}});
  trans2d_point(q, frame);
  expect_near2(p, q);
}

TEST_F(Trans2d, PrintsItsThreeVectors) {
  reset_console();
  print_trans2d(frame);
  EXPECT_EQ(console_text(),
            "trans with\r\n"
            "origin = -8.50000E-01-8.50000E-01\r\n"
            "X_axis =  1.00000E-01 0.00000E+00\r\n"
            "Y_axis =  0.00000E+00 1.00000E-01\r\n");
}
}  // namespace
