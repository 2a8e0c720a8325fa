#include "base/noise.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
class NoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec3();
    init_noise();
  }
};

// The float of |r / m|, as the lattice functions round it.
float fraction(long r, long m) { return float(std::fabs((long double)r / m)); }

void expect_unit_range(float v) {
  EXPECT_GE(v, 0.0f);
  EXPECT_LT(v, 1.0f);
}

void expect_unit_range(vec3 v) {
  expect_unit_range(v.x);
  expect_unit_range(v.y);
  expect_unit_range(v.z);
}

// Worked out from the table (T[k] is entry k mod 64):
//  value1(0): p = T[0] = 93199, q = T[15] = 204521, m = T[41] = 170689;
//             (0 p + q) mod m = 33832.
//  value1(1): p = T[1] = 212441, q = T[25] = 116471, m = T[55] = 172169;
//             328912 mod m = 156743.
//  value1(-2): a becomes T[2] = 138403; p = T[35] = 92033,
//             q = T[1] = 212441, m = T[25] = 116471; a p wraps to
//             -147258589, plus q -147046148, mod m = -59746 (sign of the
//             dividend), so the value is 59746 / m.
//  value1(100000): p = T[32] = 54601, q = T[9] = 15823, m = T[15] = 204521;
//             a p = 5460100000 wraps to 1165132704; plus q, mod m = 196911.
//  value2(1, 2): p = T[1] = 212441, q = T[25] = 116471, m = T[2] = 138403;
//             328912 mod m = 52106.
//  value3(1, 2, 3): p = T[1] = 212441, q = T[2] = 138403, m = T[3] = 96289;
//             350844 mod m = 61977.
TEST_F(NoiseTest, LatticeValuesWorkedByHand) {
  struct {
    float value;
    long r, m;
  } cases[] = {
      {lattice_value1(0), 33832, 170689},       {lattice_value1(1), 156743, 172169},
      {lattice_value1(-2), 59746, 116471},      {lattice_value1(100000), 196911, 204521},
      {lattice_value2(1, 2), 52106, 138403},    {lattice_value3(1, 2, 3), 61977, 96289},
  };
  for (auto &c : cases) EXPECT_EQ(c.value, fraction(c.r, c.m)) << c.r << " / " << c.m;
}

// vector1(1): r1 = 156743 as value1(1); r2 = (r1 p + q) mod m wraps to a
// negative sum and gives -76856; r3 = (r2 p + q) mod m = 39271.
TEST_F(NoiseTest, LatticeVectorWorkedByHand) {
  vec3 v = lattice_vector1(1);
  EXPECT_EQ(v.x, fraction(156743, 172169));
  EXPECT_EQ(v.y, fraction(76856, 172169));
  EXPECT_EQ(v.z, fraction(39271, 172169));
  EXPECT_EQ(v.x, lattice_value1(1));
}

TEST_F(NoiseTest, WholeNumbersGiveLatticeValues) {
  for (int n = 0; n < 10; n++) {
    EXPECT_EQ(noise1(n), lattice_value1(n)) << n;
    float mean = float(0.5 * lattice_value1(n)) + float(0.5 * lattice_value1(n + 1));
    EXPECT_EQ(noise1(n + 0.5), mean) << n;
  }
  // A negative whole number is the upper point of its cell.
  EXPECT_EQ(noise1(-2.0), lattice_value1(-2));
  EXPECT_EQ(noise1(-0.5),
            float(0.5 * lattice_value1(-1)) + float(0.5 * lattice_value1(0)));

  EXPECT_EQ(noise2(1, 2), lattice_value2(1, 2));
  EXPECT_EQ(noise2(-3, 4), lattice_value2(-3, 4));
  EXPECT_EQ(noise3(1, 2, 3), lattice_value3(1, 2, 3));
  EXPECT_EQ(noise3(-1, -2, -3), lattice_value3(-1, -2, -3));

  EXPECT_TRUE(vec3_equal(vnoise1(1), lattice_vector1(1)));
  EXPECT_TRUE(vec3_equal(vnoise2(2, -5), lattice_vector2(2, -5)));
  EXPECT_TRUE(vec3_equal(vnoise3(4, 5, -6), lattice_vector3(4, 5, -6)));
}

TEST_F(NoiseTest, InterpolationBetweenLatticePoints) {
  // Halfway along x in two dimensions: the mean of the two corners.
  float mean2 = float(0.5 * lattice_value2(1, 2)) + float(0.5 * lattice_value2(2, 2));
  EXPECT_EQ(noise2(1.5, 2), mean2);
  // A quarter of the way along z in three.
  float low = lattice_value3(1, 2, 3), high = lattice_value3(1, 2, 4);
  EXPECT_EQ(noise3(1, 2, 3.25f), float(0.75f * low) + float(0.25f * high));
  // vnoise: each component interpolated on its own.
  vec3 a = lattice_vector1(7), b = lattice_vector1(8);
  vec3 v = vnoise1(7.25);
  EXPECT_EQ(v.y, float(float(0.75 * a.y) + float(0.25 * b.y)));
}

TEST_F(NoiseTest, EveryValueInUnitRange) {
  const double near_one = std::nextafter(1.0, 0.0);
  const double coords[] = {0,      0.25,    0.5,       near_one, 1,     -near_one, -0.75,
                           -1,     -2.5,    17.125,    -63.9,    64.01, 100000.5,  -99999.3,
                           1e6 + 0.3, 2147483647.5, -2147483648.5};
  for (double x : coords) {
    expect_unit_range(noise1(x));
    expect_unit_range(vnoise1(x));
    for (double y : coords) {
      expect_unit_range(noise2(x, y));
      expect_unit_range(vnoise2(x, y));
      expect_unit_range(noise3(float(x), float(y), float(x - y)));
      expect_unit_range(vnoise3(float(x), float(y), float(x + y)));
    }
  }
  for (int a = -300; a < 300; a += 7) {
    expect_unit_range(lattice_value1(a));
    expect_unit_range(lattice_vector3(a, a * 31, -a));
  }
}

TEST_F(NoiseTest, ValuesDoNotDependOnTheRun) {
  float before = noise3(1.3f, -2.7f, 5.5f);
  vec3 vbefore = vnoise2(0.4, 9.9);
  init_noise();
  EXPECT_EQ(noise3(1.3f, -2.7f, 5.5f), before);
  EXPECT_TRUE(vec3_equal(vnoise2(0.4, 9.9), vbefore));
}

// Coordinates beyond the int range reach the lattice modulo 2^32 and the
// lattice sums and products wrap; none of it is undefined.
TEST_F(NoiseTest, LargeCoordinatesWrap) {
  EXPECT_EQ(noise1(4294967296.0 + 5), noise1(5));
  EXPECT_EQ(noise1(-4294967296.0 - 2), noise1(-2));
  EXPECT_EQ(noise1(4294967296.0 * 3 + 7.5), noise1(7.5));
  // The most negative int is replaced by T[2^31 mod 64] = T[0].
  EXPECT_EQ(lattice_value1(INT_MIN), lattice_value1(93199));
  expect_unit_range(lattice_value1(INT_MAX));
  const double huge[] = {1e15, -1e15, 1e300, -1e300, 9.3e18};
  for (double x : huge) {
    expect_unit_range(noise1(x));
    expect_unit_range(noise2(x, -x));
    expect_unit_range(vnoise1(x));
  }
  expect_unit_range(noise3(1e30f, -3e38f, 1e20f));
  expect_unit_range(vnoise3(-1e30f, 3e38f, 12345678.0f));
}

// Next to a power of two, t + 1 (or t - 1) rounds to the whole number
// two away; the cell still spans one unit, so the weights add up to 1 (with a
// two-unit cell noise1 here would come out near 1.71).
TEST_F(NoiseTest, CellsNextToWholeNumbersSpanOneUnit) {
  EXPECT_NEAR(noise1(std::nextafter(2.0, 0.0)), lattice_value1(2), 1e-6);
  EXPECT_NEAR(noise1(std::nextafter(-2.0, 0.0)), lattice_value1(-2), 1e-6);
  EXPECT_NEAR(noise2(std::nextafter(32.0, 0.0), 1), lattice_value2(32, 1), 1e-6);
  EXPECT_NEAR(noise3(std::nextafter(4.0f, 0.0f), 0, 0), lattice_value3(4, 0, 0), 1e-6);
}

// An infinite or NaN coordinate counts as 0.
TEST_F(NoiseTest, NonFiniteCoordinatesCountAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double x : {inf, -inf, nan}) {
    EXPECT_EQ(noise1(x), noise1(0));
    EXPECT_EQ(noise2(x, 2.5), noise2(0, 2.5));
    EXPECT_EQ(noise3(1.5f, float(x), 3), noise3(1.5f, 0, 3));
    EXPECT_TRUE(vec3_equal(vnoise1(x), vnoise1(0)));
    EXPECT_TRUE(vec3_equal(vnoise2(-1.25, x), vnoise2(-1.25, 0)));
    EXPECT_TRUE(vec3_equal(vnoise3(float(x), float(x), float(x)), vnoise3(0, 0, 0)));
  }
}
}  // namespace
