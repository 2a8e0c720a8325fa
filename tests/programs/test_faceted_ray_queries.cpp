// Ray queries through faceted shapes: at every facets setting a ray meets
// the near side of the tessellated sphere, cylinder and torus within the
// tessellation's error of the exact shape, and never misses where the exact
// shape is entered deeper than that error. Rays along the axes pass through
// the vertices and edges of the tessellation; seeded rays go everywhere.
#include "tsl_runner.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct v3 {
  double x, y, z;
};
v3 add(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 sub(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 scale(v3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
v3 unit(v3 a) { return scale(a, 1 / std::sqrt(dot(a, a))); }

// The shapes, centred at the origin, by their signed distance functions.
enum class shape { sphere, cylinder, torus };
const double sphere_radius = 2, cylinder_radius = 2, torus_major = 2, torus_tube = 1;

const char *declaration(shape s) {
  switch (s) {
    case shape::sphere: return "object target is sphere radius 2; end;\n";
    case shape::cylinder: return "object target is cylinder from 0 0 -3 to 0 0 3 radius 2; end;\n";
    case shape::torus: return "object target is torus radii 1 3; end;\n";
  }
  return "";
}
const char *shape_name(shape s) {
  return s == shape::sphere ? "sphere" : s == shape::cylinder ? "cylinder" : "torus";
}

// The cylinder's rays stay well away from its open ends, so that its wall
// is the infinite one's.
double distance(shape s, v3 p) {
  switch (s) {
    case shape::sphere: return std::sqrt(dot(p, p)) - sphere_radius;
    case shape::cylinder: return std::hypot(p.x, p.y) - cylinder_radius;
    case shape::torus: return std::hypot(std::hypot(p.x, p.y) - torus_major, p.z) - torus_tube;
  }
  return 0;
}

// How far the tessellation at grid resolution n (2n steps around, steps
// of 180 / n degrees across) may lie from the exact surface.
double facet_error(shape s, int n) {
  double step = M_PI / n;
  switch (s) {
    case shape::sphere: return sphere_radius * (1 - std::cos(step / std::sqrt(2.0)));
    case shape::cylinder: return cylinder_radius * (1 - std::cos(step / 2));
    case shape::torus:
      return (torus_major + 2 * torus_tube) * (1 - std::cos(step / 2)) +
             torus_tube * (1 - std::cos(step / std::sqrt(2.0)));
  }
  return 0;
}

// The exact shape's first crossing along the ray (unit direction): where
// it enters and where the ray lies deepest inside it; depth 0 for a miss.
struct crossing {
  double depth = 0;
  double t_deepest = 0;
};
crossing first_crossing(shape s, v3 o, v3 d) {
  crossing c;
  double t = 0;
  for (int i = 0; i < 10000 && t < 40; i++) {
    double f = distance(s, add(o, scale(d, t)));
    if (f < 1e-9) break;
    t += f;
  }
  if (!(t < 40)) return c;
  double t_in = t;
  t += 1e-6;
  for (int i = 0; i < 10000 && t < 40; i++) {
    double f = distance(s, add(o, scale(d, t)));
    if (f > -1e-9) break;
    t += std::fmax(-f, 1e-6);
  }
  double t_out = t;
  for (int i = 0; i <= 2000; i++) {
    double ti = t_in + (t_out - t_in) * i / 2000;
    double f = -distance(s, add(o, scale(d, ti)));
    if (f > c.depth) {
      c.depth = f;
      c.t_deepest = ti;
    }
  }
  return c;
}

struct query_ray {
  v3 o, d;
};

std::string fixed4(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}
v3 rounded(v3 v) {
  return {std::stod(fixed4(v.x)), std::stod(fixed4(v.y)), std::stod(fixed4(v.z))};
}

// Rays along the axes through the centre and a little beside it, then
// seeded rays from far away at points in and around the shape.
std::vector<query_ray> rays_for(shape s) {
  std::vector<query_ray> rays;
  const v3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const v3 &a : axes) {
    if (s == shape::cylinder && a.z != 0) continue;  // along the open tube
    for (double offset : {0.0, 0.5}) {
      v3 side = a.z != 0 ? v3{offset, 0, 0} : v3{0, 0, offset};
      rays.push_back({add(scale(a, -10), side), a});
    }
  }
  std::mt19937 random(31 + int(s));
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < 200; i++) {
    v3 from, at;
    if (s == shape::cylinder) {
      double a = M_PI * u(random);
      from = {10 * std::cos(a), 10 * std::sin(a), u(random)};
      at = {2.5 * u(random), 2.5 * u(random), u(random)};
    } else {
      v3 dir;
      do dir = {u(random), u(random), u(random)};
      while (dot(dir, dir) > 1 || dot(dir, dir) < 0.01);
      from = scale(unit(dir), 10);
      at = {3.2 * u(random), 3.2 * u(random), 1.3 * u(random)};
      if (s == shape::sphere) at = scale(at, 0.8);
    }
    v3 o = rounded(from);
    rays.push_back({o, rounded(unit(sub(at, o)))});
  }
  return rays;
}

std::string vector_text(v3 v) { return fixed4(v.x) + " " + fixed4(v.y) + " " + fixed4(v.z); }

class FacetedRayQueries : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  scratch_folder scratch;
};

TEST_F(FacetedRayQueries, RaysMeetTheNearSideOfEveryTessellation) {
  for (shape s : {shape::sphere, shape::cylinder, shape::torus}) {
    std::vector<query_ray> rays = rays_for(s);
    std::string program = std::string("do main;\n") + declaration(s) +
                          "procedure main is\n  vector o, d;\n  integer n;\n"
                          "  for n = 1 .. 8 do\n    facets = n;\n";
    for (const query_ray &r : rays) {
      program += "    o = " + vector_text(r.o) + "; d = " + vector_text(r.d) +
                 "; writeln ray_hits_object o d target; writeln o;\n";
    }
    program += "  end;\nend;\n";
    scratch.write("p.kepl", program);
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = 120;
    tsl_result result = run_program({"p.kepl"}, options);
    ASSERT_EQ(result.status, 0) << run_output(result);
    std::istringstream out(run_output(result));
    for (int n = 1; n <= 8; n++) {
      double e = facet_error(s, n);
      for (const query_ray &r : rays) {
        std::string answer;
        v3 p;
        ASSERT_TRUE(out >> answer >> p.x >> p.y >> p.z) << shape_name(s) << " facets " << n;
        v3 d = unit(r.d);
        crossing exact = first_crossing(s, r.o, d);
        std::string where = std::string(shape_name(s)) + " facets " + std::to_string(n) +
                            " from " + vector_text(r.o) + " along " + vector_text(r.d);
        if (answer != "true") {
          EXPECT_FALSE(exact.depth > e + 1e-3) << where << ": missed, the exact shape is entered "
                                        << exact.depth << " deep";
          continue;
        }
        double t = dot(sub(p, r.o), d);
        EXPECT_LE(std::fabs(distance(s, p)), e + 1e-3)
            << where << ": the hit " << vector_text(p) << " is off the surface";
        if (exact.depth > e + 1e-3) {
          EXPECT_LE(t, exact.t_deepest + 1e-3)
              << where << ": the hit " << vector_text(p) << " is on the far side";
        }
      }
    }
  }
}

}  // namespace
