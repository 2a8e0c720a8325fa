// Points sampled on the surfaces of the traced kinds, in a frame that is
// turned and scaled as real instances are. Leaving rays start on the
// surface they leave, at a point that rounding has put a little off it: a
// shadow, reflected or refracted ray must never find that start point
// again. The normals there, carried into the world, follow the world
// gradient of each shape.
#include "scene/geometry/volumes.h"
#include "scene/normals.h"
#include "raytrace/intersect.h"
#include "intersect_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
       [=](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt(1 - z * z), z);
       },
       true},
      {"cylinder", primitive_kind::cylinder, 0,
       [](double x, double y, double) { return x * x + y * y - 1; },
       [=](double a, double b) { return around(a, 1, height(b)); }, true},
      {"cone", primitive_kind::cone, float(k_cone),
       [k_cone](double x, double y, double z) {
         double r = cone_radius(k_cone, z);
         return x * x + y * y - r * r;
       },
       [=](double a, double b) {
         double z = height(b);
         return around(a, cone_radius(k_cone, z), z);
       },
       true},
      {"paraboloid", primitive_kind::paraboloid, 0,
       [](double x, double y, double z) { return x * x + y * y + (z - 1) / 2; },
       [=](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt((1 - z) / 2), z);
       },
       true},
      {"hyperboloid1", primitive_kind::hyperboloid1, float(k_hyp1),
       [g, k_hyp1](double x, double y, double z) {
         return x * x + y * y + g * (1 - z) * (1 - z) - k_hyp1 * k_hyp1;
       },
       [=](double a, double b) {
         double z = height(b);
         return around(a, std::sqrt(k_hyp1 * k_hyp1 - g * (1 - z) * (1 - z)), z);
       },
       false},
      {"hyperboloid2", primitive_kind::hyperboloid2, float(k_hyp2),
       [hyp2_r2](double x, double y, double z) { return x * x + y * y - hyp2_r2(z); },
       [=](double a, double b) {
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
       [=](double a, double b) {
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
          float t = intersect_object_leaving(&inst, r).t;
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

namespace {
// The same surface samples shaded: the normal of every curved kind,
// carried into the world by the instance's normal frame, is parallel to
// the gradient of the shape's implicit function in world coordinates.
class WorldNormals : public RayTest {
 protected:
  void SetUp() override {
    RayTest::SetUp();
    reset_volumes();
  }
  void TearDown() override { free_metaballs(balls); }

  // The angle between the carried normal and the world gradient of f
  // (given in object space) at the object-space point p, in radians.
  static double angle_to_gradient(const ray_object_inst &inst, const coord_axes &frame,
                                  const std::function<double(double, double, double)> &f,
                                  vec3 p) {
    vec3 n = normal_at_point(&inst, hit_records{}, p);
    axes_xform_vector(n, make_normal_coord_axes(
                             frame.trans.origin.x, frame.trans.origin.y, frame.trans.origin.z,
                             frame.trans.X_axis.x, frame.trans.X_axis.y, frame.trans.X_axis.z,
                             frame.trans.Y_axis.x, frame.trans.Y_axis.y, frame.trans.Y_axis.z,
                             frame.trans.Z_axis.x, frame.trans.Z_axis.y, frame.trans.Z_axis.z));
    // World steps carried back into object space by the inverse frame.
    const trans &inv = frame.inverse;
    const double h = 1e-5;
    double g[3];
    for (int axis = 0; axis < 3; axis++) {
      vec3 step{0, 0, 0};
      (&step.x)[axis] = 1;
      vec3 local = vec3_add(vec3_add(vec3_scale(inv.X_axis, step.x), vec3_scale(inv.Y_axis, step.y)),
                       vec3_scale(inv.Z_axis, step.z));
      auto at = [&](double s) {
        return f(p.x + s * local.x, p.y + s * local.y, p.z + s * local.z);
      };
      g[axis] = (at(h) - at(-h)) / (2 * h);
    }
    double gn = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    double nn = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    double cosine = (g[0] * n.x + g[1] * n.y + g[2] * n.z) / (gn * nn);
    return std::acos(std::min(1.0, std::fabs(cosine)));
  }

  metaball *balls = nullptr;
};

TEST_F(WorldNormals, FollowTheWorldGradientOfEveryCurvedKind) {
  coord_axes frames[] = {identity_coord_axes, instance_frame()};
  for (const coord_axes &frame : frames) {
    for (const leaving_case &c : leaving_cases()) {
      if (c.kind == primitive_kind::block) continue;
      ray_object_inst inst = make_inst(c.kind, c.k);
      double worst = 0;
      for (int i = 0; i < 17; i++)
        for (int j = 0; j < 11; j++)
          worst = std::max(worst, angle_to_gradient(inst, frame, c.f,
                                                    c.point((i + 0.5) / 17, (j + 0.5) / 11)));
      EXPECT_LT(worst, 1e-3) << c.name;
    }
  }
}

// A blob in a box that is not a cube: its unit space is the full-size
// space squeezed unevenly.
TEST_F(WorldNormals, FollowTheWorldGradientOfABlobInAFlatBox) {
  balls = new_metaball(-0.5, 0, 0, 1.5, 1);
  balls->next = new_metaball(0.6, 0.2, 0, 1.2, 2);
  blob_data blob{0.3f, {2, 1.5f, 0.7f}, balls};
  ray_object_inst inst = make_inst(primitive_kind::blob, blob);
  auto field = [&](double x, double y, double z) {
    double sum = 0;
    for (const metaball *m = balls; m; m = m->next) {
      double dx = x * blob.axis_scales.x - m->centre.x, dy = y * blob.axis_scales.y - m->centre.y,
             dz = z * blob.axis_scales.z - m->centre.z;
      double d2 = (dx * dx + dy * dy + dz * dz) / (double(m->radius) * m->radius);
      if (d2 < 1) sum += m->strength * (1 - d2) * (1 - d2);
    }
    return sum;
  };
  coord_axes frames[] = {identity_coord_axes, instance_frame()};
  const vec3 points[] = {{0.1f, 0.1f, 0.2f}, {-0.3f, 0.2f, -0.1f}, {0.35f, 0.05f, 0.3f},
                         {-0.6f, -0.3f, 0.4f}, {0.5f, 0.4f, -0.5f}};
  for (const coord_axes &frame : frames)
    for (vec3 p : points) EXPECT_LT(angle_to_gradient(inst, frame, field, p), 1e-3) << p.x;
}
}  // namespace
