// Polygons that fill no pixel row: building and filling them draws
// nothing, and standing for them leaves what building them leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "display/display.h"
#include "test_support.h"
#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"

namespace {

// The defaulted comparison checks the four limits together, so one EXPECT_EQ covers a whole box.
struct dirty_box {
  int min_x, min_y, max_x, max_y;
  bool operator==(const dirty_box &) const = default;
};

class RowlessPolygons : public ::testing::Test {
 protected:
  // Modules are initialised here but no window is opened; the tests call open() themselves, so
  // that several drawings in one test can start from the same cleared state.
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_z_pipeline();
    init_z_buffers();
    init_display();
    display_set_no_buffer(0);
  }
  // A fresh 40 x 30 window, z buffer and parity buffer, all cleared.
  static void open() {
    display_open("z", 40, 30, 300, 300);
    display_set_color(0, 0, 0);
    display_clear();
    open_z_buffer(40, 30);
    clear_z_buffer();
    open_parity_buffer(40, 30);
    clear_parity_buffer();
  }
  static dirty_box dirty_of(z_buffer *b) {
    return dirty_box{b->dirty_min_x, b->dirty_min_y, b->dirty_max_x, b->dirty_max_y};
  }
  // A cell still at infinity has had no depth written. The loops include row 30 and column 40, one
  // past the display's last row and column, so a stray write on that border is counted too.
  static int covered_cells() {
    int n = 0;
    for (int y = 0; y <= 30; y++)
      for (int x = 0; x <= 40; x++) n += *z_cell(current_z_buffer(), x, y) != infinity;
    return n;
  }
  static int lit_pixels() {
    int n = 0;
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++) {
        int r, g, b;
        display_pixel_rgb(x, y, &r, &g, &b);
        // A pixel counts as lit when one or more of its channels is above zero, which relies on
        // open() having cleared to black.
        n += r + g + b > 0;
      }
    return n;
  }
};

struct rowless_case {
  const char *name;
  std::vector<vec3> points;
  bool misses;  // whether the box misses every row
};

TEST_F(RowlessPolygons, StandingForAPolygonThatFillsNoRowLeavesWhatBuildingItLeaves) {
  const rowless_case cases[] = {
      {"within one row", {{3.2f, 7.1f, 1}, {9.7f, 7.4f, 1}, {6.5f, 7.9f, 2}, {4.1f, 7.6f, 1}}, true},
      {"a sliver on a row's start", {{2, 5, 1}, {8, 5, 1}, {8, 5.99f, 1}}, true},
      {"above the buffer", {{5, -3.5f, 1}, {20, -1.2f, 1}, {12, -0.5f, 1}}, true},
      {"below the buffer", {{5, 31.2f, 1}, {20, 34, 1}, {12, 40, 1}}, true},
      {"left of the window, across rows", {{-9, 4, 1}, {-2, 4, 1}, {-5, 12, 1}}, false},
      {"across two rows", {{3, 7.5f, 1}, {9, 7.5f, 1}, {6, 8.5f, 1}}, false},
  };
  for (const rowless_case &c : cases) {
    // The box starts from the first point, so a case must have at least one.
    float min_x = c.points[0].x, max_x = min_x, min_y = c.points[0].y, max_y = min_y;
    for (vec3 p : c.points) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    open();
    // The test takes y limits alone. The polygon left of the window spans y 4 to 12 and so does
    // not miss the rows, although none of it is visible; y 7.1 to 7.9 stays inside one row and
    // does.
    EXPECT_EQ(z_box_misses_rows(min_y, max_y), c.misses) << c.name;
    set_z_color(1, 0.5f, 0.25f);
    begin_z_polygon();
    for (vec3 p : c.points) add_z_vertex(p.x, p.y, p.z);
    build_z_edges();
    z_render_polygons();
    // Both boxes are copied now because the later open() clears the buffers they are read from.
    dirty_box built = dirty_of(current_z_buffer());
    dirty_box built_parity = dirty_of(current_parity_buffer());
    if (!c.misses) continue;
    EXPECT_EQ(covered_cells(), 0) << c.name;
    EXPECT_EQ(lit_pixels(), 0) << c.name;

    open();
    // The box and colour match the polygon built above. No depth is passed, since no cell is to be
    // written.
    z_stand_for_missed_polygons(min_x, min_y, max_x, max_y, one_color, vec3{1, 0.5f, 0.25f});
    EXPECT_EQ(dirty_of(current_z_buffer()), built) << c.name;
    EXPECT_EQ(dirty_of(current_parity_buffer()), built_parity) << c.name;
  }
}

TEST_F(RowlessPolygons, AFaceAfterAStoodForOneFillsAsIfTheFirstHadBeenBuilt) {
  // The same two polygons, the first built or stood for: the second one's
  // pixels and the display colour it leaves do not tell the two apart.
  std::vector<int> reds[2];
  // Pass 0 builds the first polygon and pass 1 stands for it, each filling its own list of reds.
  for (int stand_for = 0; stand_for < 2; stand_for++) {
    open();
    set_z_mode(flat_z_mode);
    set_z_color(0.2f, 0.4f, 0.6f);
    if (stand_for) {
      // These limits are the exact bounds of the triangle in the other branch: x 3 to 9 and y 7.2
      // to 7.8.
      z_stand_for_missed_polygons(3, 7.2f, 9, 7.8f, one_color, vec3{0.2f, 0.4f, 0.6f});
    } else {
      begin_z_polygon();
      for (vec3 p : {vec3{3, 7.2f, 1}, vec3{9, 7.3f, 1}, vec3{6, 7.8f, 1}}) add_z_vertex(p.x, p.y, p.z);
      build_z_edges();
      z_render_polygons();
    }
    // White differs from the first polygon's colour, so a colour wrongly carried over from it
    // would show in the recorded reds.
    set_z_color(1, 1, 1);
    begin_z_polygon();
    for (vec3 p : {vec3{2.5f, 2.5f, 3}, vec3{30.5f, 2.5f, 3}, vec3{30.5f, 20.5f, 3}, vec3{2.5f, 20.5f, 3}})
      add_z_vertex(p.x, p.y, p.z);
    build_z_edges();
    z_render_polygons();
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++) {
        int r, g, b;
        display_pixel_rgb(x, y, &r, &g, &b);
        reds[stand_for].push_back(r);
      }
  }
  // The rectangle is 28 wide and 18 high, about 504 pixels, so 400 leaves room for edge rules.
  // Without this check two empty pictures would also compare equal.
  EXPECT_GT(std::count(reds[0].begin(), reds[0].end(), 255), 400);
  EXPECT_EQ(reds[0], reds[1]);
}

}  // namespace
