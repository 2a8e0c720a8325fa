/*
 * Checks density and point arrays, metaball fields and the volume records that own such arrays.
 * The field tests build a volume with a small sample grid, add one or more metaballs over the cube
 * -1..1, and compare single samples with values worked out by hand. The array and volume tests
 * look at byte strides, size limits and extents. Several tests keep an address across a free and
 * expect the next allocation to return it, so they depend on the resets in the fixture and on the
 * order of their own allocations.
 */
#include "scene/geometry/bounds.h"
#include "scene/geometry/volumes.h"
#include "record_list_support.h"
#include "test_support.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

class Volumes : public ::testing::Test {
 protected:
  // Record reuse and the unit extents are state shared between tests, so each test starts from a
  // reset.
  void SetUp() override {
    init_math_constants();
    reset_volumes();
    reset_unit_extents();
  }
  // A volume of n samples per axis, every sample 0.
  volume *sampled(int n) {
    volume *v = new_volume(0, 0, 0.5);
    v->density = new_density_array(n, n, n);
    fill_density_array(v->density, 0);
    return v;
  }
  static float at(const volume *v, int i, int j, int k) {
    return *density_sample_address(v->density, i, j, k);
  }
};

// A cube: the same low and high bound is used for x, y and z.
extent_box box(float lo, float hi) { return {lo, hi, lo, hi, lo, hi}; }

TEST_F(Volumes, DensityArrayStridesAndLayout) {
  density_array *a = new_density_array(3, 4, 5);
  EXPECT_EQ(a->nx, 3);
  // Strides count bytes: a float takes 4, a row of three 12, and a plane of four rows 48.
  EXPECT_EQ(a->x_stride, 4u);
  EXPECT_EQ(a->row_stride, 12u);
  EXPECT_EQ(a->plane_stride, 48u);
  // The pointer arithmetic counts samples, not bytes, so the 12 here is 3 * 4 samples per plane.
  // The sum is 48 + 9 + 2 = 59, the last of the 60 samples.
  EXPECT_EQ(density_sample_address(a, 2, 3, 4), a->data + 4 * 12 + 3 * 3 + 2);
  fill_density_array(a, 7);
  for (int n = 0; n < 3 * 4 * 5; n++) EXPECT_EQ(a->data[n], 7.0f);
  // Freeing nulls the reference passed in, so a second pointer has to remember the address for the
  // reuse check.
  density_array *held = a;
  free_density_array(a);
  EXPECT_EQ(a, nullptr);
  free_density_array(a);                        // an empty reference: nothing
  EXPECT_EQ(new_density_array(1, 1, 1), held);  // the header is reused
}

TEST_F(Volumes, PointArrayStridesAndLayout) {
  point_array *a = new_point_array(2, 3, 4);
  // An element is a vec3 of three floats, 12 bytes, giving rows of 2 * 12 = 24 and planes of 3 *
  // 24 = 72. The address below counts elements instead: 18 + 4 + 1 = 23, the last of 24.
  EXPECT_EQ(a->x_stride, 12u);
  EXPECT_EQ(a->row_stride, 24u);
  EXPECT_EQ(a->plane_stride, 72u);
  EXPECT_EQ(point_array_address(a, 1, 2, 3), a->data + 3 * 6 + 2 * 2 + 1);
  free_point_array(a);
  EXPECT_EQ(a, nullptr);
}

TEST_F(Volumes, SizesAreCheckedBeforeAnythingIsAllocated) {
  // A zero on one axis is accepted but reported as holding no samples, while 511 on every axis is
  // still accepted.
  struct {
    int nx, ny, nz;
    bool holds_samples;
  } fine[] = {{1, 1, 1, true},  {0, 4, 4, false}, {4, 0, 4, false},
              {4, 4, 0, false}, {0, 0, 0, false}, {511, 511, 511, true}};
  for (const auto &c : fine) {
    SCOPED_TRACE(c.nx);
    EXPECT_EQ(check_volume_size(c.nx, c.ny, c.nz), c.holds_samples);
  }
  // An array with no samples is still a valid, empty array.
  density_array *empty = new_density_array(0, 3, 3);
  // With nx = 0 there is no sample to write, and the fill must cope with that.
  fill_density_array(empty, 1);
  free_density_array(empty);

  // The last row has a product of 0 and still counts as too large, so the product alone cannot
  // decide. The INT_MAX cube would also overflow a plain int product.
  struct {
    int nx, ny, nz;
    const char *message;
  } faults[] = {
      {-1, 2, 2, "Error - volume size -1 x 2 x 2 is negative\n"},
      {2, 2, INT_MIN, "Error - volume size 2 x 2 x -2147483648 is negative\n"},
      {512, 511, 511, "Error - volume size 512 x 511 x 511 is too large\n"},
      {100000, 100000, 100000, "Error - volume size 100000 x 100000 x 100000 is too large\n"},
      {INT_MAX, INT_MAX, INT_MAX,
       "Error - volume size 2147483647 x 2147483647 x 2147483647 is too large\n"},
      {INT_MAX, 0, 0, "Error - volume size 2147483647 x 0 x 0 is too large\n"},
  };
  for (const auto &c : faults) {
    SCOPED_TRACE(c.message);
    // The check and both constructors must stop with the same status and message, so that a bad
    // size is reported alike whichever is called first.
    for (int make = 0; make < 3; make++) {
      stop_result r = run_to_stop([&] {
        if (make == 0) check_volume_size(c.nx, c.ny, c.nz);
        if (make == 1) new_density_array(c.nx, c.ny, c.nz);
        if (make == 2) new_point_array(c.nx, c.ny, c.nz);
      });
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.output, c.message);
    }
  }
}

TEST_F(Volumes, MetaballFieldFallsToZeroAtItsRadius) {
  // Centre (1, 2, 3), radius 1, strength 2. The field is 2 + c2 * r2 + c4 * r2 * r2, where r2 is
  // the squared distance.
  metaball *m = new_metaball(1, 2, 3, 1, 2);
  EXPECT_FLOAT_EQ(m->radius2, 1);
  EXPECT_FLOAT_EQ(m->c2, -4);
  EXPECT_FLOAT_EQ(m->c4, 2);
  EXPECT_EQ(m->next, nullptr);
  // Offsets are measured from the centre. At r2 = 0.5 the sum is 2 - 2 + 0.5 = 0.5, along an axis
  // or a diagonal alike. At distance 3 the bare polynomial would give 2 - 36 + 162 = 128, so the
  // expected 0 needs the cutoff at the radius.
  struct {
    vec3 d;
    float field;
  } cases[] = {{vec3_make(0, 0, 0), 2.0f},
               {vec3_make(std::sqrt(0.5), 0, 0), 0.5f},
               {vec3_make(0.5, 0.5, 0), 0.5f},
               {vec3_make(0, 0, 1), 0.0f},
               {vec3_make(0, -3, 0), 0.0f}};
  for (const auto &c : cases) EXPECT_NEAR(metaball_field(m, c.d), c.field, 1e-6);
  // Smooth at the radius: the field just inside is almost nothing.
  EXPECT_LT(metaball_field(m, vec3_make(0.999, 0, 0)), 1e-5);

  // The bounds are the centre plus and minus the radius: x 0..2, y from 1, z up to 4.
  extent_box b = metaball_bounds(m);
  EXPECT_EQ(b.left, 0.0f);
  EXPECT_EQ(b.right, 2.0f);
  EXPECT_EQ(b.front, 1.0f);
  EXPECT_EQ(b.top, 4.0f);
}

TEST_F(Volumes, TwoSamplesPerAxisAreTheEightCorners) {
  volume *v = sampled(2);
  // A small ball on each corner shows where each sample lies.
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++) {
        // Adding a field accumulates, so the previous corner's ball must be cleared first.
        fill_density_array(v->density, 0);
        // 2 * i - 1 turns index 0 or 1 into coordinate -1 or 1. Radius 0.1 is far below the sample
        // spacing of 2, so one ball reaches one sample.
        metaball *m = new_metaball(2 * i - 1, 2 * j - 1, 2 * k - 1, 0.1, 3);
        add_metaball_field(m, v, box(-1, 1));
        for (int n = 0; n < 8; n++) {
          // The bits of n are the indices, x lowest: n = 5 is sample (1, 0, 1).
          bool here = n == i + 2 * j + 4 * k;
          EXPECT_FLOAT_EQ(at(v, n & 1, (n >> 1) & 1, n >> 2), here ? 3.0f : 0.0f);
        }
      }
}

TEST_F(Volumes, SamplesSpanTheExtentFaceToFace) {
  // Three samples over -1..1 lie at -1, 0 and 1 on each axis.
  volume *v = sampled(3);
  metaball *m = new_metaball(0, 0, 0, 1, 2);
  add_metaball_field(m, v, box(-1, 1));
  EXPECT_FLOAT_EQ(at(v, 1, 1, 1), 2);  // the centre sample
  // The face centres lie at the radius: strictly inside adds, so nothing.
  EXPECT_EQ(at(v, 0, 1, 1), 0.0f);
  EXPECT_EQ(at(v, 2, 1, 1), 0.0f);
  EXPECT_EQ(at(v, 1, 1, 2), 0.0f);
  EXPECT_EQ(at(v, 0, 0, 0), 0.0f);
}

TEST_F(Volumes, OneSamplePerAxisLiesOnTheExtentsLowCorner) {
  volume *v = sampled(1);
  // The ball is centred on the low corner, so the single sample gets its full strength of 2.
  add_metaball_field(new_metaball(-1, -1, -1, 0.5, 2), v, box(-1, 1));
  EXPECT_FLOAT_EQ(at(v, 0, 0, 0), 2);
}

TEST_F(Volumes, TouchingBoundsAreNotCulledButAddOnlyInsideTheRadius) {
  volume *v = sampled(3);
  // Bounds 1..3 touch the extent's face x = 1.
  metaball *touching = new_metaball(2, 0, 0, 1, 2);
  EXPECT_FALSE(extents_disjoint(box(-1, 1), metaball_bounds(touching)));
  add_metaball_field(touching, v, box(-1, 1));
  // The nearest sample, (1, 0, 0), is exactly one radius from the centre and so gets nothing.
  for (int n = 0; n < 27; n++) EXPECT_EQ(v->density->data[n], 0.0f);

  // One a little larger reaches the face's centre sample only.
  metaball *reaching = new_metaball(2, 0, 0, 1.25, 2);
  // The face's centre sample is at distance 1, inside 1.25. Its neighbours on the face are at
  // least sqrt(2), about 1.41, away.
  add_metaball_field(reaching, v, box(-1, 1));
  EXPECT_NEAR(at(v, 2, 1, 1), metaball_field(reaching, vec3_make(-1, 0, 0)), 1e-6);
  EXPECT_GT(at(v, 2, 1, 1), 0.0f);
  EXPECT_EQ(at(v, 2, 0, 1), 0.0f);

  // Disjoint bounds add nothing, whatever the samples hold.
  fill_density_array(v->density, 5);
  // These bounds start at x = 2.5, beyond the extent's face at 1.
  add_metaball_field(new_metaball(3.5, 0, 0, 1, 2), v, box(-1, 1));
  for (int n = 0; n < 27; n++) EXPECT_EQ(v->density->data[n], 5.0f);
}

TEST_F(Volumes, FieldOfAListIsTheSumFromZero) {
  volume *v = sampled(3);
  // The 9s must vanish: metaballs_field starts from zero, whereas add_metaball_field keeps what is
  // there.
  fill_density_array(v->density, 9);
  metaball *a = new_metaball(0, 0, 0, 2, 1);
  a->next = new_metaball(1, 0, 0, 1, 4);
  metaballs_field(a, v, box(-1, 1));
  // Sample (2, 1, 1) lies at (1, 0, 0), the centre of the second ball, which adds its full 4. At
  // the origin that ball is one radius away and adds nothing.
  float expected = metaball_field(a, vec3_make(1, 0, 0)) + 4;
  EXPECT_FLOAT_EQ(at(v, 2, 1, 1), expected);
  EXPECT_FLOAT_EQ(at(v, 1, 1, 1), 1);
  EXPECT_FLOAT_EQ(at(v, 0, 0, 0), metaball_field(a, vec3_make(-1, -1, -1)));

  // The records are collected before the free, which nulls the list head. Comparing sets leaves
  // the order of reuse open.
  std::set<metaball *> records = list_records(a);
  free_metaballs(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(take_records(
                +[] { return new_metaball(0, 0, 0, 1, 1); }, 2),
            records);
}

TEST_F(Volumes, ExtentOfALattice) {
  volume *v = new_volume(1, 0, 0.25);
  EXPECT_EQ(v->closed, 1);
  EXPECT_EQ(v->smooth, 0);
  EXPECT_FLOAT_EQ(v->threshold, 0.25f);
  EXPECT_EQ(v->density, nullptr);
  // Without a lattice the extent falls back to the unit box -1..1.
  extent_box unit = point_array_extent(v);
  EXPECT_EQ(unit.left, -1.0f);
  EXPECT_EQ(unit.top, 1.0f);
  map_point_array_to_unit(v, unit);  // no lattice: nothing
  EXPECT_EQ(v->points, nullptr);

  v->points = new_point_array(2, 2, 2);
  for (int k = 0; k < 2; k++)
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 2; i++)
        *point_array_address(v->points, i, j, k) = vec3_make(2 + 4 * i, -1 + j, 1e-6 * k);
  extent_box e = point_array_extent(v);
  EXPECT_FLOAT_EQ(e.left, 2);
  EXPECT_FLOAT_EQ(e.right, 6);
  EXPECT_FLOAT_EQ(e.front, -1);
  EXPECT_FLOAT_EQ(e.back, 0);
  EXPECT_FLOAT_EQ(e.bottom, 0);
  EXPECT_FLOAT_EQ(e.top, 1e-6f);
  // Mapping subtracts the middle and divides by half the size: x = 2 becomes (2 - 4) / 2 = -1.
  map_point_array_to_unit(v, e);
  // x and y fill -1..1; z, half a millionth thick, is divided by 1e-6.
  expect_near(*point_array_address(v->points, 0, 0, 0), vec3_make(-1, -1, -0.5), 1e-3);
  expect_near(*point_array_address(v->points, 1, 1, 1), vec3_make(1, 1, 0.5), 1e-3);

  density_array *d = v->density = new_density_array(2, 2, 2);
  point_array *p = v->points;
  volume *held = v;
  free_volume(v);
  EXPECT_EQ(v, nullptr);
  free_volume(v);
  // Getting the old addresses back shows that free_volume released both arrays as well as the
  // volume itself.
  EXPECT_EQ(new_density_array(1, 1, 1), d);
  EXPECT_EQ(new_point_array(1, 1, 1), p);
  EXPECT_EQ(new_volume(0, 0, 0), held);
}

}  // namespace
