// The logo: where the emblem lands, what it covers, its arcs and circles,
// and its antialiased replay.
#include "base/vectors.h"
#include "display/display.h"
#include "display/logo.h"
#include "display/video.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
class Logo : public ::testing::Test {
 protected:
  void SetUp() override {
    init_vec2();
    init_trans2d();
    video_emulate_palette_display(false);
    init_display();
    display_set_no_buffer(0);
    reset_logo();
    set_logo_line_hook(nullptr);
  }
  void TearDown() override { set_logo_line_hook(nullptr); }

  // A picture of a colour ramp, so that the logo's black and white show.
  void draw_picture(int width, int height) {
    display_open("t", width, height, 300, 300);
    display_set_color(0.3f, 0.6f, 0.9f);
    display_clear();
    for (int y = 0; y < height; y++) {
      display_set_color(float(y) / float(height), 0.25f, 0.5f);
      display_span(0, width - 1, y);
    }
  }

  static std::vector<uint32_t> pixels(int width, int height) {
    std::vector<uint32_t> p;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        int r, g, b;
        display_pixel_rgb(x, y, &r, &g, &b);
        p.push_back(uint32_t(r | g << 8 | b << 16));
      }
    return p;
  }

  // The emblem's box in pixels: picture coordinates -0.95..-0.75 mapped
  // about the centre, truncated toward zero.
  struct box {
    int x0, y0, x1, y1;
  };
  static box expected_box(int width, int height) {
    int cx = width / 2, cy = height / 2;
    return box{cx + int(width * -0.95 / 2), cy - int(height * -0.75 / 2),
               cx + int(width * -0.75 / 2), cy - int(height * -0.95 / 2)};
  }

  // Draws the logo over the picture and checks that every pixel it
  // changed lies in the box (one pixel of slack for rounding), and that
  // the box is filled: its inner corners are black.
  void check_logo_box(int width, int height) {
    draw_picture(width, height);
    std::vector<uint32_t> before = pixels(width, height);
    draw_logo();
    std::vector<uint32_t> after = pixels(width, height);
    box b = expected_box(width, height);
    int changed = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        std::size_t at = std::size_t(y * width + x);
        if (before[at] == after[at]) continue;
        changed++;
        EXPECT_TRUE(x >= b.x0 - 1 && x <= b.x1 + 1 && y >= b.y0 - 1 && y <= b.y1 + 1)
            << width << " x " << height << ": " << x << ", " << y;
      }
    EXPECT_GT(changed, (b.x1 - b.x0) * (b.y1 - b.y0) / 2);
    std::size_t inner = std::size_t((b.y0 + 2) * width + b.x0 + 2);
    EXPECT_EQ(after[inner], 0u) << width << " x " << height;
    // The white outline runs along the box's bottom edge.
    std::size_t bottom = std::size_t(b.y1 * width + (b.x0 + b.x1) / 2);
    EXPECT_EQ(after[bottom], 0xffffffu) << width << " x " << height;
  }
};

TEST_F(Logo, EmblemLiesInTheLowerLeftBox) {
  check_logo_box(200, 200);
  EXPECT_EQ(expected_box(200, 200).x0, 5);
  EXPECT_EQ(expected_box(200, 200).y1, 195);
}

TEST_F(Logo, BoxFollowsThePictureSize) {
  check_logo_box(400, 100);
  box b = expected_box(400, 100);
  EXPECT_EQ(b.x0, 10);
  EXPECT_EQ(b.x1, 50);
  EXPECT_EQ(b.y0, 87);
  EXPECT_EQ(b.y1, 97);
}

TEST_F(Logo, ListStartsWithTheFilledBoxAndFitsItsTable) {
  draw_picture(200, 200);
  draw_logo();
  ASSERT_GT(logo_item_count(), 2);
  EXPECT_LE(logo_item_count(), max_logo_items);
  EXPECT_EQ(logo_item_at(0).kind, int(logo_item_kind::color));
  const logo_item &fill = logo_item_at(1);
  EXPECT_EQ(fill.kind, int(logo_item_kind::box));
  EXPECT_EQ(fill.values[0], 5);
  EXPECT_EQ(fill.values[2], 25);
  EXPECT_LT(fill.values[1], fill.values[3]);
}

TEST_F(Logo, ArcsAndCirclesRunThroughTheirPoints) {
  draw_picture(200, 200);  // picture coordinates map to 100 + 100 x, 100 - 100 y
  reset_logo();
  logo_add_arc(identity_trans2d, 4, vec2{-1, 0}, vec2{0, 1}, vec2{1, 0});
  ASSERT_EQ(logo_item_count(), 5);
  EXPECT_EQ(logo_item_at(0).kind, int(logo_item_kind::move_to));
  EXPECT_EQ(logo_item_at(0).values[0], 0);
  EXPECT_EQ(logo_item_at(0).values[1], 100);
  // The sweep goes over the top, through (0, 1), to (1, 0).
  EXPECT_EQ(logo_item_at(2).values[0], 100);
  EXPECT_EQ(logo_item_at(2).values[1], 0);
  EXPECT_NEAR(logo_item_at(4).values[0], 200, 1);
  EXPECT_NEAR(logo_item_at(4).values[1], 100, 1);
  // Through (0, -1) instead: the sweep goes under.
  reset_logo();
  logo_add_arc(identity_trans2d, 2, vec2{-1, 0}, vec2{0, -1}, vec2{1, 0});
  EXPECT_EQ(logo_item_at(1).values[0], 100);
  EXPECT_EQ(logo_item_at(1).values[1], 200);
  // A circle of four steps is a diamond.
  reset_logo();
  logo_add_circle(identity_trans2d, 4);
  ASSERT_EQ(logo_item_count(), 5);
  const int expected[5][2] = {{200, 100}, {100, 0}, {0, 100}, {100, 200}, {200, 100}};
  for (int i = 0; i < 5; i++) {
    EXPECT_NEAR(logo_item_at(i).values[0], expected[i][0], 1) << i;
    EXPECT_NEAR(logo_item_at(i).values[1], expected[i][1], 1) << i;
  }
}

// The antialiased replay sends every line to the hook and draws the box
// itself; without a hook it draws plain lines.
std::vector<std::vector<int>> hooked_lines;
void record_line(int x0, int y0, int x1, int y1) { hooked_lines.push_back({x0, y0, x1, y1}); }

TEST_F(Logo, AntialiasedReplayDrawsLinesThroughTheHook) {
  draw_picture(200, 200);
  draw_logo();
  std::vector<uint32_t> plain = pixels(200, 200);

  draw_picture(200, 200);
  logo_antialiasing = true;
  draw_logo();  // no hook yet: the plain replay
  EXPECT_EQ(pixels(200, 200), plain);

  hooked_lines.clear();
  set_logo_line_hook(record_line);
  draw_picture(200, 200);
  draw_logo();
  int lines = 0;
  for (int i = 0; i < logo_item_count(); i++) {
    int kind = logo_item_at(i).kind;
    if (kind == int(logo_item_kind::line) || kind == int(logo_item_kind::draw_to)) lines++;
  }
  EXPECT_EQ(int(hooked_lines.size()), lines);
  // Only the filled box is in the buffer: no white outline pixels.
  std::vector<uint32_t> boxed = pixels(200, 200);
  int white = 0;
  for (uint32_t p : boxed) white += p == 0xffffffu;
  EXPECT_EQ(white, 0);
  EXPECT_EQ(boxed[std::size_t(190 * 200 + 10)], 0u);
}
}  // namespace
