// Numeric and complex functions.
#include "lang/run/kepl_math.h"

#include "base/console.h"
#include "base/vectors.h"

#include <cmath>

complex_lanes lanes_sqrt(complex_lanes z) {
  double r = std::sqrt(std::sqrt(z[0] * z[0] + z[1] * z[1]));
  double a = arc_tan2(z[1], z[0]) / 2;
  // The cosine and sine come back through memory, a word each.
  double c = std::cos(a), s = std::sin(a);
  return r * cplx_of_words(c, s);
}
