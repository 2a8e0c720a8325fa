/*
 * Checks reflection, refraction with its inside flag, fog, Fresnel reflectance and colour clamping
 * against values worked out by hand.
 */
#include "scene/optics.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

ray along(vec3 d) { return ray{vec3{1, 2, 3}, d}; }

// The sine of the angle between a direction and the normal (0, 1, 0).
double sine_to_y(vec3 d) {
  vec3 u = vec3_normalize(d);
  return std::sqrt(double(u.x) * u.x + double(u.z) * u.z);
}

TEST(Optics, ReflectionReversesTheNormalPart) {
  // The normal has length 2, and that length must not count: used unscaled, d - 2(d.n)n would give
  // (1, 7, 0).
  ray r = reflect_vector(along(vec3{1, -1, 0}), vec3{0, 2, 0});
  expect_near(r.direction, vec3{1, 1, 0});
  expect_near(r.origin, vec3{1, 2, 3});
}

TEST(Optics, RefractionEntersLeavesAndReflects) {
  const vec3 n{0, 1, 0};
  const float c30 = float(std::sqrt(3.0) / 2);
  struct refraction_case {
    const char *name;
    unsigned char inside_before;
    vec3 direction;
    double eta;
    double sine_after;         // 0: reflected instead
    unsigned char inside_after;
  };
  // The sine is divided by 1.5 on entering, 0.5 / 1.5 = 1/3, and multiplied on leaving, 0.5 * 1.5
  // = 0.75. At 45 degrees 0.707 * 1.5 = 1.06 exceeds 1, so the ray reflects and the flag stays 1.
  const refraction_case cases[] = {
      {"entering at 30 degrees", 0, {0.5f, -c30, 0}, 1.5, 1.0 / 3, 1},
      {"leaving at 30 degrees", 1, {0.5f, -c30, 0}, 1.5, 0.75, 0},
      {"leaving at 45 degrees reflects", 1, {1, -1, 0}, 1.5, 0, 1},
  };
  for (const refraction_case &c : cases) {
    unsigned char inside_glass = c.inside_before;
    ray r = refract_vector(along(c.direction), n, c.eta, inside_glass);
    EXPECT_EQ(inside_glass, c.inside_after) << c.name;
    if (c.sine_after == 0) {
      float h = float(std::sqrt(0.5));
      expect_near(r.direction, vec3{h, h, 0});
    } else {
      EXPECT_NEAR(sine_to_y(r.direction), c.sine_after, 1e-5) << c.name;
      EXPECT_LT(r.direction.y, 0) << c.name;  // still going through
    }
  }
}

TEST(Optics, IndexOneAndNormalIncidence) {
  unsigned char inside_glass = 0;
  ray r = refract_vector(along(vec3{3, -4, 0}), vec3{0, 1, 0}, 1, inside_glass);
  // Index 1 keeps the direction with its length of 5 and leaves the flag alone; the refraction
  // below returns a unit vector.
  expect_near(r.direction, vec3{3, -4, 0});
  EXPECT_EQ(inside_glass, 0);
  r = refract_vector(along(vec3{0, -5, 0}), vec3{0, 1, 0}, 1.5, inside_glass);
  expect_near(r.direction, vec3{0, -1, 0});
  EXPECT_EQ(inside_glass, 1);
}

TEST(Optics, FogBlendsByDistance) {
  const vec3 c{1, 0.5f, 0}, b{0, 0, 1};
  expect_near(attenuate_colour(c, b, 7, 0), c);
  // The weight of c is e^-1 = 0.36788, and b gets the rest, 0.63212.
  vec3 f = attenuate_colour(c, b, 2, 2);
  expect_near(f, vec3{0.36788f, 0.18394f, 0.63212f}, 1e-4);
}

TEST(Optics, FresnelAndClamps) {
  // At normal incidence the term tends to the given reflectance.
  EXPECT_NEAR(fresnel_reflectance(0.04, 1e-4), 0.04 * 0.99, 1e-3);
  expect_near(clamp_colour(vec3{-1, NAN, 2}), vec3{0, 0, 1});
  // The excess 0.4 of red is split between the other two, 0.2 each.
  expect_near(spread_clamp_colour(vec3{1.4f, 0.2f, 0}), vec3{1, 0.4f, 0.2f});
}

}  // namespace
