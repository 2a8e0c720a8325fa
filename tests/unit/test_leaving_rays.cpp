// Leaving rays start on the surface they leave, at a point that rounding
// has put a little off it: a shadow, reflected or refracted ray must
// never find that start point again, for any kind the leaving test
// handles, in a frame that is turned and scaled as real instances are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "intersect_support.h"
#include "raytrace/intersect.h"

namespace {
using LeavingRays = RayTest;

// The implicit function of a unit shape in object space, positive
// outside, and a point on it for the parameters (a, b) in [0, 1)².
struct leaving_case {
  const char *name;
  primitive_kind kind;
  float k;
  std::function<double(double, double, double)> f;
  std::function<vec3(double, double)> point;
  bool convex;  // an outward ray never meets the surface again
};

double cone_radius(double k, double z) { return 1 + (k - 1) / 2 * (z + 1); }

std::vector<leaving_case> leaving_cases() {
  const double tau = 2 * M_PI;
  auto around = [tau](double a, double radius, double z) {
    return vec3{float(radius * std::cos(tau * a)), float(radius * std::sin(tau * a)), float(z)};
  };
  auto height = [](double b) { return -0.9 + 1.8 * b; };
  const double k_cone = 0.5, k_hyp1 = 0.5, k_hyp2 = 1, k_torus = 0.3;
  const double g = (k_hyp1 * k_hyp1 - 1) / 4;
  auto hyp2_r2 = [k_hyp2](double z) {
    return ((1 - z) * (1 - z) / 4 + k_hyp2 * (1 - z)) / (2 * k_hyp2 + 1);
  };
  return {
      {"block", primitive_kind::block, 0,
       [](double x, double y, double z) {
         return std::max({std::fabs(x), std::fabs(y), std::fabs(z)}) - 1;
       },
       [](double a, double b) {
         // Six faces, each sampled away from its edges.
         int face = int(a * 6);
         double u = -0.9 + 1.8 * (a * 6 - face), v = -0.9 + 1.8 * b;
         float s = face % 2 ? 1.0f : -1.0f;
         switch (face / 2) {
           case 0: return vec3{s, float(u), float(v)};
           case 1: return vec3{float(u), s, float(v)};
           default: return vec3{float(u), float(v), s};
         }
       },
       true},
      {"sphere", primitive_kind::sphere, 0,
       [](double x, double y, double z) { return x * x + y * y + z * z - 1; },
       [&](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt(1 - z * z), z);
       },
       true},
      {"cylinder", primitive_kind::cylinder, 0,
       [](double x, double y, double) { return x * x + y * y - 1; },
       [&](double a, double b) { return around(a, 1, height(b)); }, true},
      {"cone", primitive_kind::cone, float(k_cone),
       [k_cone](double x, double y, double z) {
         double r = cone_radius(k_cone, z);
         return x * x + y * y - r * r;
       },
       [&](double a, double b) {
         double z = height(b);
         return around(a, cone_radius(k_cone, z), z);
       },
       true},
      {"paraboloid", primitive_kind::paraboloid, 0,
       [](double x, double y, double z) { return x * x + y * y + (z - 1) / 2; },
       [&](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt((1 - z) / 2), z);
       },
       true},
      {"hyperboloid1", primitive_kind::hyperboloid1, float(k_hyp1),
       [g, k_hyp1](double x, double y, double z) {
         return x * x + y * y + g * (1 - z) * (1 - z) - k_hyp1 * k_hyp1;
       },
       [&](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt(k_hyp1 * k_hyp1 - g * (1 - z) * (1 - z)), z);
       },
       false},
      {"hyperboloid2", primitive_kind::hyperboloid2, float(k_hyp2),
       [hyp2_r2](double x, double y, double z) { return x * x + y * y - hyp2_r2(z); },
       [&](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt(hyp2_r2(z)), z);
       },
       true},
      {"torus", primitive_kind::torus, float(k_torus),
       [k_torus](double x, double y, double z) {
         // The tube's height -k..k is stretched to -1..1.
         double big_r = 1 - k_torus, zz = z * k_torus;
         double s = x * x + y * y + zz * zz + big_r * big_r - k_torus * k_torus;
         return s * s - 4 * big_r * big_r * (x * x + y * y);
       },
       [&](double a, double b) {
         double v = tau * b;
         return around(a, 1 - k_torus + k_torus * std::cos(v), std::sin(v));
       },
       false},
  };
}

vec3 gradient(const leaving_case &c, vec3 p) {
  const double h = 1e-5;
  auto f = [&](double dx, double dy, double dz) { return c.f(p.x + dx, p.y + dy, p.z + dz); };
  return vec3{float(f(h, 0, 0) - f(-h, 0, 0)), float(f(0, h, 0) - f(0, -h, 0)),
              float(f(0, 0, h) - f(0, 0, -h))};
}

// Turned about two axes and scaled unevenly, like a placed instance.
coord_axes instance_frame() {
  trans t{};
  t.origin = vec3{0.6f, -0.6f, 0.25f};
  t.X_axis = vec3{0.3464f, 0.2f, 0};
  t.Y_axis = vec3{-0.1f, 0.1732f, 0.1f};
  t.Z_axis = vec3{0.05f, -0.0866f, 0.2165f};
  return make_coord_axes(t);
}

TEST_F(LeavingRays, NeverFindTheirStartPointAgain) {
  coord_axes frame = instance_frame();
  const float cosines[] = {0.95f, 0.6f, 0.25f, -0.25f, -0.6f, -0.95f};
  for (const leaving_case &c : leaving_cases()) {
    ray_object_inst inst = make_inst(c.kind, c.k);
    inst.object_frame = frame;
    int near_hits = 0, outward_hits = 0, rays = 0;
    for (int i = 0; i < 37; i++) {
      for (int j = 0; j < 23; j++) {
        vec3 p = c.point((i + 0.5) / 37, (j + 0.5) / 23);
        vec3 n = vec3_normalize(gradient(c, p));
        vec3 side = vec3_normalize(vec3_cross(n, vec3{0.31f, -0.72f, 0.62f}));
        vec3 other = vec3_cross(n, side);
        float turn = float(i * 0.7 + j * 1.3);
        vec3 tangent =
            vec3_add(vec3_scale(side, std::cos(turn)), vec3_scale(other, std::sin(turn)));
        for (float cosine : cosines) {
          vec3 d = vec3_add(vec3_scale(n, cosine),
                            vec3_scale(tangent, std::sqrt(1 - cosine * cosine)));
          // Into the instance's space, as the ray tracer finds the point.
          ray r{p, d};
          axes_xform_ray(r, frame);
          float t = intersect_object_leaving(&inst, r);
          rays++;
          if (t < 1e-3f) near_hits++;
          if (c.convex && cosine > 0 && t < infinity) outward_hits++;
        }
      }
    }
    EXPECT_EQ(near_hits, 0) << c.name << " of " << rays << " rays";
    EXPECT_EQ(outward_hits, 0) << c.name << " of " << rays << " rays";
  }
}

// A ray that leaves the box through the face it starts on is outside at
// once; one that starts there and goes in still finds the far side.
TEST_F(LeavingRays, BoxStartFace) {
  const float off = 3e-7f;
  for (float o : {1 - off, 1.0f, 1 + off}) {
    EXPECT_EQ(intersect_box(leaving, vec3{o, 0.2f, -0.3f}, vec3{0.01f, 1, 0.2f}), infinity) << o;
    EXPECT_EQ(intersect_box(leaving, vec3{0.5f, -o, 0.5f}, vec3{0.3f, -0.02f, 1}), infinity) << o;
    EXPECT_NEAR(intersect_box(leaving, vec3{o, 0, 0}, vec3{-1, 0, 0}), 2, 1e-5) << o;
  }
  // At an edge, out through either of its faces.
  EXPECT_EQ(intersect_box(leaving, vec3{1, 1 - off, 0}, vec3{0.001f, 1, 0}), infinity);
  // The far face is still found from close to a face.
  EXPECT_NEAR(intersect_box(leaving, vec3{0.999f, 0, 0}, vec3{1, 0, 0}), 0.001, 1e-5);
}
}  // namespace
