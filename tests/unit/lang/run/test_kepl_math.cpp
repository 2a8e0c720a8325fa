#include "base/console.h"
#include "base/vectors.h"
#include "lang/run/kepl_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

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

// The arithmetic on two lanes gives, bit for bit (the signs of zeros and
// infinities too), each part as the formulas give it on two doubles, for
// every pair of a table of parts: signed zeros, infinities, NaNs of both
// signs, overflowing and tiny values. (Which NaN a product or sum of two
// NaNs gives is the compiler's choice of the operands' order: a NaN is
// only required to be one.)
bool same_bits(double a, double b) {
  if (std::isnan(b)) return std::isnan(a);
  return std::memcmp(&a, &b, sizeof a) == 0;
}
TEST_F(KeplMath, TwoLanesGiveWhatTwoDoublesGive) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double parts[] = {0.0, -0.0, 1.0, -2.5, 3.0, 1e300, -1e-300, inf, -inf, nan, -nan, 0.1};
  for (double a : parts)
    for (double b : parts)
      for (double c : parts)
        for (double d : parts) {
          const complex_num z{a, b}, w{c, d};
          const double dd = c * c + d * d;
          const complex_num expected[] = {
              {a + c, b + d},
              {a - c, b - d},
              {a * c - b * d, a * d + b * c},
              {(a * c + b * d) / dd, (b * c - a * d) / dd},
          };
          const complex_num got[] = {cplx_add(z, w), cplx_sub(z, w), cplx_mul(z, w),
                                     cplx_div(z, w)};
          for (int i = 0; i < 4; i++) {
            EXPECT_TRUE(same_bits(got[i].real, expected[i].real) &&
                        same_bits(got[i].imag, expected[i].imag))
                << "operation " << i << " of (" << a << ", " << b << ") and (" << c << ", " << d
                << "): (" << got[i].real << ", " << got[i].imag << ")";
          }
          EXPECT_TRUE(same_bits(cplx_abs(z), std::sqrt(a * a + b * b))) << a << ", " << b;
          EXPECT_EQ(cplx_equal(z, w), a == c && b == d);
          const complex_lanes n = lanes_negate(cplx_lanes(z));
          EXPECT_TRUE(same_bits(n[0], -a) && same_bits(n[1], -b));
        }
}

// A complex stored into a slot is the value make_complex_value makes, the
// tag's padding zero, and reads back as its parts.
TEST_F(KeplMath, ComplexSlotsHoldTheValueMade) {
  const complex_num values[] = {{1.5, -2}, {-0.0, 0.0}, {1e300, -1e-300}};
  for (complex_num z : values) {
    stack_value slot;
    std::memset(static_cast<void *>(&slot), 0xff, sizeof slot);
    store_complex(slot, cplx_lanes(z));
    const stack_value made = make_complex_value(z.real, z.imag);
    EXPECT_EQ(std::memcmp(&slot, &made, sizeof slot), 0) << z.real << ", " << z.imag;
    const complex_lanes back = cplx_of_slot(slot);
    EXPECT_TRUE(same_bits(back[0], z.real) && same_bits(back[1], z.imag));
  }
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
