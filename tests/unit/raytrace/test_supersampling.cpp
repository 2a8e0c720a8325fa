// The supersampling mask over a drawn picture and the sub-sample
// positions.
#include "raytrace/supersampling.h"
#include "line_picture_support.h"

#include <gtest/gtest.h>

namespace {
class Supersampling : public ::testing::Test {
 protected:
  // The 12 x 8 picture is large enough for a pixel with all 8 neighbours inside it. The mode is
  // set to on after init_supersampling, and TearDown calls that again so the next test does not
  // inherit this one's setup.
  void SetUp() override {
    open_line_picture(perspective, 60, 12, 8);
    init_supersampling();
    set_supersampling(ss_on);
  }
  void TearDown() override { init_supersampling(); }
};

// Counts marks through x = picture_width and y = picture_height inclusive, one column and one row
// past the last pixel, so a mark spilling over the far edges would change the count.
int marked_count() {
  int n = 0;
  for (int y = 0; y <= picture_height; y++)
    for (int x = 0; x <= picture_width; x++) n += supersampling_mask_at(x, y);
  return n;
}

TEST_F(Supersampling, AUniformPictureMarksNothing) {
  display_set_color(0.4f, 0.2f, 0.9f);
  display_clear();
  make_supersampling_mask();
  EXPECT_EQ(marked_count(), 0);
}

// Each row offsets one pixel from a ground of 100. A difference of 14 in all three channels at
// once marks nothing, while 15 in a single channel, brighter or darker, is enough.
TEST_F(Supersampling, DifferencesAboveFourteenMark) {
  struct row {
    int dr, dg, db;
    bool marked;
  } rows[] = {{14, 14, 14, false}, {15, 0, 0, true}, {0, 0, 15, true}, {-15, 0, 0, true}, {-14, 0, 0, false}};
  for (const row &r : rows) {
    display_set_color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f);
    display_clear();
    display_set_color(float(100 + r.dr) / 255.0f, float(100 + r.dg) / 255.0f, float(100 + r.db) / 255.0f);
    display_plot(5, 4);
    make_supersampling_mask();
    // The pixel and its 8 neighbours, or nothing.
    EXPECT_EQ(marked_count(), r.marked ? 9 : 0) << r.dr << " " << r.dg << " " << r.db;
    EXPECT_EQ(supersampling_mask_at(4, 3), r.marked);
    // Two columns from the plotted pixel, so just outside the marked columns 4 to 6.
    EXPECT_FALSE(supersampling_mask_at(7, 4));
  }
}

TEST_F(Supersampling, TheCornerPixelHasThreeNeighbours) {
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 1, 1);
  display_plot(0, 0);
  make_supersampling_mask();
  EXPECT_EQ(marked_count(), 4);
  EXPECT_TRUE(supersampling_mask_at(0, 0));
  EXPECT_TRUE(supersampling_mask_at(1, 1));
}

TEST_F(Supersampling, ColoursDiffer) {
  // b is 14 above a in every channel, 42 in sum, and still counts as equal: channels are compared
  // singly, not added up.
  int a[3] = {10, 20, 30}, b[3] = {24, 34, 44}, c[3] = {10, 20, 45};
  EXPECT_FALSE(colours_differ(a, b));
  EXPECT_TRUE(colours_differ(a, c));
}

TEST_F(Supersampling, OffModeHasNoMask) {
  set_supersampling(ss_off);
  EXPECT_EQ(get_supersampling_mode(), ss_off);
  make_supersampling_mask();
  EXPECT_FALSE(supersampling_mask_at(0, 0));
}

TEST(SubsamplePositions, FirstFourFallInQuarterCellsOfTheOriginCorner) {
  // At pixel (0, 0) the jitter is zero, which leaves the bare cell offsets.
  vec2f p1 = subsample_position(1, 0, 0), p4 = subsample_position(4, 0, 0);
  EXPECT_FLOAT_EQ(p1.x, 0.25f);
  EXPECT_FLOAT_EQ(p1.y, 0.25f);
  EXPECT_FLOAT_EQ(p4.x, 0);
  EXPECT_FLOAT_EQ(p4.y, 0);
  for (int y = 0; y < 50; y += 7) {
    for (int x = 0; x < 50; x += 3) {
      vec2f q[5];
      for (int n = 1; n <= 4; n++) q[n] = subsample_position(n, x, y);
      EXPECT_GE(q[1].x - float(x), 0.25f);
      EXPECT_LT(q[1].x - float(x), 0.5f);
      EXPECT_GE(q[1].y - float(y), 0.25f);
      EXPECT_LT(q[2].y - float(y), 0.25f);
      EXPECT_LT(q[3].x - float(x), 0.25f);
      EXPECT_GE(q[3].y - float(y), 0.25f);
      EXPECT_LT(q[4].x - float(x), 0.25f);
      EXPECT_LT(q[4].y - float(y), 0.25f);
    }
  }
}

TEST(SubsamplePositions, OneRowSharesItsVerticalJitter) {
  for (int n = 1; n <= 16; n++) {
    // The offset at x = 3 is the reference; the other columns must repeat it for the same n.
    float offset = subsample_position(n, 3, 11).y - 11;
    for (int x = 0; x < 100; x += 9) EXPECT_FLOAT_EQ(subsample_position(n, x, 11).y - 11, offset) << n;
  }
}

// The sums are 64-bit: the largest pictures still place every sample
// inside its pixel.
TEST(SubsamplePositions, LargePicturesStayInsideThePixel) {
  const int coords[] = {0, 1, 9999, 16384, 30000, 2000000};
  for (int n = 1; n <= 16; n++)
    for (int x : coords)
      for (int y : coords) {
        vec2f p = subsample_position(n, x, y);
        // At 2000000 neighbouring floats are 0.125 apart, so a position may round past the pixel's
        // edge; the bounds allow a quarter pixel for that.
        double dx = double(p.x) - x, dy = double(p.y) - y;
        EXPECT_GE(dx, -0.25) << n << " " << x << " " << y;
        EXPECT_LT(dx, 1.25) << n << " " << x << " " << y;
        EXPECT_GE(dy, -0.25);
        EXPECT_LT(dy, 1.25);
      }
  // The exact jitter of a known sum: y P + x Q beyond 2^31.
  vec2f p = subsample_position(13, 16384, 16384);
  // The sum is 7955152896, whose remainder by 70783 is 63875, so jx is about 0.884. Cut to 32 bits
  // the sum would be negative and give another jitter.
  long long sum = 16384LL * 274583 + 16384LL * 210961;
  float jx = float(sum % 70783) / 70783.0f * 0.98f;
  EXPECT_FLOAT_EQ(p.x, 16384.0f + jx);
}
}  // namespace
