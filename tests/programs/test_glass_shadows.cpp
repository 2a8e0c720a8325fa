// Shadows of glass in ray-traced pictures, saved headless and read back:
// a glass ball over a white floor lets the light through, dimmed by its
// weight once at each of its two surfaces, and a shadow ray that passes
// through it still ends at a point light.
#include "saved_pictures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {
const int width = 160, height = 120;
const double floor_z = -1.5;
const double ball[3] = {0, 6, 0.5};
const double ball_radius = 0.6;
const double lamp[3] = {0, 6, 2.5};
const double lamp_brightness = 3.5;   // a point light's intensity is its square
const double sun_brightness = 0.6;    // a distant light straight above
const double ambient = 0.2;

int packed_channel(double v) { return int(255 * std::fmin(1.0, std::fmax(0.0, v))); }

// The distance from the ball's centre to the line p + t d, 0 <= t <= t_max.
double ball_distance(const double p[3], const double d[3], double t_max) {
  double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double t = ((ball[0] - p[0]) * d[0] + (ball[1] - p[1]) * d[1] + (ball[2] - p[2]) * d[2]) / dd;
  t = std::fmax(0.0, std::fmin(t_max, t));
  double s = 0;
  for (int i = 0; i < 3; i++) s += std::pow(p[i] + t * d[i] - ball[i], 2);
  return std::sqrt(s);
}

struct glass_case {
  const char *name;
  bool point_light;  // else a distant light straight above
  bool slab;         // an opaque slab above the point light's height
  double weight[3];  // the glass's
};

std::string glass_program(const glass_case &c) {
  std::ostringstream p;
  p << "do scene;\n"
       "shader glass weight vector w = 1 1 1; return vector c = 0 0 0; is\n"
       "\tc = refract 1.5 w;\nend;\n"
       "picture scene with\n"
       "\twidth = " << width << "; height = " << height << ";\n"
       "\tsave_pictures = true; show_pictures = false;\n"
       "\tbackground = 0.1 0.2 0.3; render_mode = shaded;\n"
       "\teye = 0 0 0; lookat = 0 1 0; field_of_view = 60; facets = 0;\n"
       "\tshadows = true; refractions = true; max_refractions = 4;\n"
       "is\n";
  if (c.point_light)
    p << "\tpoint_light brightness " << lamp_brightness << " with transform (" << lamp[0] << ' '
      << lamp[1] << ' ' << lamp[2] << ") (1 0 0) (0 1 0) (0 0 1); end;\n";
  else
    p << "\tdistant_light direction 0 0 1 brightness " << sun_brightness << ";\n";
  p << "\tblock at -20 -1 " << floor_z - 1
    << " edges 40 0 0  0 40 0  0 0 1 with color = 1 1 1; end;\n"
    << "\tglass weight (" << c.weight[0] << ' ' << c.weight[1] << ' ' << c.weight[2]
    << ") sphere at " << ball[0] << ' ' << ball[1] << ' ' << ball[2] << " radius " << ball_radius
    << ";\n";
  if (c.slab) p << "\tblock at -20 -1 3.5 edges 40 0 0  0 40 0  0 0 0.5;\n";
  p << "end;\n";
  return p.str();
}

// Every floor pixel that sees the floor past the ball has the light the
// floor point gets: all of it where the way to the light misses the
// ball, the light times the weight squared (two surfaces) where it
// passes through the ball, nothing but the ambient light where the slab
// stands between. Pixels within a margin of the shadow's edge or the
// ball's outline are left out.
TEST(GlassShadows, TheFloorUnderAGlassBallGetsTheLightTimesItsWeightSquared) {
  const glass_case cases[] = {
      {"point light, tinted glass", true, false, {0.9, 0.6, 0.3}},
      {"point light under a slab, clear glass", true, true, {1, 1, 1}},
      {"point light under a slab, tinted glass", true, true, {0.9, 0.6, 0.3}},
      {"distant light, tinted glass", false, false, {0.9, 0.6, 0.3}},
      {"distant light above a slab", false, true, {0.9, 0.6, 0.3}},
  };
  const double scale = std::sqrt(double(width * width + height * height)) * 0.5 /
                       std::tan(30 * M_PI / 180);
  const double margin = 0.1;
  for (const glass_case &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder scratch;
    rgb_picture p = run_for_pictures(scratch, glass_program(c), {"scen0000.tga"})[0];
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    int under = 0, open = 0, wrong = 0;
    std::string first_wrong;
    for (int y = height / 2 + 1; y < height; y++) {
      for (int x = 0; x < width; x++) {
        const double eye[3] = {0, 0, 0};
        const double d[3] = {double(x - width / 2), scale, double(height / 2 - y)};
        double t = floor_z / d[2];
        const double f[3] = {t * d[0], t * d[1], floor_z};
        if (std::fabs(f[0]) > 19 || f[1] > 38) continue;        // past the floor's edges
        if (ball_distance(eye, d, t) < ball_radius + margin) continue;  // the ball in the way
        double light, blocker;
        if (c.point_light) {
          const double to_lamp[3] = {lamp[0] - f[0], lamp[1] - f[1], lamp[2] - f[2]};
          double d2 = to_lamp[0] * to_lamp[0] + to_lamp[1] * to_lamp[1] + to_lamp[2] * to_lamp[2];
          light = lamp_brightness * lamp_brightness / d2 * to_lamp[2] / std::sqrt(d2);
          blocker = ball_distance(f, to_lamp, 1);
        } else {
          const double up[3] = {0, 0, 1};
          light = sun_brightness;
          blocker = ball_distance(f, up, 1e9);
        }
        if (std::fabs(blocker - ball_radius) < margin) continue;
        bool through_glass = blocker < ball_radius;
        bool slab_between = c.slab && !c.point_light;
        (through_glass ? under : open)++;
        for (int k = 0; k < 3; k++) {
          double passed = slab_between ? 0 : through_glass ? c.weight[k] * c.weight[k] : 1;
          int expected = packed_channel(light * passed + ambient);
          if (std::abs(p.at(x, y, k) - expected) <= 1) continue;
          if (wrong++ == 0)
            first_wrong = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " channel " +
                          std::to_string(k) + ": " + std::to_string(p.at(x, y, k)) +
                          ", expected " + std::to_string(expected) +
                          (through_glass ? " (under the ball)" : " (in the open)");
        }
      }
    }
    EXPECT_GT(under, 100);
    EXPECT_GT(open, 2000);
    EXPECT_EQ(wrong, 0) << first_wrong;
  }
}
}  // namespace
