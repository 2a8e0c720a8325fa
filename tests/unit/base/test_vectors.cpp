/*
 * Checks the vec3 and vec2 arithmetic, the constant vectors and the math constants, mostly against
 * values worked by hand. Comparisons come in three strengths: expect_vec3 allows for float
 * rounding, vec3_equal wants equal components, and the long normalising test compares bits with a
 * reference calculation. Edge cases such as zero vectors, zero divisors and perpendicular pairs
 * are pinned down too. Constants and console text are global, so the fixture resets them around a
 * test.
 */
#include "base/console.h"
#include "base/vectors.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
class VectorsTest : public ::testing::Test {
 protected:
  // The math constants can be assigned, and MathConstants below sets pi to 3, so they are written
  // afresh for each test.
  void SetUp() override {
    init_vec3();
    init_vec2();
    init_math_constants();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

// EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, so this suits
// computed results, not checks for exact bits.
void expect_vec3(vec3 v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(VectorsTest, ConstantVectors) {
  struct {
    vec3 v;
    float x, y, z;
  } cases[] = {{vec3_zero, 0, 0, 0},     {vec3_one, 1, 1, 1},      {vec3_minus_one, -1, -1, -1},
               {vec3_x, 1, 0, 0},        {vec3_minus_x, -1, 0, 0}, {vec3_y, 0, 1, 0},
               {vec3_minus_y, 0, -1, 0}, {vec3_z, 0, 0, 1},        {vec3_minus_z, 0, 0, -1}};
  for (auto &c : cases) EXPECT_TRUE(vec3_equal(c.v, vec3{c.x, c.y, c.z}));
  EXPECT_TRUE(vec2_equal(vec2_zero, vec2{0, 0}));
  EXPECT_TRUE(vec2_equal(vec2_one, vec2{1, 1}));
  EXPECT_TRUE(vec2_equal(vec2_x, vec2{1, 0}));
  EXPECT_TRUE(vec2_equal(vec2_y, vec2{0, 1}));
}

TEST_F(VectorsTest, MathConstants) {
  EXPECT_EQ(infinity, 1e38f);
  EXPECT_EQ(epsilon, 1e-6f);
  EXPECT_EQ(pi, float(4 * std::atan(1.0)));
  // Halving or doubling a float of this size is exact, so plain equality holds. The product of two
  // separately rounded constants below needs a tolerance.
  EXPECT_EQ(half_pi, float(double(pi) / 2));
  EXPECT_EQ(two_pi, float(double(pi) * 2));
  EXPECT_NEAR(double(degrees_per_radian) * radians_per_degree, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(sqrt_2 * sqrt_2, 2.0f);
  EXPECT_FLOAT_EQ(sqrt_3 * sqrt_3, 3.0f);
  // A reset writes them again after a change.
  pi = 3;
  init_math_constants();
  EXPECT_EQ(pi, float(4 * std::atan(1.0)));
}

TEST_F(VectorsTest, ArithmeticIdentities) {
  vec3 a{1, -2, 3}, b{4, 5, -6};
  expect_vec3(vec3_add(a, b), 5, 3, -3);
  expect_vec3(vec3_subtract(a, b), -3, -7, 9);
  expect_vec3(vec3_scale(a, -0.5), -0.5, 1, -1.5);
  expect_vec3(vec3_multiply(a, b), 4, -10, -18);
  expect_vec3(vec3_divide(b, vec3{2, -5, 3}), 2, -1, -2);
  EXPECT_FLOAT_EQ(vec3_dot(a, b), 4 - 10 - 18);
  expect_vec3(vec3_cross(vec3_x, vec3_y), 0, 0, 1);
  expect_vec3(vec3_cross(vec3_y, vec3_z), 1, 0, 0);
  // This comes to (-3, 18, 13), and its dot product with a is -3 - 36 + 39 = 0, as the next line
  // expects.
  expect_vec3(vec3_cross(a, b), -2 * -6 - 3 * 5, 3 * 4 - 1 * -6, 1 * 5 - -2 * 4);
  EXPECT_FLOAT_EQ(vec3_dot(vec3_cross(a, b), a), 0);
  EXPECT_FLOAT_EQ(vec3_triple(vec3_x, vec3_y, vec3_z), 1);
  EXPECT_FLOAT_EQ(vec3_triple(a, b, vec3{0, 1, 1}), vec3_dot(a, vec3_cross(b, vec3{0, 1, 1})));
  EXPECT_FLOAT_EQ(vec3_length(vec3{3, 4, 12}), 13);
  expect_vec3(vec3_negate(a), -1, 2, -3);
  EXPECT_TRUE(vec3_same_side(a, vec3{1, 0, 0}));
  // A dot product of exactly 0 does not count as the same side.
  EXPECT_FALSE(vec3_same_side(a, vec3{0, 0, 0}));
  EXPECT_TRUE(vec3_is_zero(vec3_zero));
  // The zero test is exact: even 1e-30 in one component makes it fail.
  EXPECT_FALSE(vec3_is_zero(vec3{0, 0, 1e-30f}));
  EXPECT_TRUE(vec3_is_valid(vec3{NAN, INFINITY, 1}));
  // A zero divisor component gives a non-finite component.
  EXPECT_FALSE(finite(vec3_divide(a, vec3{1, 0, 1})));
}

TEST_F(VectorsTest, NormalizeKeepsZeroAndTinyVectors) {
  expect_vec3(vec3_normalize(vec3{3, 0, 4}), 0.6, 0, 0.8);
  EXPECT_TRUE(vec3_equal(vec3_normalize(vec3_zero), vec3_zero));
  // Below 1e-6 the length counts as 1e-6: not a unit vector.
  expect_vec3(vec3_normalize(vec3{1e-7f, 0, 0}), 0.1, 0, 0);
  EXPECT_FLOAT_EQ(vec3_length(vec3_normalize(vec3{-1e-3f, 2e-3f, 5})), 1);
}

// Normalising divides each component by the float length, at least
// 1e-6; the shortcuts for a length of exactly 1 must give the same bits.
TEST_F(VectorsTest, NormalizeGivesTheBitsOfTheDivisionByTheLength) {
  // The reference result. The squares are summed in double, the sum and its root are each rounded
  // to float, and the divisions run in double before a last rounding. Leaving out one of these
  // roundings can change the last bit, so vec3_normalize has to agree with this sequence.
  auto divided = [](vec3 a) {
    double length = float(std::sqrt(double(float(double(a.x) * a.x + double(a.y) * a.y +
                                                 double(a.z) * a.z))));
    // Makes the zero vector 0 / 1e-6 = 0 instead of 0 / 0, and turns (1e-7, 0, 0) into about (0.1,
    // 0, 0).
    if (length < 1e-6) length = 1e-6;
    return vec3{float(a.x / length), float(a.y / length), float(a.z / length)};
  };
  // The extremes matter here. The squares of (1e20, 1e20, 0) sum to 2e40, beyond the float range,
  // so with IEEE floats the length is infinite and the result zero. The component -0.0f must keep
  // its sign bit.
  std::vector<vec3> values = {{1, 0, 0},   {0, -1, 0},        {0.6f, 0.8f, 0}, {-0.0f, 0, 1},
                              {3, 0, 4},   {1e-7f, 0, 0},     {0, 0, 0},       {1e20f, 1e20f, 0},
                              {0.5f, 0.5f, 0.70710677f},      {-0.57735026f, 0.57735026f, 0.57735026f}};
  // A fixed seed repeats the same vectors on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> spread(-1, 1);
  for (int i = 0; i < 2000; i++) {
    vec3 a{spread(random), spread(random), spread(random)};
    values.push_back(a);
    values.push_back(vec3_normalize(a));  // unit vectors, most of length exactly 1
  }
  int unchanged = 0;
  for (vec3 a : values) {
    vec3 got = vec3_normalize(a), want = divided(a);
    // Comparing bytes tells -0 from 0, which a float comparison with == would not.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << a.x << " " << a.y << " " << a.z;
    if (vec3_equal(got, a)) unchanged++;
  }
  // Guards the sample itself: with few unchanged vectors, the case of length exactly 1 would
  // hardly be tested.
  EXPECT_GT(unchanged, 100);  // the unit vectors come back as they are
}

TEST_F(VectorsTest, ParallelAndPerpendicular) {
  vec3 a{3, 4, 5}, b{0, 0, 2};
  // The part of a along b is b scaled by 10 / 4, the dot product over b's squared length, giving
  // (0, 0, 5); the perpendicular part is what remains of a.
  expect_vec3(vec3_parallel(a, b), 0, 0, 5);
  expect_vec3(vec3_perpendicular(a, b), 3, 4, 0);
  vec3 c{1, 2, 2};
  EXPECT_NEAR(vec3_dot(vec3_perpendicular(a, c), c), 0, 1e-5);
  EXPECT_FALSE(finite(vec3_parallel(a, vec3_zero)));
}

// Facing toward flips a when the dot product is negative, facing away when it is positive. At
// exactly 0, as with across, both return a unchanged.
TEST_F(VectorsTest, FaceTowardAndAway) {
  vec3 a{1, 2, 0}, toward{1, 0, 0}, away{-1, 0, 0}, across{0, 0, 1};
  EXPECT_TRUE(vec3_equal(vec3_face_toward(a, toward), a));
  EXPECT_TRUE(vec3_equal(vec3_face_toward(a, away), vec3_negate(a)));
  EXPECT_TRUE(vec3_equal(vec3_face_toward(a, across), a));
  EXPECT_TRUE(vec3_equal(vec3_face_away(a, toward), vec3_negate(a)));
  EXPECT_TRUE(vec3_equal(vec3_face_away(a, away), a));
  EXPECT_TRUE(vec3_equal(vec3_face_away(a, across), a));
}

TEST_F(VectorsTest, EqualIsExact) {
  vec3 a{1, 2, 3};
  vec3 b = a;
  EXPECT_TRUE(vec3_equal(a, b));
  // The next float above 3, the smallest step that an exact comparison must notice.
  b.z = std::nextafter(3.0f, 4.0f);
  EXPECT_FALSE(vec3_equal(a, b));
  vec2 c{1, 2}, d{1, std::nextafter(2.0f, 0.0f)};
  EXPECT_FALSE(vec2_equal(c, d));
}

TEST_F(VectorsTest, Vec2Family) {
  vec2 a{3, 4}, b{1, -2};
  EXPECT_TRUE(vec2_equal(vec2_add(a, b), vec2{4, 2}));
  EXPECT_TRUE(vec2_equal(vec2_subtract(a, b), vec2{2, 6}));
  EXPECT_TRUE(vec2_equal(vec2_scale(a, 2), vec2{6, 8}));
  EXPECT_TRUE(vec2_equal(vec2_multiply(a, b), vec2{3, -8}));
  EXPECT_FLOAT_EQ(vec2_dot(a, b), -5);
  // 3 * -2 - 4 * 1 = -10; the determinant on the next line is the same number.
  EXPECT_FLOAT_EQ(vec2_cross(a, b), -10);
  EXPECT_FLOAT_EQ(vec2_det(a, b), -10);
  EXPECT_FLOAT_EQ(vec2_length(a), 5);
  vec2 n = vec2_normalize(a);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.y, 0.8f);
  // No lower limit in two dimensions: zero gives non-finite components.
  vec2 z = vec2_normalize(vec2_zero);
  EXPECT_FALSE(std::isfinite(z.x));
  EXPECT_TRUE(vec2_equal(vec2_rotate_cw(vec2_y), vec2_x));
  // A clockwise quarter turn takes (x, y) to (y, -x).
  EXPECT_TRUE(vec2_equal(vec2_rotate_cw(a), vec2{4, -3}));
  // The factor is 20 / 25 = 0.8, and 0.8 * (0, 5) is (0, 4).
  EXPECT_TRUE(vec2_equal(vec2_parallel(a, vec2{0, 5}), vec2{0, 4}));
  EXPECT_TRUE(vec2_equal(vec2_perpendicular(a, vec2{0, 5}), vec2{3, 0}));
  EXPECT_TRUE(vec2_equal(vec2_negate(a), vec2{-3, -4}));
  EXPECT_TRUE(vec2_same_side(a, vec2_x));
  EXPECT_TRUE(vec2_equal(vec2_face_toward(a, vec2{-1, 0}), vec2{-3, -4}));
  EXPECT_TRUE(vec2_equal(vec2_face_away(a, vec2{-1, 0}), a));
  EXPECT_TRUE(vec2_equal(vec2_face_toward(vec2_x, vec2_y), vec2_x));
  EXPECT_TRUE(vec2_is_zero(vec2_zero));
  EXPECT_TRUE(vec2_is_valid(vec2{NAN, 1}));
}

TEST_F(VectorsTest, Printers) {
  vec3_print(vec3{1, -2, 0.05f});
  vec2_print(vec2{12345, 0});
  // Each number takes eight columns with one decimal, the first column a blank or a minus sign, so
  // 12345 shows as 1.2E+04. Neither printer ends the line, so the two outputs run together.
  EXPECT_EQ(console_text(), " 1.0E+00-2.0E+00 5.0E-02 1.2E+04 0.0E+00");
}
}  // namespace
