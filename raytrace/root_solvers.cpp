// The quadratic by its discriminant, the cubic by Cardano's formula or
// the trigonometric form, the quartic by Ferrari's resolvent cubic.

#include "raytrace/root_solvers.h"

#include "base/real_math.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double zero_tolerance = 1e-10;
constexpr double third_of_pi = 1.0471975511965976;

bool is_zero(double x) { return std::fabs(x) < zero_tolerance; }
}  // namespace

int solve_quadratic(const double c[3], double roots[2]) {
  double p = c[1] / (2 * c[2]);
  double q = c[0] / c[2];
  double d = p * p - q;
  if (is_zero(d)) {
    roots[0] = -p;
    return 1;
  }
  if (d > 0) {
    double s = std::sqrt(d);
    roots[0] = s - p;
    roots[1] = -(s + p);
    return 2;
  }
  return 0;
}

int solve_cubic(const double c[4], double roots[3]) {
  double a = c[2] / c[3];
  double b = c[1] / c[3];
  double cc = c[0] / c[3];
  // x = y - a/3 gives y³ + 3p y + 2q = 0.
  double p = (b - a * a / 3) / 3;
  double q = (2 * a * a * a / 27 - a * b / 3 + cc) / 2;
  double p3 = p * p * p;
  double d = q * q + p3;
  int count;
  if (is_zero(d)) {
    if (is_zero(q)) {
      roots[0] = 0;
      count = 1;
    } else {
      double u = cube_root(-q);
      roots[0] = 2 * u;
      roots[1] = -u;
      count = 2;
    }
  } else if (d < 0) {
    double phi = std::acos(-q / std::sqrt(-p3)) / 3;
    double t = 2 * std::sqrt(-p);
    roots[0] = t * std::cos(phi);
    roots[1] = -t * std::cos(phi + third_of_pi);
    roots[2] = -t * std::cos(phi - third_of_pi);
    count = 3;
  } else {
    double s = std::sqrt(d);
    roots[0] = cube_root(s - q) - cube_root(s + q);
    count = 1;
  }
  for (int i = 0; i < count; i++) roots[i] -= a / 3;
  return count;
}

int solve_quartic(const double c[5], double roots[4]) {
  double a = c[3] / c[4];
  double b = c[2] / c[4];
  double cc = c[1] / c[4];
  double d = c[0] / c[4];
  // x = y - a/4 gives y⁴ + p y² + q y + r = 0.
  double a2 = a * a;
  double p = -3 * a2 / 8 + b;
  double q = a2 * a / 8 - a * b / 2 + cc;
  double r = -3 * a2 * a2 / 256 + a2 * b / 16 - a * cc / 4 + d;
  // y = size w, with size the scale of the roots, so that the largest of
  // |p|, |q|, |r| becomes 1: the zero tests below then weigh a term
  // against the others, and roots that lie close together (a torus
  // without a hole, near its axis) keep their digits.
  double size = std::max({std::sqrt(std::fabs(p)), std::cbrt(std::fabs(q)),
                          std::sqrt(std::sqrt(std::fabs(r)))});
  if (!(size > 0 && std::isfinite(size))) size = 1;
  p /= size * size;
  q /= size * size * size;
  r /= size * size * size * size;
  int count;
  if (is_zero(r)) {
    const double cubic[4] = {q, p, 0, 1};
    count = solve_cubic(cubic, roots);
    roots[count++] = 0;
  } else {
    // y⁴ + p y² + q y + r = (y² + z)² - (v y - u)² with v² = 2z - p and
    // u² = z² - r, where z is a root of the resolvent cubic. Its largest
    // root is never below p / 2, and (2z - p)(z² - r) = q² / 4, so for
    // that root both squares are non-negative: a negative one is rounding
    // (it is near zero when q is, as along a torus's axis) and counts as
    // zero. Whether the quartic has real roots is the quadratics' answer.
    const double resolvent[4] = {r * p / 2 - q * q / 8, -r, -p / 2, 1};
    double z_roots[3];
    int z_count = solve_cubic(resolvent, z_roots);
    double z = z_roots[0];
    for (int i = 1; i < z_count; i++) z = std::max(z, z_roots[i]);
    double u2 = std::max(0.0, z * z - r), v2 = std::max(0.0, 2 * z - p);
    // The smaller of u and v from u v = |q| / 2: its square root would
    // turn the rounding of its square into an error of the roots.
    double u, v;
    if (u2 >= v2) {
      u = std::sqrt(u2);
      v = u > 0 ? std::fabs(q) / (2 * u) : 0;
    } else {
      v = std::sqrt(v2);
      u = std::fabs(q) / (2 * v);
    }
    const double first[3] = {z - u, q < 0 ? -v : v, 1};
    const double second[3] = {z + u, q < 0 ? v : -v, 1};
    count = solve_quadratic(first, roots);
    count += solve_quadratic(second, roots + count);
  }
  for (int i = 0; i < count; i++) roots[i] = roots[i] * size - a / 4;
  return count;
}
