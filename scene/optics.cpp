// Reflection, refraction and fog.
#include "scene/optics.h"

#include <cmath>

ray reflect_vector(ray r, vec3 n) {
  r.direction = vec3_subtract(r.direction, vec3_scale(vec3_parallel(r.direction, n), 2));
  return r;
}

// The direction is split into a part along n and a part across it. The part along n is kept and
// only the part across is rescaled, so the result bends to the right angle but is in general not
// of unit length.
ray refract_vector(ray r, vec3 n, double eta, unsigned char &inside_glass) {
  if (eta == 1) return r;
  vec3 d = vec3_normalize(r.direction);
  double c = vec3_dot(d, n);
  vec3 normal_part = vec3_scale(n, c);
  vec3 tangent_part = vec3_subtract(d, normal_part);
  double s = vec3_length(tangent_part);
  // A ray along the normal goes straight on; s = 0 would make the division by s below undefined.
  if (s == 0) {
    r.direction = d;
    inside_glass = !inside_glass;
    return r;
  }
  double s_refracted = inside_glass ? eta * s : s / eta;
  // No refracted angle has a sine of 1 or more: leaving with eta 1.5 and s = 0.8 gives 1.2, so the
  // ray is reflected.
  if (s_refracted >= 1) {
    r.direction = d;
    return reflect_vector(r, n);
  }
  double tan_refracted = s_refracted / std::sqrt(1 - s_refracted * s_refracted);
  r.direction = vec3_add(normal_part, vec3_scale(tangent_part, tan_refracted * std::fabs(c) / s));
  inside_glass = !inside_glass;
  return r;
}

vec3 attenuate_colour(vec3 c, vec3 b, double d, double f) {
  if (f == 0) return c;
  double w = 1 / std::exp(d / f);
  return vec3_add(vec3_scale(c, w), vec3_scale(b, 1 - w));
}

double fresnel_reflectance(double f, double theta) {
  // The factor 0.99 keeps root below 1 when f is 1, so that 1 - root is not zero.
  double root = std::sqrt(0.99 * f);
  double n = (1 + root) / (1 - root);
  double refracted = std::asin(std::sin(theta) / n);
  auto square = [](double x) { return x * x; };
  double difference = theta - refracted, sum = theta + refracted;
  return (square(std::sin(difference)) / square(std::sin(sum)) +
          square(std::tan(difference)) / square(std::tan(sum))) /
         2;
}

namespace {
float unit_clamp(float x) {
  if (!(x > 0)) return 0;  // negative or undefined
  return x > 1 ? 1 : x;
}
}  // namespace

vec3 clamp_colour(vec3 c) { return vec3{unit_clamp(c.x), unit_clamp(c.y), unit_clamp(c.z)}; }

vec3 spread_clamp_colour(vec3 c) {
  vec3 s = c;
  auto spread = [&](float value, float &a, float &b) {
    if (value > 1) {
      a += (value - 1) / 2;
      b += (value - 1) / 2;
    }
  };
  // Excess is read from c, not from s, so it is passed on once and the order of these calls does
  // not matter: (1.4, 0.5, 0.2) ends as (1, 0.7, 0.4).
  spread(c.x, s.y, s.z);
  spread(c.y, s.x, s.z);
  spread(c.z, s.x, s.y);
  return clamp_colour(s);
}
