#include "base/console.h"
#include "base/vectors.h"
#include "lang/run/kepl_math.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
class KeplMath : public ::testing::Test {
 protected:
  void SetUp() override { init_math_constants(); }
};

TEST_F(KeplMath, ArcTan2CoversTheWholeTurn) {
  struct {
    double y, x, expected;
  } cases[] = {
      {0, 0, M_PI / 2},       {1, 0, M_PI / 2},      {-1, 0, 3 * M_PI / 2},
      {-1, 1, 7 * M_PI / 4},  {1, 1, M_PI / 4},      {1, -1, 3 * M_PI / 4},
      {-1, -1, 5 * M_PI / 4}, {0, -1, M_PI},         {0, 1, 0},
  };
  for (auto c : cases) {
    double t = arc_tan2(c.y, c.x);
    EXPECT_NEAR(t, c.expected, 1e-6) << c.y << ", " << c.x;
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 2 * M_PI);
  }
}

TEST_F(KeplMath, InverseSineAndCosine) {
  EXPECT_NEAR(arc_cos(-1), M_PI, 1e-6);
  EXPECT_EQ(arc_cos(1), 0);
  EXPECT_NEAR(arc_cos(0), M_PI / 2, 1e-6);
  EXPECT_NEAR(arc_cos(0.5), M_PI / 3, 1e-12);
  EXPECT_NEAR(arc_cos(-0.5), 2 * M_PI / 3, 1e-6);
  EXPECT_NEAR(arc_sin(1), M_PI / 2, 1e-12);
  EXPECT_NEAR(arc_sin(-1), -M_PI / 2, 1e-12);
  EXPECT_NEAR(arc_sin(0.5), M_PI / 6, 1e-12);
  EXPECT_TRUE(std::isnan(arc_sin(2)));
}

TEST_F(KeplMath, SignAndCubeRoot) {
  EXPECT_EQ(sign_of(-0.0), 0);
  EXPECT_EQ(sign_of(0.0), 0);
  EXPECT_EQ(sign_of(3.5), 1);
  EXPECT_EQ(sign_of(-1e-30), -1);
  EXPECT_NEAR(cube_root(-8), -2, 1e-12);
  EXPECT_NEAR(cube_root(27), 3, 1e-12);
  EXPECT_EQ(cube_root(0), 0);
}

TEST_F(KeplMath, ComplexArithmetic) {
  complex_num z{1, 2}, w{3, -1};
  complex_num s = cplx_add(z, w), d = cplx_sub(z, w), p = cplx_mul(z, w), q = cplx_div(z, w);
  EXPECT_EQ(s.real, 4);
  EXPECT_EQ(s.imag, 1);
  EXPECT_EQ(d.real, -2);
  EXPECT_EQ(d.imag, 3);
  EXPECT_EQ(p.real, 5);
  EXPECT_EQ(p.imag, 5);
  EXPECT_NEAR(q.real, 0.1, 1e-15);
  EXPECT_NEAR(q.imag, 0.7, 1e-15);
  EXPECT_EQ(cplx_abs({3, 4}), 5);
  EXPECT_TRUE(cplx_equal({1, 2}, {1, 2}));
  EXPECT_FALSE(cplx_equal({1, 2}, {1, 2.0000001}));
  // Every numerator has a factor of the zero divisor: 0 / 0 twice.
  complex_num by_zero = cplx_div({1, 0}, {0, 0});
  EXPECT_TRUE(std::isnan(by_zero.real));
  EXPECT_TRUE(std::isnan(by_zero.imag));
}

TEST_F(KeplMath, SquareRootTakesHalfTheAngle) {
  struct {
    complex_num z, root;
    double tolerance;
  } cases[] = {
      {{-4, 0}, {0, 2}, 1e-6},
      {{0, 0}, {0, 0}, 0},
      {{4, 0}, {2, 0}, 0},
      {{0, 2}, {1, 1}, 1e-6},
      // Just below the positive real axis the angle is near 2 pi: the
      // root is near -2 and its imaginary part stays positive.
      {{4, -0.0001}, {-2, 0.000025}, 1e-5},
  };
  for (auto c : cases) {
    complex_num r = cplx_sqrt(c.z);
    EXPECT_NEAR(r.real, c.root.real, c.tolerance) << c.z.real << ", " << c.z.imag;
    EXPECT_NEAR(r.imag, c.root.imag, c.tolerance) << c.z.real << ", " << c.z.imag;
    EXPECT_GE(r.imag, 0);
  }
}

}  // namespace
