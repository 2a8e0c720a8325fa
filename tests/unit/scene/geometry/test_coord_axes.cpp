/*
 * Checks the carrying of vectors, points, rays and whole frames by a coord_axes record, which
 * pairs a trans with its inverse and an alignment for each axis of both. The early tests use small
 * frames with known answers. The bit-level tests compare the alignment shortcuts with
 * reference_carry, a plain loop that sums in double, using same_bits so that signed zeros and NaNs
 * count. Later tests cover round trips, frames carried by frames, the stop on a bad alignment
 * value and the printed text. The tables frames and inputs are shared, and some tests pick frames
 * by index, so their order matters.
 */
#include "base/console.h"
#include "scene/geometry/coord_axes.h"
#include "test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
// The console is reset on both sides of a test, so text printed by one test cannot turn up in the
// console_text() another one checks.
class CoordAxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_coord_axes();
    reset_console();
  }
  void TearDown() override { reset_console(); }
};

// The expected values are given in the order of the frame's own axes: got[0] belongs to X_axis,
// got[1] to Y_axis, got[2] to Z_axis. The array parameter is really a pointer, so the caller must
// pass at least three entries.
void expect_alignments(const axis_alignment got[3], axis_alignment x, axis_alignment y,
                       axis_alignment z) {
  EXPECT_EQ(got[0], x);
  EXPECT_EQ(got[1], y);
  EXPECT_EQ(got[2], z);
}

// Compares the four vectors through vec3_equal. Checks that must tell -0 from +0 or match NaNs use
// same_bits instead.
bool same_trans(const trans &a, const trans &b) {
  return vec3_equal(a.origin, b.origin) && vec3_equal(a.X_axis, b.X_axis) &&
         vec3_equal(a.Y_axis, b.Y_axis) && vec3_equal(a.Z_axis, b.Z_axis);
}

// Frames with aligned, unaligned, zero and mirrored axes.
const trans frames[] = {
    make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
    make_trans(1, -2, 3, 2, 0, 0, 0, 3, 0, 0, 0, 4),
    make_trans(0.5f, 0, 0, 0, 0, 2, 3, 0, 0, 0, -1, 0),
    make_trans(4, 4, 4, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 2),
    make_trans(-1, 0, 2, 1, 0.5f, -0.25f, 0.3f, 2, 0.1f, -0.2f, 0.4f, 1.5f),
    make_trans(0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1),
    make_trans(7, 0, 0, -1, 0, 0, 0, 1, 0, 0, 1, 1),
};

// Zero components stand in different places so that different axes drop out of the sum, and the
// last entry mixes sizes from 1e-3 to 1e3 in one vector.
const vec3 inputs[] = {{0, 0, 0}, {1, 0, 0}, {0, -2, 0}, {0, 0, 3}, {5, -0.5f, 2.25f},
                       {-1e3f, 1e-3f, 7}};

// Two rules are pinned here: a zero vector counts as X_aligned, and there is no tolerance, so a
// stray 1e-30 beside a 1 already makes the vector unaligned.
TEST_F(CoordAxesTest, AlignmentOfAVector) {
  struct {
    vec3 v;
    axis_alignment alignment;
  } cases[] = {{{0, 0, 0}, X_aligned}, {{-3, 0, 0}, X_aligned}, {{0, 2, 0}, Y_aligned},
               {{0, 0, -1}, Z_aligned}, {{1, 1, 0}, unaligned}, {{0, 1e-30f, 1}, unaligned}};
  for (auto &c : cases) EXPECT_EQ(axis_alignment_of(c.v), c.alignment);
}

TEST_F(CoordAxesTest, ScaledFrameAndItsInverseAreAligned) {
  // Scales 2, 3 and 4 invert to 1/2, 1/3 and 1/4. The inverse axes stay on their coordinates, so
  // both alignment sets come out the same.
  coord_axes f = make_coord_axes(make_trans(0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4));
  expect_alignments(f.alignment, X_aligned, Y_aligned, Z_aligned);
  expect_alignments(f.inverse_alignment, X_aligned, Y_aligned, Z_aligned);
  expect_near(f.inverse.X_axis, vec3{0.5f, 0, 0});
  expect_near(f.inverse.Y_axis, vec3{0, 1 / 3.0f, 0});
  expect_near(f.inverse.Z_axis, vec3{0, 0, 0.25f});
}

TEST_F(CoordAxesTest, IdentityCoordAxes) {
  EXPECT_TRUE(same_trans(identity_coord_axes.trans, identity_trans));
  EXPECT_TRUE(same_trans(identity_coord_axes.inverse, identity_trans));
  expect_alignments(identity_coord_axes.alignment, X_aligned, Y_aligned, Z_aligned);
  vec3 p{1, 2, 3};
  axes_xform_point(p, identity_coord_axes);
  EXPECT_TRUE(vec3_equal(p, vec3{1, 2, 3}));
}

TEST_F(CoordAxesTest, ZeroAxisAddsNothing) {
  // frames[5] has X_axis (0, 0, 0), which is classed as X_aligned. The x component of 5 is
  // therefore multiplied by 0 and vanishes.
  coord_axes f = make_coord_axes(frames[5]);
  EXPECT_EQ(f.alignment[0], X_aligned);
  vec3 v{5, 0, 0};
  axes_xform_vector(v, f);
  EXPECT_TRUE(vec3_equal(v, vec3_zero));
  // Only y gets through: 5 * (0, 0, 0) + 2 * (0, 1, 0) = (0, 2, 0).
  v = vec3{5, 2, 0};
  axes_xform_vector(v, f);
  EXPECT_TRUE(vec3_equal(v, vec3{0, 2, 0}));
}

TEST_F(CoordAxesTest, RotatedAxisCarriesAllProducts) {
  // Components multiply the frame's axes, so carrying (1, 0, 0) must return X_axis itself, (0.6,
  // 0.8, 0). A carrier that treated this axis as aligned would lose the 0.8.
  coord_axes f = make_coord_axes(frames[3]);
  expect_alignments(f.alignment, unaligned, unaligned, Z_aligned);
  vec3 v{1, 0, 0};
  axes_xform_vector(v, f);
  EXPECT_TRUE(vec3_equal(v, vec3{0.6f, 0.8f, 0}));
}

// The shortcuts give exactly what the full products give.
TEST_F(CoordAxesTest, ShortcutsMatchFullCarrying) {
  for (const trans &t : frames) {
    coord_axes f = make_coord_axes(t);
    for (vec3 in : inputs) {
      vec3 got = in, want = in;
      axes_xform_vector(got, f);
      xform_vector(want, t);
      EXPECT_TRUE(vec3_equal(got, want));
      // The carriers change their argument in place, so both copies are reset from in before each
      // pair of calls.
      got = want = in;
      axes_xform_point(got, f);
      xform_point(want, t);
      EXPECT_TRUE(vec3_equal(got, want));
      got = want = in;
      axes_unxform_vector(got, f);
      // The expected value uses the stored f.inverse, so this checks the carrying alone and not
      // how accurate the inversion is.
      xform_vector(want, f.inverse);
      EXPECT_TRUE(vec3_equal(got, want));
      got = want = in;
      axes_unxform_point(got, f);
      xform_point(want, f.inverse);
      EXPECT_TRUE(vec3_equal(got, want));
    }
  }
}

// The carry as a loop over the axes, term by term: the unrolled carriers
// must give the same bits, signed zeros and non-finite values included.
vec3 reference_carry(vec3 base, vec3 v, const trans &t, const axis_alignment alignment[3]) {
  const float component[3] = {v.x, v.y, v.z};
  const vec3 axis[3] = {t.X_axis, t.Y_axis, t.Z_axis};
  // Sums are held in double. The product of two floats fits a double exactly, so rounding can come
  // only from the additions and from the final narrowing to float.
  double r[3] = {base.x, base.y, base.z};
  for (int i = 0; i < 3; i++) {
    double c = component[i];
    // Skips +0 and -0 alike, which leaves a -0 in base untouched and avoids 0 * inf = NaN. A NaN
    // component is not equal to 0, so it goes on and spreads.
    if (c == 0) continue;
    const vec3 &a = axis[i];
    // An aligned axis adds to one sum only. With c = inf and an X_aligned axis (1, 0, 0), r[1] and
    // r[2] stay as they were, where full products would add inf * 0 = NaN to them.
    if (alignment[i] == X_aligned || alignment[i] == unaligned) r[0] += c * a.x;
    if (alignment[i] == Y_aligned || alignment[i] == unaligned) r[1] += c * a.y;
    if (alignment[i] == Z_aligned || alignment[i] == unaligned) r[2] += c * a.z;
  }
  return vec3_make(r[0], r[1], r[2]);
}

// Comparing memory separates -0 from +0, which == treats as equal, and accepts two NaNs with the
// same bits, which == never does.
bool same_bits(vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(CoordAxesTest, CarriersGiveTheBitsOfTheTermByTermSums) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<trans> all(std::begin(frames), std::end(frames));
  // Origin zeros of both signs, mirrored X and Z axes, and a Y_axis whose only signed entry is -0,
  // so it is a zero axis.
  all.push_back(make_trans(-0.0f, 0, -0.0f, -1, 0, 0, 0, -0.0f, 0, 0, 0, -3));
  // Scales of 1e20 and 1e-20 in one frame push products far apart in size, and Y_axis (0, 1e-20,
  // 1) is unaligned because of its tiny entry.
  all.push_back(make_trans(1e30f, -1e-30f, 3, 1e20f, 0, 0, 0, 1e-20f, 1, 0, 0, 7));
  std::vector<vec3> values(std::begin(inputs), std::end(inputs));
  values.push_back({-0.0f, -0.0f, -0.0f});
  values.push_back({-0.0f, 1, 0});
  values.push_back({inf, 0, -inf});
  values.push_back({nan, 2, 0});
  // 1e-38 and 1e-45 are subnormal floats and 3e38 is close to the largest float, so both ends of
  // the range are tried.
  values.push_back({1e-38f, 3e38f, -1e-45f});
  // The fixed seed lets a failing run be repeated with the same values.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-4, 4);
  for (int i = 0; i < 200; i++) values.push_back({spread(random), spread(random), spread(random)});
  for (const trans &t : all) {
    coord_axes f = make_coord_axes(t);
    for (vec3 in : values) {
      vec3 got = in;
      axes_xform_vector(got, f);
      EXPECT_TRUE(same_bits(got, reference_carry(vec3_zero, in, f.trans, f.alignment)));
      got = in;
      axes_xform_point(got, f);
      EXPECT_TRUE(same_bits(got, reference_carry(f.trans.origin, in, f.trans, f.alignment)));
      got = in;
      axes_unxform_vector(got, f);
      EXPECT_TRUE(
          same_bits(got, reference_carry(vec3_zero, in, f.inverse, f.inverse_alignment)));
      got = in;
      axes_unxform_point(got, f);
      EXPECT_TRUE(same_bits(
          got, reference_carry(f.inverse.origin, in, f.inverse, f.inverse_alignment)));
      // The same numbers serve as origin and direction. The origin must be carried as a point,
      // starting from f.inverse.origin, and the direction as a vector, starting from zero.
      ray r{in, in};
      axes_unxform_ray(r, f);
      EXPECT_TRUE(same_bits(
          r.origin, reference_carry(f.inverse.origin, in, f.inverse, f.inverse_alignment)));
      EXPECT_TRUE(same_bits(
          r.direction, reference_carry(vec3_zero, in, f.inverse, f.inverse_alignment)));
    }
  }
}

// The identity shortcut gives the bits of the full carry for every frame
// it takes, zeros of both signs, infinities and NaNs among the values,
// and takes exactly the frames with unit axes along their coordinates
// (and, for points, a zero origin).
TEST_F(CoordAxesTest, IdentityShortcutGivesTheBitsOfTheCarry) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two flags differ because a vector ignores the origin: unit axes on their own coordinates
  // are enough for vectors, while points also need a zero origin.
  struct frame_case {
    trans t;
    bool vectors, points;
  };
  // The near misses matter most: 1.0000001f is the next float above 1, an off-axis 1e-30 spoils
  // the alignment, and swapped X and Y axes are unit length but on the wrong coordinates. Each
  // must be refused.
  const frame_case cases[] = {
      {make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1), true, true},
      {make_trans(-0.0f, 0, -0.0f, 1, 0, 0, -0.0f, 1, 0, 0, -0.0f, 1), true, true},
      {make_trans(2, -3, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1), true, false},
      {make_trans(0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1), false, false},
      {make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1.0000001f), false, false},
      {make_trans(0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1), false, false},
      {make_trans(0, 0, 0, 1, 1e-30f, 0, 0, 1, 0, 0, 0, 1), false, false},
  };
  const vec3 values[] = {{0, 0, 0},        {-0.0f, -0.0f, -0.0f}, {-0.0f, 1, 0},
                         {inf, -inf, 0},   {nan, 2, -0.0f},       {1e-45f, -3e38f, 0.25f},
                         {-1.5f, 7, -1e-20f}};
  for (const frame_case &fc : cases) {
    axis_alignment alignment[3];
    trans_alignments(fc.t, alignment);
    EXPECT_EQ(carries_vectors_as_identity(fc.t, alignment), fc.vectors);
    EXPECT_EQ(carries_as_identity(fc.t, alignment), fc.points);
    for (vec3 in : values) {
      // carry_as_identity is compared only for frames that qualify, since for others it need not
      // agree with the full carry.
      if (fc.vectors) {
        EXPECT_TRUE(same_bits(carry_as_identity(vec3_zero, in),
                              reference_carry(vec3_zero, in, fc.t, alignment)));
      }
      if (fc.points) {
        // With an origin x of -0 and an input x of +0 the reference skips the term and keeps -0,
        // whereas a plain -0 + +0 gives +0. The shortcut has to reproduce the -0.
        EXPECT_TRUE(same_bits(carry_as_identity(fc.t.origin, in),
                              reference_carry(fc.t.origin, in, fc.t, alignment)));
      }
    }
  }
}

// Every set of alignments has its own carrier: each of the 64 gives the
// term-by-term sums, for points, vectors and rays, signed zeros and
// non-finite components included.
TEST_F(CoordAxesTest, EveryAlignmentSetCarriesAsTheTermByTermSums) {
  const float inf = std::numeric_limits<float>::infinity();
  // Builds an axis that will be classified as a. The unaligned form has three different non-zero
  // entries, 1.5 giving (1.5, 0.375, -4.5), so a dropped or swapped term changes the result.
  auto axis_along = [](axis_alignment a, float s) {
    switch (a) {
      case X_aligned: return vec3{s, 0, 0};
      case Y_aligned: return vec3{0, -s, 0};
      case Z_aligned: return vec3{0, 0, s};
      default: return vec3{s, 0.25f * s, -3 * s};
    }
  };
  const vec3 values[] = {{1, 2, 3},     {-0.0f, 0, -0.0f}, {0, -1.5f, 0},
                         {inf, 0, 1},   {0.1f, -0.0f, 7},  {-2e20f, 3e-20f, 0.3f}};
  int patterns = 0;
  for (int code = 0; code < 64; code++) {
    // Reads code as three base-4 digits, one per axis: 27 = 1 * 16 + 2 * 4 + 3 gives the values 1,
    // 2, 3, that is Y_aligned, Z_aligned, unaligned. This relies on the enum running from 0 to 3
    // in the order X, Y, Z, unaligned.
    const axis_alignment a0 = axis_alignment(code / 16), a1 = axis_alignment(code / 4 % 4),
                         a2 = axis_alignment(code % 4);
    vec3 x = axis_along(a0, 1.5f), y = axis_along(a1, -0.7f), z = axis_along(a2, 3);
    trans t = make_trans(-0.0f, 2, -3, x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
    // Many codes make singular frames, such as code 0 with all three axes along X, so the
    // comparisons below use f.trans and f.alignment and leave the inverse alone.
    coord_axes f = make_coord_axes(t);
    // If classification did not return the requested alignment, the loop would exercise some other
    // carrier than the one meant, so the test stops here.
    ASSERT_EQ(f.alignment[0], a0);
    ASSERT_EQ(f.alignment[1], a1);
    ASSERT_EQ(f.alignment[2], a2);
    patterns++;
    for (vec3 in : values) {
      vec3 got = in;
      axes_xform_vector(got, f);
      EXPECT_TRUE(same_bits(got, reference_carry(vec3_zero, in, f.trans, f.alignment))) << code;
      got = in;
      axes_xform_point(got, f);
      EXPECT_TRUE(same_bits(got, reference_carry(f.trans.origin, in, f.trans, f.alignment)))
          << code;
      // The direction is the origin's components rotated by one place, so mixing up the two halves
      // of the ray shows.
      ray r{in, vec3{in.z, in.x, in.y}};
      ray out{};
      // This has to come before axes_xform_ray, which overwrites r with the carried ray.
      axes_carry_ray_to(out, r, f.trans, f.alignment);
      axes_xform_ray(r, f);
      EXPECT_TRUE(same_bits(out.origin, r.origin)) << code;
      EXPECT_TRUE(same_bits(out.direction, r.direction)) << code;
      EXPECT_TRUE(same_bits(r.origin, reference_carry(f.trans.origin, in, f.trans, f.alignment)))
          << code;
      EXPECT_TRUE(same_bits(r.direction, reference_carry(vec3_zero, vec3{in.z, in.x, in.y},
                                                         f.trans, f.alignment)))
          << code;
    }
  }
  EXPECT_EQ(patterns, 64);
}

// The carry of every product gives the carry's bits whenever it says its
// result is finite: for every set of alignments, signed zeros in the
// frame and the vector, results of -0 and +0, tiny and huge products;
// and it says so for every finite frame and vector whose carry does not
// overflow. Frames or vectors with an infinity or a NaN, and carries
// that overflow, say false (the caller then carries as axes_carry does).
TEST_F(CoordAxesTest, CarryOfEveryProductGivesTheCarrysBitsWhenFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 random(46);
  std::uniform_real_distribution<float> spread(-4, 4);
  // Both zeros, units of both signs, a tiny value, a subnormal and 2.5e30, whose square is about
  // 6e60: fine in a double but too large for a float, so some carries overflow.
  const float specials[] = {0.0f, -0.0f, 1, -1, 1e-30f, -3e-39f, 2.5e30f};
  auto pick = [&]() {
    unsigned k = random() % 10;
    // Seven draws in ten take a special value and the rest a random one, so zeros and extremes
    // often meet in one sum.
    return k < 7 ? specials[k] : spread(random);
  };
  int checked = 0;
  for (int round = 0; round < 4000; round++) {
    // Cycling through the codes gives each alignment set at least 62 of the 4000 rounds.
    const int code = round % 64;
    const axis_alignment a[3] = {axis_alignment(code / 16), axis_alignment(code / 4 % 4),
                                 axis_alignment(code % 4)};
    // An axis of the given alignment, its zero entries of either sign.
    auto axis = [&](axis_alignment along) {
      vec3 v{random() % 2 ? 0.0f : -0.0f, random() % 2 ? 0.0f : -0.0f,
             random() % 2 ? 0.0f : -0.0f};
      float *c = &v.x;
      if (along == unaligned) {
        for (int i = 0; i < 3; i++) c[i] = pick();
      } else {
        // The alignment value doubles as the index of the coordinate the axis lies along: 0 for x,
        // 1 for y, 2 for z.
        c[along] = pick();
      }
      return v;
    };
    const vec3 x = axis(a[0]), y = axis(a[1]), z = axis(a[2]);
    const trans t = make_trans(spread(random), pick(), -0.0f, x.x, x.y, x.z, y.x, y.y, y.z, z.x,
                               z.y, z.z);
    axis_alignment alignment[3];
    // The alignments are found again from the finished frame, not taken from a, because pick() may
    // return zero: an axis meant as Y_aligned then is a zero vector and counts as X_aligned.
    trans_alignments(t, alignment);
    const vec3 v{pick(), pick(), pick()};
    vec3 got;
    const vec3 carried = axes_carry(vec3{0, 0, 0}, v, t, alignment);
    ASSERT_TRUE(same_bits(carried, reference_carry(vec3_zero, v, t, alignment)));
    const bool finite = std::isfinite(carried.x) && std::isfinite(carried.y) &&
                        std::isfinite(carried.z);
    // The return value is checked in both directions: true for each finite carry and false for
    // each overflow. got is read only after a true result.
    ASSERT_EQ(carry_finite_vector(v, t, got), finite) << round;
    if (finite) {
      ASSERT_TRUE(same_bits(got, carried)) << round;
      checked++;
    }
  }
  // Guards against a hollow pass: if most rounds overflowed, few results would have been compared
  // bit by bit.
  EXPECT_GT(checked, 3000);
  // Zeros: a vector of zeros, of any signs, comes out +0 everywhere.
  const trans mirrored = make_trans(0, 0, 0, -1, 0, 0, 0, -2, 0, 0, 0, -0.5f);
  vec3 got;
  // The mirrored axes turn +0 components into -0 products, for example 0 * -1, yet the result must
  // be +0 as in the carry that skips zero components.
  for (vec3 v : {vec3{-0.0f, -0.0f, -0.0f}, vec3{0, -0.0f, 0}}) {
    ASSERT_TRUE(carry_finite_vector(v, mirrored, got));
    EXPECT_TRUE(same_bits(got, vec3{0, 0, 0}));
    EXPECT_TRUE(same_bits(got, axes_carry(vec3{0, 0, 0}, v, mirrored, identity_coord_axes.alignment)));
  }
  // Not finite: an infinite or NaN entry where the carry skips it, a
  // component that is not finite, a sum that overflows.
  const trans infinite_axis = make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, inf, 0, 1);
  // The vector's z is 0, so the skipping carry never touches the infinite entry of Z_axis. Taking
  // every product meets 0 * inf = NaN, and the answer must be false.
  EXPECT_FALSE(carry_finite_vector(vec3{1, 1, 0}, infinite_axis, got));
  const trans nan_axis = make_trans(0, 0, 0, nan, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_FALSE(carry_finite_vector(vec3{0, 1, 1}, nan_axis, got));
  EXPECT_FALSE(carry_finite_vector(vec3{inf, 0, 0}, identity_trans, got));
  EXPECT_FALSE(carry_finite_vector(vec3{0, nan, 0}, identity_trans, got));
  // Both X_axis and Y_axis point along x with length 3e38. Each product fits a float, but their
  // sum of 6e38 exceeds the largest float, about 3.4e38.
  const trans huge = make_trans(0, 0, 0, 3e38f, 0, 0, 3e38f, 0, 0, 0, 0, 1);
  EXPECT_FALSE(carry_finite_vector(vec3{1, 1, 0}, huge, got));
}

// A ray carried by a frame whose axes lie along their own coordinates is
// carried in the lanes of SSE registers: the same bits as the term-by-term
// sums, for origins of either zero sign, scales that make products
// underflow (whose zero keeps its sign in double) or overflow, and
// components that are zeros of either sign, infinities or NaNs.
TEST_F(CoordAxesTest, DiagonalRayCarryGivesTheBitsOfTheTermByTermSums) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<trans> all = {
      make_trans(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
      make_trans(-0.0f, -0.0f, -0.0f, 2, 0, 0, 0, -3, 0, 0, 0, 0.5f),
      make_trans(1e30f, -1e-30f, 3, 1e20f, 0, 0, 0, 1e-20f, 0, 0, 0, -1e-30f),
      make_trans(0.1f, 0.2f, 0.3f, 0, 0, 0, 0, -0.0f, 0, 0, 0, 3e38f),
      make_trans(-7, 1e-40f, 2, 1.25f, 0, 0, 0, 1.25f, 0, 0, 0, 1.25f),
      make_trans(inf, 0, -1, 1, 0, 0, 0, inf, 0, 0, 0, 1)};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-8, 8);
  for (int i = 0; i < 40; i++) {
    const float s = spread(random), o = spread(random);
    all.push_back(make_trans(o, -o * s, s, s, 0, 0, 0, spread(random), 0, 0, 0, 1 / s));
  }
  // The last entry shows why products need double: 1e-30 times a z scale of -1e-30 is -1e-60,
  // which added to +0 stays negative and narrows to -0. A float product would already be -0, and
  // +0 + -0 gives +0.
  std::vector<vec3> values = {{0, 0, 0},        {-0.0f, -0.0f, -0.0f}, {-0.0f, 1, 0},
                              {inf, -inf, 0},   {nan, 2, -0.0f},       {1e-38f, 3e38f, -1e-45f},
                              {-1e-45f, 1e-45f, 1e-30f}};
  for (int i = 0; i < 100; i++) values.push_back({spread(random), spread(random), spread(random)});
  for (const trans &t : all) {
    coord_axes f = make_coord_axes(t);
    // Side 0 takes the frame with its alignments and side 1 the inverse with its own. The two must
    // be switched together, since the alignments describe one particular set of axes.
    for (int side = 0; side < 2; side++) {
      const ::trans &frame = side ? f.inverse : f.trans;
      const axis_alignment *alignment = side ? f.inverse_alignment : f.alignment;
      // Frames or inverses whose alignments are not diagonal are passed over, as this test is
      // about the diagonal path alone.
      if (!axes_diagonal(alignment)) continue;
      for (vec3 o : values) {
        for (vec3 d : {o, vec3{o.z, o.x, o.y}}) {
          ray r{o, d};
          axes_carry_ray(r, frame, alignment);
          EXPECT_TRUE(same_bits(r.origin, reference_carry(frame.origin, o, frame, alignment)));
          EXPECT_TRUE(same_bits(r.direction, reference_carry(vec3_zero, d, frame, alignment)));
          // Filling out with NaN beforehand exposes a component that the call fails to write,
          // wherever the expected value is not itself a NaN.
          ray out{vec3{nan, nan, nan}, vec3{nan, nan, nan}};
          // Takes a fresh ray from o and d because r already holds the carried one.
          axes_carry_ray_to(out, ray{o, d}, frame, alignment);
          EXPECT_TRUE(same_bits(out.origin, r.origin));
          EXPECT_TRUE(same_bits(out.direction, r.direction));
        }
      }
    }
  }
}

TEST_F(CoordAxesTest, UnxformUndoesXform) {
  for (int i = 0; i < 7; i++) {
    // frames[5] has a zero X_axis, so x is lost in the forward carry and no inverse can bring it
    // back.
    if (i == 5) continue;  // singular
    coord_axes f = make_coord_axes(frames[i]);
    for (vec3 in : inputs) {
      vec3 p = in;
      axes_xform_point(p, f);
      axes_unxform_point(p, f);
      // Floats near 1000, the largest input, are about 6e-5 apart, and the round trip rounds
      // several times, hence a tolerance of 1e-3.
      expect_near(p, in, 1e-3);
      ray r{in, in};
      axes_xform_ray(r, f);
      axes_unxform_ray(r, f);
      expect_near(r.origin, in, 1e-3);
      expect_near(r.direction, in, 1e-3);
      // The second vector differs from the first, so results written to the wrong argument are
      // noticed.
      vec3 a = in, b = vec3_z;
      axes_xform_two_vectors(a, b, f);
      axes_unxform_two_vectors(a, b, f);
      expect_near(a, in, 1e-3);
      expect_near(b, vec3_z);
    }
  }
}

TEST_F(CoordAxesTest, CarryingFrames) {
  coord_axes f = make_coord_axes(frames[4]);
  trans t = frames[2], want = frames[2];
  axes_xform_trans(t, f);
  xform_trans(want, frames[4]);
  EXPECT_TRUE(same_trans(t, want));
  axes_unxform_trans(t, f);
  // Going there and back rounds, so the entries are compared with a tolerance and not through
  // same_trans.
  EXPECT_NEAR(t.origin.x, frames[2].origin.x, 1e-5);
  EXPECT_NEAR(t.X_axis.z, frames[2].X_axis.z, 1e-5);

  // The carried record is rebuilt: its inverse and alignments agree.
  coord_axes a = make_coord_axes(frames[1]);
  axes_xform_axes(a, make_coord_axes(frames[2]));
  trans expected = frames[1];
  xform_trans(expected, frames[2]);
  EXPECT_TRUE(same_trans(a.trans, expected));
  EXPECT_TRUE(same_trans(a.inverse, invert_trans(expected)));
  // The scaled axes land on other coordinates: (2, 0, 0) becomes 2 * (0, 0, 2) = (0, 0, 4), (0, 3,
  // 0) becomes (9, 0, 0) and (0, 0, 4) becomes (0, -4, 0). Alignments left over from before the
  // carry would still read X, Y, Z.
  expect_alignments(a.alignment, Z_aligned, X_aligned, Y_aligned);
  axes_unxform_axes(a, make_coord_axes(frames[2]));
  expect_alignments(a.alignment, X_aligned, Y_aligned, Z_aligned);
  expect_near(a.trans.origin, frames[1].origin);

  // A frame carried by itself is read before it changes.
  coord_axes self = make_coord_axes(frames[4]);
  trans carried = frames[4];
  axes_xform_trans(self.trans, self);
  // The expected value is built from a separate copy and the table entry, so it does not share
  // storage the way self.trans and self do.
  xform_trans(carried, frames[4]);
  EXPECT_TRUE(same_trans(self.trans, carried));
}

TEST_F(CoordAxesTest, InvertAndNormalCoordAxes) {
  coord_axes f = make_coord_axes(frames[3]);
  coord_axes g = invert_coord_axes(f);
  // Inverting is expected to exchange the two halves of the record, and the alignments must move
  // with their frames or the shortcuts would drop the wrong terms.
  EXPECT_TRUE(same_trans(g.trans, f.inverse));
  EXPECT_TRUE(same_trans(g.inverse, f.trans));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(g.alignment[i], f.inverse_alignment[i]);
    EXPECT_EQ(g.inverse_alignment[i], f.alignment[i]);
  }
  coord_axes n = make_normal_coord_axes(1, 2, 3, 2, 0, 0, 0, 4, 0, 0, 0, -1);
  EXPECT_TRUE(same_trans(n.trans, normal_trans(make_trans(1, 2, 3, 2, 0, 0, 0, 4, 0, 0, 0, -1))));
  // The negative Z scale does not matter to the alignment, which records the coordinate an axis
  // lies along and not its sign.
  expect_alignments(n.alignment, X_aligned, Y_aligned, Z_aligned);
  expect_alignments(n.inverse_alignment, X_aligned, Y_aligned, Z_aligned);
}

TEST_F(CoordAxesTest, BadAlignmentIsACaseNotHandled) {
  stop_result r = run_to_stop([] {
    coord_axes f = identity_coord_axes;
    // f is a copy, so the shared identity record stays intact. The value 7 lies outside the four
    // alignments and must end in the stop, not in a silently chosen carrier.
    f.alignment[1] = axis_alignment(7);
    vec3 v{1, 1, 1};
    axes_xform_vector(v, f);
  });
  EXPECT_EQ(r.status, 3);
  // rfind with position 0 can match only at the start, so this is a prefix test. The line number
  // that follows is left unchecked, so edits to coord_axes.cpp do not break it.
  EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find(" of file coord_axes.cpp\n"), std::string::npos) << r.output;
}

TEST_F(CoordAxesTest, BadAlignmentStopsARayCarryToo) {
  stop_result r = run_to_stop([] {
    coord_axes f = identity_coord_axes;
    // The bad value goes into inverse_alignment because the reverse carry reads that set. Being
    // negative, it tries the other side of the valid range from the 7 above.
    f.inverse_alignment[2] = axis_alignment(-1);
    ray ray_in{{1, 1, 1}, {0, 0, 1}};
    axes_unxform_ray(ray_in, f);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output.rfind("Case value not handled on line ", 0), 0u) << r.output;
  EXPECT_NE(r.output.find(" of file coord_axes.cpp\n"), std::string::npos) << r.output;
}

TEST_F(CoordAxesTest, Printers) {
  print_axis_alignment(X_aligned);
  print_axis_alignment(unaligned);
  // The names run together because the printer adds no space or line end of its own.
  EXPECT_EQ(console_text(), "X_alignedunaligned");
  reset_console();
  print_coord_axes(identity_coord_axes);
  // Only the text up to the first number is compared, which leaves the number format out of this
  // test. Line ends are expected as \r\n.
  EXPECT_EQ(console_text().rfind("coord_axes with\r\ntrans:\r\ntrans with\r\norigin = ", 0), 0u);
}
}  // namespace
