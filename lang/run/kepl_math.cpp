// Numeric and complex functions.
#include "lang/run/kepl_math.h"

#include <cmath>

#include "base/console.h"
#include "base/vectors.h"

double arc_sin(double x) { return std::atan(x / std::sqrt(1 - x * x)); }

double arc_cos(double x) {
  if (x == 0) return half_pi;
  if (x > 0) return std::atan(std::sqrt(1 - x * x) / x);
  return pi - std::atan(std::sqrt(1 - x * x) / -x);
}

double arc_tan2(double y, double x) {
  if (x == 0) return y >= 0 ? double(half_pi) : 3.0 * pi / 2.0;
  double t = std::atan(y / x);
  if (x < 0) t += pi;
  if (t < 0) t += two_pi;
  return t;
}

int sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

double cube_root(double x) {
  if (x == 0) return 0;
  if (x > 0) return std::exp(std::log(x) / 3);
  return -std::exp(std::log(-x) / 3);
}

complex_num cplx_add(complex_num z, complex_num w) { return {z.real + w.real, z.imag + w.imag}; }

complex_num cplx_sub(complex_num z, complex_num w) { return {z.real - w.real, z.imag - w.imag}; }

complex_num cplx_mul(complex_num z, complex_num w) {
  return {z.real * w.real - z.imag * w.imag, z.real * w.imag + z.imag * w.real};
}

complex_num cplx_div(complex_num z, complex_num w) {
  double d = w.real * w.real + w.imag * w.imag;
  return {(z.real * w.real + z.imag * w.imag) / d, (z.imag * w.real - z.real * w.imag) / d};
}

complex_num cplx_sqrt(complex_num z) {
  double r = std::sqrt(std::sqrt(z.real * z.real + z.imag * z.imag));
  double a = arc_tan2(z.imag, z.real) / 2;
  return {r * std::cos(a), r * std::sin(a)};
}

double cplx_abs(complex_num z) { return std::sqrt(z.real * z.real + z.imag * z.imag); }

bool cplx_equal(complex_num z, complex_num w) { return z.real == w.real && z.imag == w.imag; }
