// Numeric and complex functions.
#include "lang/run/kepl_math.h"

#include "base/console.h"
#include "base/vectors.h"

#include <cmath>

complex_num cplx_sqrt(complex_num z) {
  double r = std::sqrt(std::sqrt(z.real * z.real + z.imag * z.imag));
  double a = arc_tan2(z.imag, z.real) / 2;
  return {r * std::cos(a), r * std::sin(a)};
}
