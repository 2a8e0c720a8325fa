/*
 * Checks the distances that ray tests against a torus and a metaball blob return, in object space
 * and through the instance dispatch. Most expected values come from closed forms: the torus
 * satisfies (sqrt(x² + y²) - (1 - k))² + (k z)² = k², and a metaball of radius 1 adds strength ·
 * (1 - r²)², with the blob's surface where the sum is 0.5. The fixture keeps one metaball list,
 * which a test fills before it casts rays and which is freed at teardown. The remaining tests
 * cover the records of metaball crossings: their sorting, their reuse, and the stop on an unknown
 * flag or kind.
 */
#include "scene/geometry/volumes.h"
#include "raytrace/torus_blob.h"
#include "intersect_support.h"
#include "ray_inst_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
// Owns the metaball list that blob() intersects; a test that needs a second blob has to free the
// list first, or the new metaballs join the old ones.
class TorusBlob : public RayTest {
 protected:
  void SetUp() override {
    RayTest::SetUp();
    reset_volumes();
  }
  void TearDown() override { free_metaballs(balls); }

  // Uses k = 0.25, so the tube's centre circle has radius 0.75 and the torus spans 0.5 to 1 from
  // the axis, and -1 to 1 in z. The sweep around the axis stays full; only the sweep around the
  // tube varies.
  static float torus(int flag, ray r, float vmin = 0, float vmax = 360) {
    return intersect_torus(flag, r.origin, r.direction, 0.25f, 0, 360, vmin, vmax);
  }
  static float torus_with(float k, int flag, ray r) {
    return intersect_torus(flag, r.origin, r.direction, k, 0, 360, 0, 360);
  }
  // The threshold is 0.5 throughout; scale takes the ray's object space to the space of the
  // metaballs, the same along the three axes.
  float blob(int flag, ray r, float scale = 1) {
    return intersect_blob(flag, balls, r.origin, r.direction, 0.5f, scale, scale, scale);
  }
  void add_ball(double x, double y, double z, double radius, double strength) {
    metaball *m = new_metaball(x, y, z, radius, strength);
    m->next = balls;
    balls = m;
  }

  metaball *balls = nullptr;
};

TEST_F(TorusBlob, TorusEntering) {
  // The near side of the tube lies at x = -1, so the distance from -5 is 4.
  EXPECT_NEAR(torus(entering, make_ray(-5, 0, 0, 1, 0, 0)), 4, 1e-4);
  EXPECT_EQ(torus(entering, make_ray(0, 0, -5, 0, 0, 1)), infinity);  // through the hole
  EXPECT_EQ(torus(entering, make_ray(-5, 0, 1.5f, 1, 0, 0)), infinity);
  EXPECT_NEAR(torus(entering, make_ray(-0.75f, 0, -5, 0, 0, 1)), 4, 1e-4);
  // The tube swept 0..180 keeps its upper half: the top at z = 1.
  EXPECT_NEAR(torus(entering, make_ray(-0.75f, 0, -5, 0, 0, 1), 0, 180), 6, 1e-4);
  // From above, the top at distance 4 is swept away by 180..360, which leaves the bottom at z =
  // -1, distance 6.
  EXPECT_NEAR(torus(entering, make_ray(-0.75f, 0, 5, 0, 0, -1), 180, 360), 6, 1e-4);
  // Around the axis: u 0..180 keeps y >= 0.
  EXPECT_NEAR(intersect_torus(entering, vec3{0, -5, 0}, vec3{0, 1, 0}, 0.25f, 0, 180, 0, 360),
              5.5, 1e-4);
}

// The crossings on the x axis are at -1, -0.5, 0.5 and 1. From -0.5 going right the ray crosses
// the hole to 0.5, so the distance is 1; from -1 going left nothing is ahead.
TEST_F(TorusBlob, TorusLeavingTakesTheNextCrossing) {
  struct {
    float x, dx, distance;
  } cases[] = {
      {-0.9f, 1, 0.4f}, {-1, 1, 0.5f}, {-0.55f, 1, 0.05f}, {-0.5f, 1, 1.0f}, {-1, -1, infinity},
      {0.5f, -1, 1.0f}, {1, -1, 0.5f},
  };
  for (auto c : cases) {
    float t = torus(leaving, make_ray(c.x, 0, 0, c.dx, 0, 0));
    // Infinity is compared for equality because the difference of two infinities is NaN, which is
    // within no tolerance.
    if (c.distance == infinity) {
      EXPECT_EQ(t, infinity) << c.x;
    } else {
      EXPECT_NEAR(t, c.distance, 1e-4) << c.x;
    }
  }
  // Started a little off the surface either way, the start is not found.
  EXPECT_NEAR(torus(leaving, make_ray(-1 + 2e-6f, 0, 0, 1, 0, 0)), 0.5, 1e-4);
  EXPECT_NEAR(torus(leaving, make_ray(-1 - 2e-6f, 0, 0, 1, 0, 0)), 0.5, 1e-4);
}

TEST_F(TorusBlob, TorusThroughTheDispatch) {
  ray_object_inst inst = make_inst(primitive_kind::torus, 0.25f);
  set_sweeps(inst, 0, 360, 0, 360);  // around the tube
  EXPECT_NEAR(intersect_object(&inst, make_ray(-5, 0, 0, 1, 0, 0)).t, 4, 1e-4);
  EXPECT_NEAR(intersect_object_leaving(&inst, make_ray(-1, 0, 0, 1, 0, 0)).t, 0.5, 1e-4);
}

// Every torus hit lies on the torus, from random rays at the unit box.
TEST_F(TorusBlob, TorusHitsLieOnTheSurface) {
  std::mt19937 random(13);
  std::uniform_real_distribution<float> value(-1, 1);
  int hits = 0;
  for (int trial = 0; trial < 500; trial++) {
    vec3 o{4 * value(random), 4 * value(random), 4 * value(random)};
    vec3 target{value(random) * 0.9f, value(random) * 0.9f, value(random) * 0.3f};
    // The direction is not normalized, so t counts lengths of d; the hit point o + t d is right
    // all the same.
    vec3 d = vec3_subtract(target, o);
    float t = intersect_torus(entering, o, d, 0.25f, 0, 360, 0, 360);
    if (t == infinity) continue;
    ASSERT_TRUE(std::isfinite(t));
    hits++;
    // z shrinks by k = 0.25 to make the tube's section round again; its squared radius is then
    // 0.25² = 0.0625.
    double x = o.x + double(t) * d.x, y = o.y + double(t) * d.y, z = (o.z + double(t) * d.z) * 0.25;
    double ring = std::sqrt(x * x + y * y) - 0.75;
    EXPECT_NEAR(ring * ring + z * z, 0.0625, 2e-3) << "trial " << trial;
  }
  // Misses are skipped above, so without this count the test would pass even if no ray hit.
  EXPECT_GT(hits, 100);
}

TEST_F(TorusBlob, UnitBlob) {
  add_ball(0, 0, 0, 1, 1);
  // Solves (1 - r²)² = 0.5 for r, which gives 0.5412 and an entering distance of 5 - 0.5412 =
  // 4.4588.
  double surface = std::sqrt(1 - std::sqrt(0.5));  // 0.5412
  EXPECT_NEAR(blob(entering, make_ray(-5, 0, 0, 1, 0, 0)), 5 - surface, 1e-4);
  EXPECT_NEAR(blob(entering, make_ray(-5, 0, 0, 1, 0, 0)), 4.4588, 1e-4);
  // This ray enters the metaball's sphere, but the field there peaks at (1 - 0.81)² = 0.036, below
  // the threshold. The next one passes outside the sphere.
  EXPECT_EQ(blob(entering, make_ray(-5, 0.9f, 0, 1, 0, 0)), infinity);
  EXPECT_EQ(blob(entering, make_ray(-5, 2, 0, 1, 0, 0)), infinity);
  // From the centre, inside the sphere: its stretch starts at epsilon.
  EXPECT_NEAR(blob(entering, make_ray(0, 0, 0, 1, 0, 0)), surface, 1e-4);
  // Leaving from the surface: the far side, or nothing going out.
  EXPECT_NEAR(blob(leaving, make_ray(float(-surface), 0, 0, 1, 0, 0)), 2 * surface, 1e-4);
  EXPECT_EQ(blob(leaving, make_ray(float(-surface), 0, 0, -1, 0, 0)), infinity);
  ray_object_inst inst = make_inst(primitive_kind::blob, blob_data{0.5f, vec3{1, 1, 1}, balls});
  EXPECT_NEAR(intersect_object(&inst, make_ray(0, 0, 5, 0, 0, -1)).t, 4.4588, 1e-4);
}

// Radius and scale shrink together, so in object space the distances stay those of the unit blob,
// down to a scale of 0.001.
TEST_F(TorusBlob, SmallBlobsAreHitAtTheirScaledDistance) {
  for (float scale : {0.1f, 0.001f}) {
    free_metaballs(balls);
    add_ball(0, 0, 0, scale, 1);
    EXPECT_NEAR(blob(entering, make_ray(-5, 0, 0, 1, 0, 0), scale), 4.4588, 1e-3) << scale;
    EXPECT_NEAR(blob(leaving, make_ray(-0.5412f, 0, 0, 1, 0, 0), scale), 1.0824, 1e-3) << scale;
    // The same blob under a frame that scales it down.
    ray_object_inst inst =
        make_inst(primitive_kind::blob, blob_data{0.5f, vec3{scale, scale, scale}, balls});
    inst.object_frame = make_coord_axes(make_trans(0, 0, 0, scale, 0, 0, 0, scale, 0, 0, 0, scale));
    // The frame shrinks the blob in world space, so origin, distance and tolerance are all
    // multiplied by scale.
    EXPECT_NEAR(intersect_object(&inst, make_ray(-5 * scale, 0, 0, 1, 0, 0)).t, 4.4588 * scale,
                1e-3 * scale)
        << scale;
  }
}

TEST_F(TorusBlob, OverlappingMetaballsGiveOneSurface) {
  add_ball(-0.5, 0, 0, 1, 1);
  add_ball(0.5, 0, 0, 1, 1);
  float sx = 1.5f;  // the blob's box is 3 by 2 by 2
  auto hit = [&](int flag, ray r) {
    return intersect_blob(flag, balls, r.origin, r.direction, 0.5f, sx, 1, 1);
  };
  // The surface lies 0.5412 beyond the centre at 0.5, and dividing by sx gives object space. The
  // other metaball is 1.5412 away there, out of its radius, and adds nothing.
  double outer = (0.5 + std::sqrt(1 - std::sqrt(0.5))) / 1.5;  // 0.6941 in object space
  EXPECT_NEAR(hit(entering, make_ray(-5, 0, 0, 1, 0, 0)), 5 - outer, 1e-4);
  EXPECT_NEAR(hit(entering, make_ray(5, 0, 0, -1, 0, 0)), 5 - outer, 1e-4);
  // From the middle no surface lies between the two metaballs.
  EXPECT_NEAR(hit(leaving, make_ray(0, 0, 0, 1, 0, 0)), outer, 1e-4);
  // The field in the middle is 2 · 0.75² = 1.125, above the threshold, so even an entering ray
  // that starts there finds the outer surface.
  EXPECT_NEAR(hit(entering, make_ray(0, 0, 0, -1, 0, 0)), outer, 1e-4);
  // Across the waist both fields add: 2 (0.75 - y²)² = 0.5 at y = 0.5.
  EXPECT_NEAR(hit(entering, make_ray(0, -5, 0, 0, 1, 0)), 4.5, 1e-4);
}

TEST_F(TorusBlob, ZeroAndCancellingStrengthsGiveNoSurface) {
  add_ball(0, 0, 0, 1, 0);
  EXPECT_EQ(blob(entering, make_ray(-5, 0, 0, 1, 0, 0)), infinity);
  free_metaballs(balls);
  add_ball(0, 0, 0, 1, 1);
  // Equal and opposite fields sum to zero everywhere, although the ray crosses both spheres.
  add_ball(0, 0, 0, 1, -1);
  EXPECT_EQ(blob(entering, make_ray(-5, 0, 0, 1, 0, 0)), infinity);
  EXPECT_EQ(blob(leaving, make_ray(0, 0, 0, 1, 0, 0)), infinity);
  free_metaballs(balls);
  EXPECT_EQ(blob(entering, make_ray(-5, 0, 0, 1, 0, 0)), infinity);  // no metaballs
}

TEST_F(TorusBlob, HitsSortByT) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-10, 10);
  for (int n : {0, 1, 2, 3, 17, 64}) {
    metaball_hit *list = nullptr;
    for (int i = 0; i < n; i++) {
      metaball_hit *hit = new_metaball_hit(i % 2 ? leaving_hit : entering_hit);
      hit->t = value(random);
      hit->next = list;
      list = hit;
    }
    // The list is walked from this same variable afterwards, so the sort has to update the head; a
    // stale one would leave the count short of n.
    sort_hits_by_t(list);
    int count = 0;
    for (metaball_hit *h = list; h; h = h->next) {
      count++;
      if (h->next) {
        EXPECT_LE(h->t, h->next->t);
      }
    }
    EXPECT_EQ(count, n);
    free_metaball_hits(list);
    EXPECT_EQ(list, nullptr);
  }
}

TEST_F(TorusBlob, EnteringHitsOwnTheirCoefficientsAndComeBackFromTheFreeList) {
  metaball_hit *in = new_metaball_hit(entering_hit);
  EXPECT_EQ(in->kind, entering_hit);
  // The pointer refers into the record itself, so a record copied member by member would still
  // point at the original's coefficients.
  EXPECT_EQ(in->coefficients, &in->own);
  metaball_hit *out = new_metaball_hit(leaving_hit);
  EXPECT_EQ(out->coefficients, nullptr);
  out->next = in;
  metaball_hit *list = out;
  free_metaball_hits(list);
  EXPECT_EQ(new_metaball_hit(entering_hit), in);
  EXPECT_EQ(new_metaball_hit(leaving_hit), out);
}

bool case_not_handled_stop(const std::function<void()> &code) {
  stop_result r = run_to_stop(code);
  // rfind with position 0 tests only for a prefix, so the line number that follows may change
  // freely.
  return r.status == 3 && r.output.rfind("Case value not handled on line ", 0) == 0;
}

TEST_F(TorusBlob, BadFlagsAndKindsStop) {
  EXPECT_TRUE(case_not_handled_stop([] { new_metaball_hit(2); }));
  EXPECT_TRUE(case_not_handled_stop(
      [] { intersect_torus(3, vec3{-5, 0, 0}, vec3{1, 0, 0}, 0.25f, 0, 360, 0, 360); }));
  // The list is null, so the flag must be rejected even when there is no metaball to intersect.
  EXPECT_TRUE(case_not_handled_stop(
      [] { intersect_blob(-1, nullptr, vec3{-5, 0, 0}, vec3{1, 0, 0}, 0.5f, 1, 1, 1); }));
}
}  // namespace

// Rays along the axis meet the tube wherever they pass over it, at the
// height of the tube's circle there (the far side when they start inside
// it): the quartic along such a ray is nearly a quadratic in the square of
// the height, where rounding loses roots most easily.
TEST_F(TorusBlob, RaysAlongTheAxisHitTheTubeEverywhere) {
  for (float k : {1.0f / 3, 0.25f, 0.1f, 0.5f}) {
    double big_r = 1 - double(k);
    int rays = 0, misses = 0, wrong = 0;
    for (int i = 0; i <= 240; i++) {
      for (int j = 0; j <= 240; j += 3) {
        float x = float(-1 + i / 120.0), y = float(-1 + j / 120.0);
        // Signed distance from the tube's centre circle, seen along the axis. Rays within 0.1% of
        // the tube's edge are left out, where they graze it and the two roots merge.
        double across = std::hypot(double(x), double(y)) - big_r;
        if (!(std::fabs(across) < k * 0.999)) continue;
        double top = std::sqrt(double(k) * k - across * across) / k;  // z in object space
        for (float oz : {10.0f, 1.01f, 0.5f}) {
          // At k = 0.25 and x = -0.75, y = 0, top is 1: from 10 the distance is 9, while from 0.5,
          // inside the tube, it is 0.5 + 1 = 1.5 to the far side.
          double expected = oz > top ? oz - top : oz + top;
          for (float sign : {1.0f, -1.0f}) {
            rays++;
            float t = torus_with(k, entering, make_ray(x, y, sign * oz, 0, 0, -sign));
            if (t == infinity) misses++;
            else if (std::fabs(t - expected) > 2e-3) wrong++;
          }
        }
      }
    }
    EXPECT_GT(rays, 1000) << k;
    EXPECT_EQ(misses, 0) << k << ": of " << rays;
    EXPECT_EQ(wrong, 0) << k << ": of " << rays;
  }
}
