// Numeric and complex functions.
#include "lang/run/kepl_math.h"

#include "base/console.h"
#include "base/vectors.h"

#include <cmath>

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
