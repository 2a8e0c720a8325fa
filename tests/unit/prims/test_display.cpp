// Display windows and picture windows on the headless back end.
#include "base/console.h"
#include "lang/run/platform_ops.h"
#include "display/display.h"
#include "display/picture_geometry.h"
#include "display/video.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {
// A fresh display state with the colour buffer on.
class Display : public ::testing::Test {
 protected:
  // The kind of display is chosen before init_display, the same order PaletteDisplay keeps, so
  // that a window opened later finds both settled.
  void SetUp() override {
    video_emulate_palette_display(false);
    init_display();
    display_set_no_buffer(0);
  }
  // PaletteDisplay has its own SetUp but inherits this, so the emulation it switches on does not
  // last into the next test.
  void TearDown() override { video_emulate_palette_display(false); }

  // Opens a window and clears it to the colour.
  int open_cleared(int width, int height, float r, float g, float b) {
    // The clear colour stays the drawing colour afterwards, so a test has to set another one
    // before its pixels can be told from the background.
    int id = display_open("t", width, height, 300, 300);
    display_set_color(r, g, b);
    display_clear();
    return id;
  }

  // Reads the current window's buffer, not its surface on the screen; the PaletteDisplay tests use
  // index_at for the surface. A mismatch names the pixel and lets the test go on.
  static void expect_rgb(int x, int y, int r, int g, int b) {
    int pr, pg, pb;
    display_pixel_rgb(x, y, &pr, &pg, &pb);
    EXPECT_EQ(pr, r) << "at " << x << ", " << y;
    EXPECT_EQ(pg, g) << "at " << x << ", " << y;
    EXPECT_EQ(pb, b) << "at " << x << ", " << y;
  }

  // The pixels of the main buffer that are not the clear colour.
  static std::set<std::pair<int, int>> drawn_pixels(int width, int height) {
    // Both loops run up to and including width and height, because the buffer has a spare row and
    // a spare column: a 30 x 20 window is read at x = 0..30 and y = 0..20. Something drawn in the
    // clear colour itself is not found.
    std::set<std::pair<int, int>> drawn;
    display_window *w = find_display_window(display_current_id());
    for (int y = 0; y <= height; y++)
      for (int x = 0; x <= width; x++) {
        int r, g, b;
        display_pixel_rgb(x, y, &r, &g, &b);
        // Red is the low byte of a packed colour. The mask drops the top byte, which a packed
        // clear colour can have set, as 0x01FFFFFF in the overlay test; without it no pixel would
        // match the background there.
        if (uint32_t(r | g << 8 | b << 16) != (w->main.packed_clear & 0xffffff))
          drawn.insert({x, y});
      }
    return drawn;
  }
};

TEST_F(Display, ColoursAreClampedAndPackedTruncated) {
  open_cleared(16, 16, 0, 0, 0);
  // 1.5 is clamped to 1 and -0.2 to 0. The blue 0.5 gives 127.5, cut to 127 = 0x7F in the third
  // byte, so the packed colour is 0x007F00FF.
  display_set_color(1.5f, -0.2f, 0.5f);
  float r, g, b;
  display_get_color(&r, &g, &b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(find_display_window(display_current_id())->packed, 0x007F00FFu);

  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct pack_case {
    float c;
    uint32_t byte;
  };
  // 0.999 x 255 is 254.7 and has to give 254, where rounding would give 255. The infinities clamp
  // like other large values, and NaN, which compares false with both limits, has to end up as 0.
  const pack_case cases[] = {{1.0f, 255}, {0.999f, 254}, {0.0f, 0},  {-3.0f, 0},
                             {7.0f, 255}, {nan, 0},      {inf, 255}, {-inf, 0}};
  for (const pack_case &c : cases) {
    // The same value is tried in the lowest and the highest colour byte, so a channel that spilled
    // into its neighbour would show.
    EXPECT_EQ(pack_display_color(c.c, 0, 0), c.byte) << c.c;
    EXPECT_EQ(pack_display_color(0, 0, c.c), c.byte << 16) << c.c;
  }
  // A NaN colour is stored and drawn as 0.
  display_set_color(nan, 0.5f, nan);
  display_get_color(&r, &g, &b);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(b, 0.0f);
  display_plot(3, 3);
  expect_rgb(3, 3, 0, 127, 0);
}

TEST_F(Display, EveryByteUnpacksAndPacksBackToItself) {
  // Packing truncates, so an unpacked float that came out a little below i / 255 would pack to i -
  // 1. Going through all 256 bytes shows that none loses a step.
  for (uint32_t i = 0; i < 256; i++) {
    float r, g, b;
    unpack_display_color(i | i << 8 | i << 16, &r, &g, &b);
    EXPECT_EQ(pack_display_color(r, g, b), i | i << 8 | i << 16) << i;
  }
}

TEST_F(Display, ClearsAreLazyAndReadBackTheClearColour) {
  open_cleared(40, 30, 0, 0, 0);
  display_set_color(1, 0, 0);
  // The line and the point lie apart, and after the blue clear neither may show through, although
  // a lazy clear may leave their old values in memory.
  display_line(5, 0, 5, 30);  // one vertical line
  display_plot(12, 7);
  expect_rgb(5, 10, 255, 0, 0);
  display_set_color(0, 0, 1);
  display_clear();
  EXPECT_TRUE(drawn_pixels(40, 30).empty());
  expect_rgb(12, 7, 0, 0, 255);
  // A later clear in another colour: the earlier picture's pixels read as
  // that clear's colour too.
  display_set_color(0, 1, 0);
  display_clear();
  expect_rgb(5, 10, 0, 255, 0);
  float r, g, b;
  display_pixel_color(5, 10, &r, &g, &b);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(g, 1.0f);
  display_window *w = find_display_window(display_current_id());
  // An empty changed area is kept as a minimum above its maximum, so the next pixel drawn sets
  // both bounds.
  EXPECT_GT(w->main.changed_min_x, w->main.changed_max_x);  // empty after a clear
}

TEST_F(Display, LinesDrawBothEndsInTheBuffer) {
  struct line_case {
    int x0, y0, x1, y1;
  };
  // The first two cases are one line in both directions, the third is steeper than 45 degrees, the
  // fourth is a single point and the last two are exact diagonals.
  const line_case cases[] = {{2, 3, 12, 7}, {12, 7, 2, 3}, {4, 1, 6, 14}, {9, 9, 9, 9},
                             {0, 10, 10, 0}, {1, 1, 11, 11}};
  for (const line_case &c : cases) {
    init_display();
    display_set_no_buffer(0);
    open_cleared(20, 20, 0, 0, 0);
    display_set_color(1, 1, 1);
    display_move_to(c.x0, c.y0);
    display_line_to(c.x1, c.y1);
    std::set<std::pair<int, int>> drawn = drawn_pixels(20, 20);
    // From (2, 3) to (12, 7) is 10 across and 4 down, so 10 steps and 11 pixels; the point (9, 9)
    // takes 0 steps and 1 pixel.
    int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(int(drawn.size()), steps + 1) << c.x0 << "," << c.y0;
    EXPECT_TRUE(drawn.count({c.x0, c.y0}));
    EXPECT_TRUE(drawn.count({c.x1, c.y1}));
    // One pixel per step of the major axis.
    std::set<int> majors;
    bool x_major = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
    // With as many different major coordinates as pixels, the line has neither a gap nor two
    // pixels at one step. An exact diagonal counts as x-major, though either axis would do.
    for (auto [x, y] : drawn) majors.insert(x_major ? x : y);
    EXPECT_EQ(int(majors.size()), steps + 1);
  }
}

TEST_F(Display, SpansAndRectanglesStopAtThePictureEdges) {
  open_cleared(30, 20, 0, 0, 0);
  display_set_color(1, 1, 1);
  // Row 20 is one past the picture's last row but still in the buffer. Clipped to x = 0..30, the
  // span leaves 31 pixels, the base of the counts below.
  display_span(-50, 100, 20);  // the spare row
  for (int x = 0; x <= 30; x++) expect_rgb(x, 20, 255, 255, 255);
  EXPECT_EQ(drawn_pixels(30, 20).size(), 31u);
  display_span(-50, 100, 21);  // below the buffer
  display_span(-50, 100, -1);
  display_span(8, 3, 5);       // x1 < x0 draws nothing
  EXPECT_EQ(drawn_pixels(30, 20).size(), 31u);
  // Clipped to x = 25..30 and y = 0..2, this adds 6 x 3 = 18 pixels, none of them on the row of
  // the span.
  display_rect(25, -10, 60, 2);  // beyond the right and top edges
  for (int y = 0; y <= 2; y++)
    for (int x = 25; x <= 30; x++) expect_rgb(x, y, 255, 255, 255);
  EXPECT_EQ(drawn_pixels(30, 20).size(), 31u + 18u);
  // The corners are sorted first: x = 1..3 and y = 4..5 make the 6 pixels added to the last count.
  // A span with its ends swapped, as above, draws nothing instead.
  display_rect(3, 5, 1, 4);  // corners in either order
  expect_rgb(2, 4, 255, 255, 255);
  // Writes entirely outside are ignored; reads there give black.
  display_plot(-9, -9);
  display_plot(31, 0);
  display_line(-40, -40, -10, -20);
  display_rect(-9, -9, -1, -1);
  EXPECT_EQ(drawn_pixels(30, 20).size(), 31u + 18u + 6u);
  display_window *w = find_display_window(display_current_id());
  // The changed area has to be clipped along with the pixels, though the calls above started as
  // far out as -50.
  EXPECT_GE(w->main.changed_min_x, 0);
  EXPECT_GE(w->main.changed_min_y, 0);
  expect_rgb(-9, 3, 0, 0, 0);
  expect_rgb(31, 0, 0, 0, 0);
  expect_rgb(0, 21, 0, 0, 0);
  // A clear after all that reads back entirely as the clear colour.
  display_set_color(0.2f, 0.4f, 0.6f);
  display_clear();
  EXPECT_TRUE(drawn_pixels(30, 20).empty());
}

TEST_F(Display, ReadBackIsBlackWithoutABuffer) {
  display_set_no_buffer(1);
  open_cleared(10, 10, 1, 1, 1);
  display_plot(2, 2);
  // The window was cleared to white, so black here shows that the read found no buffer, and not a
  // background or the plotted point.
  expect_rgb(2, 2, 0, 0, 0);
  expect_rgb(5, 5, 0, 0, 0);
  EXPECT_EQ(find_display_window(display_current_id())->main.pixels, nullptr);
}

TEST_F(Display, FrameIsAWhiteBorderAndKeepsTheColour) {
  open_cleared(10, 8, 0, 0, 0);
  display_set_color(0, 1, 0);
  display_frame();
  expect_rgb(0, 0, 255, 255, 255);
  expect_rgb(9, 7, 255, 255, 255);
  expect_rgb(0, 7, 255, 255, 255);
  expect_rgb(5, 5, 0, 0, 0);
  // The top and bottom rows have 10 pixels each and already hold the corners, which leaves 8 - 2 =
  // 6 for each side: 32 in all.
  EXPECT_EQ(drawn_pixels(10, 8).size(), 2u * 10 + 2u * 6);
  float r, g, b;
  display_get_color(&r, &g, &b);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST_F(Display, SelectSetsGeometryAndFlags) {
  int a = display_open("a", 101, 50, 200, 200);
  // The flag is set after the first window is open, so it applies to the second alone. That one
  // gets no picture window, which shows as id 0.
  display_set_no_screen(1);
  int b = display_open("b", 20, 30, 200, 200);
  EXPECT_EQ(find_display_window(b)->picture_window_id, 0);
  EXPECT_EQ(picture_width, 20);
  EXPECT_EQ(picture_center_y, 15);
  // Selecting brings back the size, the centre (101 / 2 = 50, cut to an integer) and the window's
  // own no-screen flag, still 0 from when it was opened.
  display_select(a);
  EXPECT_EQ(picture_width, 101);
  EXPECT_EQ(picture_height, 50);
  EXPECT_EQ(picture_center_x, 50);
  EXPECT_EQ(display_get_no_screen(), 0);
  EXPECT_EQ(desktop_width, 1024);  // headless screen
  EXPECT_EQ(desktop_height, 768);
  EXPECT_EQ(picture_current_id(), find_display_window(a)->picture_window_id);
}

TEST_F(Display, SixtyFourWindowsAndNoMore) {
  // An id out of sequence returns early, before "64 open" is printed, so the comparison of the
  // output catches that as well as a missing stop.
  stop_result r = run_to_stop([] {
    init_display();
    for (int i = 1; i <= 64; i++)
      if (display_open("w", 4, 4, 10, 10) != i) return;
    console_printf("64 open\n");
    display_open("w", 4, 4, 10, 10);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "64 open\nError - opened too many windows\n");
}

TEST_F(Display, ClosedIdsAreReusedAndBadIdsStop) {
  int a = display_open("a", 8, 8, 10, 10);
  int b = display_open("b", 8, 8, 10, 10);
  // Closing the first window leaves the second current, and the next window opened takes the freed
  // id, not a third one.
  display_close(a);
  EXPECT_EQ(display_current_id(), b);
  EXPECT_EQ(display_open("c", 9, 9, 10, 10), a);
  EXPECT_EQ(picture_width, 9);
  // Ids 1 and 2 are open at this point: 3 is in range but not open, and the others lie outside 1
  // to 64.
  for (int bad : {0, 3, -1, 65}) {
    stop_result r = run_to_stop([bad] { display_select(bad); });
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.output, "Error - invalid window id\n");
  }
  // The picture windows have ids of their own; a bad one stops with status 3 and prints the id,
  // unlike a display window's.
  stop_result r = run_to_stop([] { select_picture_window(9); });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "Error - invalid window id: 9\n");
}

TEST_F(Display, PictureSizesOutsideTheLimitsStop) {
  struct size_case {
    int width, height;
    bool opens;
  };
  // Each side may be 1 to 16384. In the last case the product of the sides is 2 to the 60th, too
  // large for an int, so the sides have to be checked before a size is computed from them.
  const size_case cases[] = {{1, 1, true},      {16384, 1, true}, {1, 16384, true},
                             {0, 10, false},    {10, 0, false},   {-5, 10, false},
                             {16385, 1, false}, {1, 16385, false}, {1 << 30, 1 << 30, false}};
  for (const size_case &c : cases) {
    stop_result r = run_to_stop([c] {
      init_display();
      display_open("big", c.width, c.height, 0, 0);
      display_set_color(1, 1, 1);
      display_clear();
      // The corner of the spare row and column, the last pixel the buffer has to hold for this
      // size.
      display_plot(c.width, c.height);
    });
    if (c.opens) {
      EXPECT_TRUE(r.returned) << c.width << " x " << c.height << ": " << r.output;
    } else {
      EXPECT_EQ(r.status, 255) << c.width << " x " << c.height;
      // rfind with position 0 finds the text at the very start or not at all.
      EXPECT_EQ(r.output.rfind("Error - ", 0), 0u) << r.output;
    }
  }
}

TEST_F(Display, HoldBeforeAnyWindowReachesTheWindowsOpenedLater) {
  // No window is open yet, so the flag has to be kept as a default and copied into the window on
  // opening. The later call reaches the open window at once.
  display_set_hold(1);
  EXPECT_EQ(display_get_hold(), 1);
  int id = display_open("h", 8, 8, 10, 10);
  EXPECT_EQ(find_display_window(id)->hold, 1);
  EXPECT_EQ(picture_held(), 1);
  display_set_hold(0);
  EXPECT_EQ(picture_held(), 0);
  EXPECT_EQ(display_get_hold(), 0);
  stop_result r = run_to_stop([] { display_set_hold(2); });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled"), std::string::npos);
}

// Stereo: the left eye draws a red square, the right eye a blue one, on
// a white background; eyes (1, 1, 0) and (0, 1, 1).
void draw_stereo_eyes() {
  // The overlay is emptied first, then each eye is drawn in the main buffer and blended before the
  // next clear wipes it. The sum reaches the main buffer with display_show_overlay.
  display_clear_overlay();
  display_set_color(1, 1, 1);
  display_clear();
  display_set_color(1, 0, 0);
  display_rect(2, 2, 5, 5);
  display_blend_overlay(1, 1, 0);
  display_set_color(1, 1, 1);
  display_clear();
  display_set_color(0, 0, 1);
  display_rect(4, 4, 9, 9);
  display_blend_overlay(0, 1, 1);
  display_show_overlay();
}

TEST_F(Display, OverlayBlendsEyesAndClampsTheClearColour) {
  // The blend has to give the same buffer with and without a window on the screen.
  for (int no_screen : {0, 1}) {
    init_display();
    display_set_no_buffer(0);
    display_set_no_screen(no_screen);
    display_open("s", 16, 16, 100, 100);
    draw_stereo_eyes();
    display_window *w = find_display_window(display_current_id());
    // Background of both eyes: white seen through both eyes is white,
    // every channel clamped (no carry into the next byte).
    EXPECT_EQ(w->main.clear_r, 1.0f);
    // Green is in both eyes' masks, so white adds up to 2 and has to be cut to 1. Over the red
    // square green comes to 1/3 + 1 and is cut to 255 too, while over both squares 2/3 gives 170.
    EXPECT_EQ(w->main.clear_g, 1.0f);
    EXPECT_EQ(w->main.clear_b, 1.0f);
    EXPECT_EQ(w->main.packed_clear, 0x01FFFFFFu);
    expect_rgb(14, 14, 255, 255, 255);
    // Red (luminance 1/3) in the left eye, white in the right: (1/3, 1/3,
    // 0) + (0, 1, 1).
    expect_rgb(2, 2, 85, 255, 255);
    // Both squares: (1/3, 1/3, 0) + (0, 1/3, 1/3).
    expect_rgb(5, 5, 85, 170, 85);
    // Blue only in the right eye: (1, 1, 0) + (0, 1/3, 1/3).
    expect_rgb(8, 8, 255, 255, 85);
  }
}

TEST_F(Display, BayerMatrixIsAPermutation) {
  std::set<int> values;
  for (auto &row : bayer_matrix)
    for (int v : row) values.insert(v);
  // 64 different values with 0 the smallest and 63 the largest can only be 0 to 63 once each. So a
  // comparison with a threshold n picks exactly n of the 64 cells, which the dither counts rely
  // on.
  EXPECT_EQ(values.size(), 64u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 63);
  EXPECT_EQ(bayer_matrix[0][0], 0);
  EXPECT_EQ(bayer_matrix[0][1], 32);
  EXPECT_EQ(bayer_matrix[1][1], 16);
}

TEST_F(Display, DitherPatternsAndTheCube) {
  // A cube index is 10 + 36 r + 6 g + b with levels 0 to 5 in steps of 51. White is 10 + 180 + 30
  // + 5 = 225.
  EXPECT_EQ(cube_index(255, 255, 255), 225);
  EXPECT_EQ(cube_index(0, 0, 0), 10);
  uint8_t pattern[8][8];
  // 127 lies 25 above level 2 (102), and 25 / 51 of 64 cells is 31.4, so 31 cells get grey level
  // 3, index 10 + 3 x 43 = 139, and the other 33 get level 2, index 96.
  make_dither_pattern(127, 127, 127, pattern);
  int high = 0;
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 8; j++) {
      EXPECT_EQ(pattern[i][j], bayer_matrix[i][j] < 31 ? 139 : 96);
      high += pattern[i][j] == 139;
    }
  EXPECT_EQ(high, 31);
  make_dither_pattern(255, 0, 102, pattern);  // on cube levels: no dither
  for (auto &row : pattern)
    for (uint8_t v : row) EXPECT_EQ(v, 10 + 36 * 5 + 2);
}

// The emulated 256-colour display: palette indices in rows of a multiple
// of four bytes.
class PaletteDisplay : public Display {
 protected:
  // Replaces the base SetUp instead of calling it, since that one would switch the emulation off
  // again before init_display.
  void SetUp() override {
    video_emulate_palette_display(true);
    init_display();
    display_set_no_buffer(0);
  }
  // Takes the id of a picture window, not of a display window, and needs x and y inside the
  // window. Rows are pitch bytes apart, which can be more than the width.
  static int index_at(int id, int x, int y) {
    picture_window *w = find_picture_window(id);
    return w->surface[y * w->pitch + x];
  }
};

TEST_F(PaletteDisplay, PaletteHoldsStaticColoursAndTheCube) {
  display_open("p", 10, 10, 100, 100);
  EXPECT_EQ(picture_palette[0][0], 0);
  EXPECT_EQ(picture_palette[255][0], 255);
  EXPECT_EQ(picture_palette[255][2], 255);
  // Index 61, the cube colour with levels 1, 2 and 3: 51, 102 and 153.
  EXPECT_EQ(picture_palette[10 + 36 * 1 + 6 * 2 + 3][0], 51);
  EXPECT_EQ(picture_palette[10 + 36 * 1 + 6 * 2 + 3][1], 102);
  EXPECT_EQ(picture_palette[10 + 36 * 1 + 6 * 2 + 3][2], 153);
  EXPECT_EQ(picture_palette[230][0], 0);  // unused entries are black
}

TEST_F(PaletteDisplay, RowsOfWidth101StartEvery104Bytes) {
  int id = display_open("p", 101, 5, 100, 100);
  picture_window *w = find_picture_window(find_display_window(id)->picture_window_id);
  EXPECT_TRUE(w->indexed);
  EXPECT_EQ(w->pitch, 104);
  set_window_dither(0);
  display_set_color(0, 0, 0);
  display_clear();
  display_set_color(1, 1, 1);
  // A diagonal shows a wrong row distance: with 101 instead of 104 bytes each row would be read 3
  // pixels further off than the one before.
  for (int y = 0; y < 5; y++) display_plot(100 - y, y);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 101; x++) EXPECT_EQ(index_at(w->id, x, y), x == 100 - y ? 225 : 0);
}

TEST_F(PaletteDisplay, GreyDithersIntoTheTwoNearestCubeGreys) {
  int id = display_open("p", 16, 16, 100, 100);
  int pid = find_display_window(id)->picture_window_id;
  display_set_color(0, 0, 0);
  display_clear();
  set_window_dither(1);
  display_set_color(0.5f, 0.5f, 0.5f);
  display_rect(0, 0, 15, 7);
  display_span(0, 15, 9);
  display_plot(3, 12);
  // The pattern is fixed to the window's pixels and not to the shape drawn, so a rectangle, a span
  // and a point in the same grey all fit together.
  auto expected = [](int x, int y) { return bayer_matrix[y & 7][x & 7] < 31 ? 139 : 96; };
  for (int y = 0; y <= 7; y++)
    for (int x = 0; x < 16; x++) EXPECT_EQ(index_at(pid, x, y), expected(x, y));
  for (int x = 0; x < 16; x++) EXPECT_EQ(index_at(pid, x, 9), expected(x, 9));
  EXPECT_EQ(index_at(pid, 3, 12), expected(3, 12));
  // Plain writers give the cube level below.
  set_window_dither(0);
  display_plot(5, 12);
  EXPECT_EQ(index_at(pid, 5, 12), 96);
  // A dithered clear reads the pattern the same way.
  dither_fills_on();
  display_set_color(0.5f, 0.5f, 0.5f);
  display_clear();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) EXPECT_EQ(index_at(pid, x, y), expected(x, y));
  dither_fills_off();
}

TEST_F(PaletteDisplay, LinesAndSolidClearsTakeTheNearestPaletteColour) {
  int id = display_open("p", 20, 10, 100, 100);
  int pid = find_display_window(id)->picture_window_id;
  set_window_dither(0);
  // 0.75 x 255 is 191.25, cut to 191. A solid clear searches the whole palette and finds entry 7,
  // which is no cube colour.
  display_set_color(0.75f, 0.75f, 0.75f);  // 191: the static light grey
  display_clear();
  EXPECT_EQ(index_at(pid, 4, 4), 7);
  display_set_color(1, 0, 0);
  display_line(0, 0, 10, 0);
  EXPECT_EQ(index_at(pid, 0, 0), 190);  // the cube's red comes before the static one
  EXPECT_EQ(index_at(pid, 9, 0), 190);
  EXPECT_EQ(index_at(pid, 10, 0), 7);  // a line leaves out its end point
}

TEST_F(Display, SurfaceLinesLeaveOutTheirEndPoint) {
  int id = open_cleared(12, 12, 0, 0, 0);
  int pid = find_display_window(id)->picture_window_id;
  display_set_color(1, 0.5f, 0);
  // The surface gets x = 1..5 and the buffer x = 1..6.
  display_line(1, 1, 6, 1);
  int r, g, b;
  ASSERT_TRUE(picture_surface_rgb(pid, 1, 1, &r, &g, &b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 127);
  ASSERT_TRUE(picture_surface_rgb(pid, 6, 1, &r, &g, &b));
  EXPECT_EQ(r, 0);
  expect_rgb(6, 1, 255, 127, 0);  // the buffer draws both ends
  EXPECT_FALSE(picture_surface_rgb(pid, 12, 0, &r, &g, &b));
}

TEST_F(Display, ClearsFillOnlyWhatMayDiffer) {
  int id = display_open("c", 20, 10, 100, 100);
  picture_window *w = find_picture_window(find_display_window(id)->picture_window_id);
  auto fill_is = [&](int x0, int y0, int x1, int y1) {
    EXPECT_EQ(w->fill.x0, x0);
    EXPECT_EQ(w->fill.y0, y0);
    EXPECT_EQ(w->fill.x1, x1);
    EXPECT_EQ(w->fill.y1, y1);
  };
  // The sequence matters: each fill depends on what was drawn and cleared before it. The third
  // black clear in a row has nothing left to fill, and after the small rectangle only its area is
  // filled.
  display_set_color(0, 0, 0);
  display_clear();
  fill_is(0, 0, 19, 9);
  display_clear();
  fill_is(0, 0, 19, 9);  // the first clear's area again
  display_clear();
  EXPECT_LT(w->fill.x1, w->fill.x0);  // nothing
  display_set_color(1, 1, 1);
  display_rect(3, 4, 5, 6);
  display_set_color(0, 0, 0);
  display_clear();
  fill_is(3, 4, 5, 6);
  display_set_color(0, 0, 1);  // another colour: the whole window
  display_clear();
  fill_is(0, 0, 19, 9);
}

TEST_F(PaletteDisplay, TwoWindowsKeepTheirOwnPixels) {
  int a = display_open("a", 12, 9, 100, 100);
  set_window_dither(0);
  display_set_color(1, 0, 0);
  display_clear();
  int b = display_open("b", 7, 5, 300, 100);
  display_set_color(0, 0, 1);
  display_clear();
  display_set_color(1, 1, 1);
  // The rows are 7 pixels wide, so a write with the wrong pitch would land on a neighbour checked
  // below.
  display_plot(6, 4);  // the last row and column
  display_plot(0, 0);
  int pa = find_display_window(a)->picture_window_id, pb = find_display_window(b)->picture_window_id;
  EXPECT_EQ(index_at(pb, 6, 4), 225);
  EXPECT_EQ(index_at(pb, 5, 4), 10 + 5);  // the clear's blue is kept around the plot
  EXPECT_EQ(index_at(pb, 6, 3), 10 + 5);
  EXPECT_EQ(index_at(pa, 0, 0), 10 + 36 * 5);
  EXPECT_EQ(index_at(pa, 11, 8), 10 + 36 * 5);
}

TEST_F(Display, HeldWindowsRefreshOnlyAtFlush) {
  display_set_hold(1);
  int id = open_cleared(10, 10, 0, 0, 0);
  picture_window *w = find_picture_window(find_display_window(id)->picture_window_id);
  display_set_color(1, 1, 1);
  display_plot(4, 4);
  display_update();
  EXPECT_LT(w->pending.x1, w->pending.x0);  // nothing to show yet
  display_flush();
  EXPECT_EQ(w->pending.x0, 0);  // the clear and the plot
  EXPECT_EQ(w->pending.x1, 9);
  display_set_hold(0);
  // Emptied by hand, minimum above maximum, since the area left from the flush already covers the
  // point and would hide it.
  w->pending = {32767, 32767, -32768, -32768};
  display_plot(2, 3);
  display_update();
  EXPECT_EQ(w->pending.x0, 2);
  EXPECT_EQ(w->pending.y1, 3);
}

TEST(InputTables, KeysAndCharactersOutsideTheTables) {
  EXPECT_FALSE(platform_key_down(300));
  EXPECT_FALSE(platform_key_down(256));
  EXPECT_FALSE(platform_key_down(-1));
  EXPECT_EQ(platform_key_to_char(300), 0);
  EXPECT_EQ(platform_key_to_char(-200), 0);
  // A plain char can be negative, so it has to be checked before it serves as an index; -1 means
  // no key.
  for (int c = -128; c < 0; c++) EXPECT_EQ(platform_char_to_key(char(c)), -1) << c;
  EXPECT_FALSE(platform_mouse_button(-1));
  EXPECT_FALSE(platform_mouse_button(1000));
}
}  // namespace
