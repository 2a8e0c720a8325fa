// Real-number functions shared by the language and the renderers.
#include "base/real_math.h"

#include "base/vectors.h"

#include <cmath>

double arc_sin(double x) { return std::atan(x / std::sqrt(1 - x * x)); }

double arc_cos(double x) {
  if (x == 0) return half_pi;
  if (x > 0) return std::atan(std::sqrt(1 - x * x) / x);
  // The atan of the positive ratio is reflected: x = -0.5 gives pi - pi/3 = 2 pi/3.
  return pi - std::atan(std::sqrt(1 - x * x) / -x);
}

double arc_tan2(double y, double x) {
  if (x == 0) return y >= 0 ? double(half_pi) : 3.0 * pi / 2.0;
  double t = std::atan(y / x);
  if (x < 0) t += pi;
  // Only x > 0 with y < 0 is still negative here: y = -1, x = 1 gives -pi/4 + 2 pi = 7 pi/4.
  if (t < 0) t += two_pi;
  return t;
}

int sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

double cube_root(double x) {
  if (x == 0) return 0;
  if (x > 0) return std::exp(std::log(x) / 3);
  return -std::exp(std::log(-x) / 3);
}
