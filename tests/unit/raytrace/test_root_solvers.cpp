#include "raytrace/root_solvers.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {
std::vector<double> sorted(const double *roots, int count) {
  std::vector<double> v(roots, roots + count);
  std::sort(v.begin(), v.end());
  return v;
}

void expect_roots(const std::vector<double> &got, const std::vector<double> &expected,
                  double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], expected[i], tolerance);
}

double evaluate(const double *c, int degree, double x) {
  double value = 0;
  for (int i = degree; i >= 0; i--) value = value * x + c[i];
  return value;
}

// The coefficients of the product of (x - r) over the roots, times lead.
std::vector<double> from_roots(const std::vector<double> &roots, double lead) {
  std::vector<double> c{lead};
  for (double r : roots) {
    std::vector<double> next(c.size() + 1, 0.0);
    for (std::size_t i = 0; i < c.size(); i++) {
      next[i + 1] += c[i];
      next[i] -= r * c[i];
    }
    c = next;
  }
  return c;
}

TEST(RootSolvers, QuadraticGivesTheLargerRootFirst) {
  const double c[3] = {2, -3, 1};
  double roots[2];
  ASSERT_EQ(solve_quadratic(c, roots), 2);
  EXPECT_DOUBLE_EQ(roots[0], 2);
  EXPECT_DOUBLE_EQ(roots[1], 1);
}

TEST(RootSolvers, QuadraticWithoutRootsAndWithARepeatedOne) {
  double roots[2];
  const double none[3] = {1, 0, 1};
  EXPECT_EQ(solve_quadratic(none, roots), 0);
  const double twice[3] = {1, -2, 1};
  ASSERT_EQ(solve_quadratic(twice, roots), 1);
  EXPECT_DOUBLE_EQ(roots[0], 1);
  const double scaled[3] = {4, 6, 2};  // 2 (x + 1)(x + 2)
  ASSERT_EQ(solve_quadratic(scaled, roots), 2);
  expect_roots(sorted(roots, 2), {-2, -1});
}

TEST(RootSolvers, CubicCases) {
  struct {
    double c[4];
    std::vector<double> roots;
  } cases[] = {
      {{-6, 11, -6, 1}, {1, 2, 3}},    // three roots by the trigonometric form
      {{-1, 0, 0, 1}, {1}},            // x³ - 1: one real root
      {{0, 0, 0, 1}, {0}},             // x³: the triple root once
      {{-2, 3, 0, -1}, {-2, 1}},       // -(x - 1)² (x + 2): the double root once
      {{8, 0, 0, 2}, {-cbrt(4.0)}},    // 2x³ + 8
      {{6, -5, -2, 1}, {-2, 1, 3}},
  };
  for (auto &c : cases) {
    double roots[3];
    int n = solve_cubic(c.c, roots);
    expect_roots(sorted(roots, n), c.roots, 1e-7);
  }
}

TEST(RootSolvers, QuarticWithZeroDepressedConstantAddsTheRootZeroLast) {
  const double c[5] = {0, 0, -1, 0, 1};  // x⁴ - x²
  double roots[4];
  int n = solve_quartic(c, roots);
  ASSERT_GE(n, 3);
  EXPECT_EQ(roots[n - 1], 0);
  std::vector<double> v = sorted(roots, n);
  EXPECT_NEAR(v.front(), -1, 1e-9);
  EXPECT_NEAR(v.back(), 1, 1e-9);
  for (double r : v) EXPECT_NEAR(evaluate(c, 4, r), 0, 1e-9);
}

TEST(RootSolvers, QuarticCases) {
  struct {
    double c[5];
    std::vector<double> roots;
  } cases[] = {
      {{4, 0, -5, 0, 1}, {-2, -1, 1, 2}},          // (x² - 1)(x² - 4)
      {{24, -50, 35, -10, 1}, {1, 2, 3, 4}},
      {{1, 0, 0, 0, 1}, {}},                       // x⁴ + 1: no real root
      {{5, 0, 3, 0, 1}, {}},                       // x⁴ + 3x² + 5
      {{2, 0, -3, 0, 1}, {-sqrt(2.0), -1, 1, sqrt(2.0)}},
      {{-3, 0, -2, 0, 1}, {-sqrt(3.0), sqrt(3.0)}},  // (x² - 3)(x² + 1)
      {{48, -100, 70, -20, 2}, {1, 2, 3, 4}},  // a leading coefficient of 2
  };
  for (auto &c : cases) {
    double roots[4];
    int n = solve_quartic(c.c, roots);
    if (c.roots.empty()) {
      EXPECT_EQ(n, 0);
      continue;
    }
    for (int i = 0; i < n; i++) EXPECT_NEAR(evaluate(c.c, 4, roots[i]), 0, 1e-6);
    std::vector<double> v = sorted(roots, n);
    EXPECT_NEAR(v.front(), c.roots.front(), 1e-6);
    EXPECT_NEAR(v.back(), c.roots.back(), 1e-6);
  }
}

TEST(RootSolvers, QuarticRepeatedRoots) {
  double roots[4];
  const std::vector<double> c = from_roots({1, 1, -2, -2}, 1);
  int n = solve_quartic(c.data(), roots);
  ASSERT_GE(n, 1);
  for (int i = 0; i < n; i++) {
    double r = roots[i];
    EXPECT_TRUE(std::fabs(r - 1) < 1e-4 || std::fabs(r + 2) < 1e-4) << r;
  }
}

// Every root each solver returns is a root of its polynomial, and a
// polynomial built from well separated real roots gets them all back.
TEST(RootSolvers, EveryReturnedRootIsARoot) {
  std::mt19937 random(24);
  std::uniform_real_distribution<double> root_value(-3, 3);
  std::uniform_real_distribution<double> lead_value(0.5, 4);
  for (int trial = 0; trial < 2000; trial++) {
    int degree = 2 + trial % 3;
    std::vector<double> wanted;
    while (int(wanted.size()) < degree) {
      double r = root_value(random);
      bool apart = true;
      for (double w : wanted) apart = apart && std::fabs(w - r) > 0.2;
      if (apart) wanted.push_back(r);
    }
    double lead = trial % 2 ? lead_value(random) : -lead_value(random);
    std::vector<double> c = from_roots(wanted, lead);
    double roots[4];
    int n = degree == 2   ? solve_quadratic(c.data(), roots)
            : degree == 3 ? solve_cubic(c.data(), roots)
                          : solve_quartic(c.data(), roots);
    ASSERT_EQ(n, degree) << "trial " << trial;
    std::sort(wanted.begin(), wanted.end());
    std::vector<double> got = sorted(roots, n);
    for (int i = 0; i < n; i++) {
      EXPECT_NEAR(got[std::size_t(i)], wanted[std::size_t(i)], 1e-5) << "trial " << trial;
      double scale = 1;
      for (double w : wanted) scale *= std::fabs(got[std::size_t(i)]) + std::fabs(w);
      EXPECT_LE(std::fabs(evaluate(c.data(), degree, got[std::size_t(i)])),
                1e-8 * std::fabs(lead) * scale)
          << "trial " << trial;
    }
  }
}

// Quartics with random coefficients: whatever comes back is a root.
TEST(RootSolvers, RandomQuarticRootsAreRoots) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-5, 5);
  for (int trial = 0; trial < 2000; trial++) {
    double c[5];
    for (double &x : c) x = value(random);
    if (std::fabs(c[4]) < 0.1) c[4] = 1;
    double roots[4];
    int n = solve_quartic(c, roots);
    ASSERT_LE(n, 4);
    for (int i = 0; i < n; i++) {
      double r = roots[i];
      ASSERT_TRUE(std::isfinite(r));
      double scale = 0;
      for (int k = 0; k <= 4; k++) scale += std::fabs(c[k]) * std::pow(std::fabs(r), k);
      EXPECT_LE(std::fabs(evaluate(c, 4, r)), 1e-6 * scale) << "trial " << trial << " root " << r;
    }
  }
}
// Two real roots m ± a and a complex pair m ± b i: the real roots come
// back, however close together the four lie. Along a torus's axis the
// quartic is of this form with its odd depressed term lost to rounding;
// near the axis of a torus without a hole all four roots are close.
TEST(RootSolvers, QuarticWithTwoRealRootsAndAComplexPair) {
  std::mt19937 random(31);
  std::uniform_real_distribution<double> centre(-3, 3), spread(0.02, 1);
  for (int trial = 0; trial < 4000; trial++) {
    double m = std::round(centre(random) * 100) / 100;
    double a = std::round(spread(random) * 100) / 100;
    double b = trial % 2 ? std::round(spread(random) * 100) / 100 : 2 * spread(random);
    // (x - m)² - a² times (x - m)² + b².
    std::vector<double> left = from_roots({m - a, m + a}, 1);
    const double right[3] = {m * m + b * b, -2 * m, 1};
    double c[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) c[i + j] += left[std::size_t(i)] * right[j];
    double roots[4];
    int n = solve_quartic(c, roots);
    std::vector<double> got = sorted(roots, n);
    ASSERT_EQ(n, 2) << "trial " << trial << ": " << m << " " << a << " " << b;
    EXPECT_NEAR(got[0], m - a, 1e-6) << "trial " << trial << ": " << m << " " << a << " " << b;
    EXPECT_NEAR(got[1], m + a, 1e-6) << "trial " << trial << ": " << m << " " << a << " " << b;
  }
}
}  // namespace
