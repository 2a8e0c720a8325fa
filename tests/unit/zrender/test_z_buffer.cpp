#include "display/display.h"
#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"
#include "zrender/z_triangulate.h"
#include "test_support.h"
#include "view_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

class ZBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_z_pipeline();
    init_z_buffers();
    init_display();
    display_set_no_buffer(0);
  }

  // A w x h display window and z buffer (and parity buffer), cleared.
  static void open(int w, int h, bool parity = false) {
    display_open("z", w, h, 300, 300);
    display_set_color(0, 0, 0);
    display_clear();
    open_z_buffer(w, h);
    clear_z_buffer();
    if (parity) {
      open_parity_buffer(w, h);
      clear_parity_buffer();
    }
  }
  static void polygon(std::initializer_list<vec3> points, vec3 color = {1, 1, 1}) {
    begin_z_polygon();
    for (vec3 p : points) add_z_vertex(p.x, p.y, p.z);
    for (z_vertex *v = z_polygon_list->first; v; v = v->next) v->color = color;
  }
  static void fill() {
    build_z_edges();
    z_render_polygons();
  }
  static int red_at(int x, int y) {
    int r, g, b;
    display_pixel_rgb(x, y, &r, &g, &b);
    return r;
  }
  static bool covered(int x, int y) { return *z_cell(current_z_buffer(), x, y) != infinity; }
};

TEST_F(ZBuffer, SquareFillsByTheHalfOpenRule) {
  open(100, 100);
  polygon({{20.5f, 30.5f, 1}, {60.5f, 30.5f, 1}, {60.5f, 70.5f, 1}, {20.5f, 70.5f, 1}});
  fill();
  for (int y = 0; y <= 100; y++)
    for (int x = 0; x <= 100; x++) {
      bool inside = x >= 21 && x <= 60 && y >= 31 && y <= 70;
      ASSERT_EQ(covered(x, y), inside) << x << "," << y;
      if (x < 100 && y < 100) {
        ASSERT_EQ(red_at(x, y) == 255, inside) << x << "," << y;
      }
    }
}

TEST_F(ZBuffer, ExactVertexRowsAndColumns) {
  open(20, 20);
  // A vertex at y = 2.0: rows from 3; a span from 2.0 to 5.0: columns 3..5.
  polygon({{2, 2, 1}, {5, 2, 1}, {5, 6, 1}, {2, 6, 1}});
  fill();
  for (int y = 0; y <= 20; y++)
    for (int x = 0; x <= 20; x++)
      EXPECT_EQ(covered(x, y), x >= 3 && x <= 5 && y >= 3 && y <= 6) << x << "," << y;
  // All vertices within one row band: nothing is filled.
  clear_z_buffer();
  polygon({{1, 10.2f, 1}, {15, 10.2f, 1}, {8, 10.9f, 1}});
  fill();
  for (int y = 0; y <= 20; y++)
    for (int x = 0; x <= 20; x++) EXPECT_FALSE(covered(x, y));
}

TEST_F(ZBuffer, SharedDiagonalLeavesNoGapAndNoOverlap) {
  open(50, 50, true);
  set_parity_mode(set_parity);
  vec3 a{5.3f, 4.7f, 1}, b{40.1f, 9.2f, 1}, c{33.6f, 44.4f, 1}, d{3.9f, 38.8f, 1};
  polygon({a, b, c});
  fill();
  polygon({a, c, d});
  fill();
  // The parity of each pixel counts how often it was filled: once inside
  // the quad, never outside; the quad filled whole marks the same pixels.
  parity_buffer *halves = current_parity_buffer();
  open_parity_buffer(50, 50);
  clear_parity_buffer();
  clear_z_buffer();
  polygon({a, b, c, d});
  fill();
  parity_buffer *whole = current_parity_buffer();
  int ones = 0;
  for (int y = 0; y <= 50; y++)
    for (int x = 0; x <= 50; x++) {
      ASSERT_EQ(*parity_cell(halves, x, y), *parity_cell(whole, x, y)) << x << "," << y;
      ones += *parity_cell(whole, x, y);
    }
  EXPECT_GT(ones, 900);
}

// Page faults tell which pages were touched, except under a sanitizer,
// whose shadow of every byte touched faults in pages of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool faults_tell_touched_pages = false;
#else
constexpr bool faults_tell_touched_pages = true;
#endif

// The minor page faults of this thread so far.
long thread_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// A buffer's cells are a page block: a large one starts on a huge page's
// boundary, and a new parity buffer is already clear, so that clearing it
// before any parity was set touches none of its pages. A new z buffer is
// still cleared whole to infinity by its first clear.
TEST_F(ZBuffer, BuffersArePageBlocksAndANewParityBufferIsClear) {
  const int w = 1920, h = 1440;
  open_z_buffer(w, h);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(current_z_buffer()->depths) % (std::uintptr_t(2) << 20), 0u);
  clear_z_buffer();
  for (int y = 0; y <= h; y += 7)
    for (int x = 0; x <= w; x += 5) ASSERT_EQ(*z_cell(current_z_buffer(), x, y), infinity) << x << "," << y;
  EXPECT_EQ(*z_cell(current_z_buffer(), w, h), infinity);

  const long before = thread_faults();
  open_parity_buffer(w, h);
  clear_parity_buffer();
  const long faulted = thread_faults() - before;
  if (faults_tell_touched_pages) {
    EXPECT_LT(faulted, 16) << "its " << (w + 1) * (h + 1) / 4096 << " pages of 4 KiB";
  }
  parity_buffer *p = current_parity_buffer();
  EXPECT_GT(p->dirty_min_x, p->dirty_max_x);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->parities) % (std::uintptr_t(2) << 20), 0u);
  // Drawn over without a parity mode, as a shaded picture draws, and
  // cleared: its pages are still untouched.
  const long unset = thread_faults();
  polygon({{10.5f, 10.5f, 2}, {1900.5f, 10.5f, 2}, {1900.5f, 1430.5f, 2}, {10.5f, 1430.5f, 2}});
  fill();
  EXPECT_LE(p->dirty_min_x, p->dirty_max_x);
  clear_z_buffer();
  clear_parity_buffer();
  if (faults_tell_touched_pages) {
    EXPECT_LT(thread_faults() - unset, 16);
  }
  EXPECT_GT(p->dirty_min_x, p->dirty_max_x);
  for (int y = 0; y <= h; y++)
    for (int x = 0; x <= w; x++) ASSERT_EQ(*parity_cell(p, x, y), 0) << x << "," << y;
  // Drawn over in set_parity mode and cleared, it is clear again.
  set_parity_mode(set_parity);
  polygon({{100.5f, 100.5f, 1}, {1800.5f, 120.5f, 1}, {900.5f, 1400.5f, 1}});
  fill();
  set_parity_mode(no_parity);
  EXPECT_NE(*parity_cell(p, 900, 500), 0);
  clear_parity_buffer();
  for (int y = 0; y <= h; y++)
    for (int x = 0; x <= w; x++) ASSERT_EQ(*parity_cell(p, x, y), 0) << x << "," << y;
}

TEST_F(ZBuffer, EqualDepthLaterSpanAndLineWinLaterPointDoesNot) {
  open(20, 20);
  polygon({{0, 0, 1}, {20, 0, 1}, {20, 20, 1}, {0, 20, 1}}, {1, 0, 0});
  fill();
  polygon({{0, 0, 1}, {20, 0, 1}, {20, 20, 1}, {0, 20, 1}}, {0.5f, 0, 0});
  fill();
  EXPECT_EQ(red_at(10, 10), 127);
  begin_z_lines();
  set_z_color(1, 0, 0);
  add_z_vertex(2, 5, 1);
  add_z_vertex(15, 5, 1);
  z_render_lines();
  EXPECT_EQ(red_at(8, 5), 255);
  begin_z_points();
  set_z_color(0.2f, 0, 0);
  add_z_vertex(8.5f, 12.5f, 1);
  add_z_vertex(9.5f, 12.5f, 0.5f);
  z_plot_points();
  EXPECT_EQ(red_at(8, 12), 127);  // equal depth: not drawn
  EXPECT_EQ(red_at(9, 12), 51);   // nearer: drawn
}

TEST_F(ZBuffer, ParityModes) {
  open(20, 20, true);
  // Two set_parity segments crossing at (10, 10): that pixel ends at 0.
  set_parity_mode(set_parity);
  begin_z_lines();
  add_z_vertex(5, 10, 1);
  add_z_vertex(15, 10, 1);
  z_render_lines();
  begin_z_lines();
  add_z_vertex(10, 5, 1);
  add_z_vertex(10, 15, 1);
  z_render_lines();
  parity_buffer *p = current_parity_buffer();
  EXPECT_EQ(*parity_cell(p, 10, 10), 0);
  EXPECT_EQ(*parity_cell(p, 7, 10), 1);
  // A not_parity fill leaves set pixels alone and covers the rest.
  clear_z_buffer();
  set_parity_mode(not_parity);
  polygon({{0, 0, 2}, {20, 0, 2}, {20, 20, 2}, {0, 20, 2}});
  fill();
  EXPECT_EQ(*z_cell(current_z_buffer(), 7, 10), infinity);
  EXPECT_EQ(*z_cell(current_z_buffer(), 10, 10), 2);
  EXPECT_EQ(*parity_cell(p, 7, 10), 1);  // untouched
}

TEST_F(ZBuffer, RightEdgeWritesTheSpareColumnOnly) {
  open(10, 10);
  polygon({{5, 2, 1}, {10, 2, 1}, {10, 6, 1}, {5, 6, 1}});
  fill();
  z_buffer *b = current_z_buffer();
  EXPECT_NE(*z_cell(b, 10, 3), infinity);  // the spare column
  for (int y = 0; y <= 10; y++) EXPECT_EQ(*z_cell(b, 0, y), infinity) << y;
}

TEST_F(ZBuffer, ClearTouchesOnlyTheDirtyRectangle) {
  open(10, 10);
  z_buffer *b = current_z_buffer();
  *z_cell(b, 9, 9) = 5;  // outside anything drawn
  clear_z_buffer();      // nothing drawn: nothing cleared
  EXPECT_EQ(*z_cell(b, 9, 9), 5);
  polygon({{1, 1, 1}, {4, 1, 1}, {4, 4, 1}});
  fill();
  clear_z_buffer();
  for (int y = 0; y <= 5; y++)
    for (int x = 0; x <= 5; x++) EXPECT_EQ(*z_cell(b, x, y), infinity);
  EXPECT_EQ(*z_cell(b, 9, 9), 5);
}

// Geometry far outside the buffer, or not a number, is clamped or left
// out before any cell is formed: every cell it draws holds a depth among
// those of the vertices, every parity cell 0 or 1, and what lies partly
// inside the buffer is drawn there.
TEST_F(ZBuffer, WildCoordinatesStayInsideTheBuffer) {
  open(30, 20, true);
  set_parity_mode(set_parity);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> wild(-1e12f, 1e12f), near(-40, 60);
  z_buffer *depths = current_z_buffer();
  parity_buffer *parities = current_parity_buffer();
  for (int round = 0; round < 300; round++) {
    bool far = round % 2 == 0;
    auto coordinate = [&] { return far ? wild(random) : near(random); };
    begin_z_polygon();
    for (int i = 0; i < 5; i++) add_z_vertex(coordinate(), coordinate(), near(random));
    if (round % 7 == 0) z_polygon_list->first->x = NAN;
    fill();
    begin_z_lines();
    for (int i = 0; i < 3; i++) add_z_vertex(coordinate(), coordinate(), near(random));
    z_render_lines();
    begin_z_points();
    for (int i = 0; i < 3; i++) add_z_vertex(coordinate(), coordinate(), near(random));
    z_plot_points();
  }
  int drawn = 0;
  for (int y = 0; y <= 20; y++)
    for (int x = 0; x <= 30; x++) {
      ASSERT_LE(*parity_cell(parities, x, y), 1) << x << "," << y;
      float depth = *z_cell(depths, x, y);
      if (depth == infinity) continue;
      drawn++;
      ASSERT_TRUE(depth >= -40 && depth <= 60) << depth << " at " << x << "," << y;
    }
  EXPECT_GT(drawn, 30 * 20 / 2);
  clear_z_buffer();
  clear_parity_buffer();
}

TEST_F(ZBuffer, BufferIdsAndModes) {
  stop_result r = run_to_stop([] {
    init_z_buffers();
    for (int i = 0; i < 17; i++) open_z_buffer(4, 4);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Error - opened too many z buffers\n");
  r = run_to_stop([] {
    init_z_buffers();
    for (int i = 0; i < 17; i++) open_parity_buffer(4, 4);
  });
  EXPECT_EQ(r.output, "Error - opened too many parity buffers\n");
  r = run_to_stop([] {
    init_z_buffers();
    open_z_buffer(4, 4);
    select_z_buffer(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Error - invalid z buffer id\n");
  r = run_to_stop([] { select_parity_buffer(3); });
  EXPECT_EQ(r.output, "Error - invalid parity buffer id\n");

  // A closed buffer's record and id are used again.
  int a = open_z_buffer(4, 4), b = open_z_buffer(6, 6);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  close_z_buffer(a);
  EXPECT_EQ(open_z_buffer(8, 8), 1);
  EXPECT_EQ(current_z_buffer()->width, 8);

  r = run_to_stop([] {
    print_z_mode(gouraud_z_mode);
    print_parity_mode(not_parity);
    print_parity_mode(3);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output.rfind("gouraud_z_modenot_parity", 0), 0u);
}

TEST_F(ZBuffer, GouraudSpansInterpolate) {
  open(20, 4);
  set_z_mode(gouraud_z_mode);
  begin_z_polygon();
  set_z_color(0, 0, 0);
  add_z_vertex(0, 0, 1);
  set_z_color(1, 0, 0);  // after the first vertex: colours per vertex
  add_z_vertex(20, 0, 1);
  add_z_vertex(20, 4, 1);
  set_z_color(0, 0, 0);
  add_z_vertex(0, 4, 1);
  EXPECT_EQ(z_polygon_list->color_kind, vertex_colors);
  fill();
  EXPECT_LT(red_at(2, 2), red_at(10, 2));
  EXPECT_LT(red_at(10, 2), red_at(18, 2));
  set_z_mode(flat_z_mode);
}

// Colours far outside 0..1 (vertex colours are clamped as they are set;
// a ramp's steps may still leave it) are clamped before they are packed,
// on runs longer than those sent to the display at once: a ramp from
// -1e10 to 1e10 in red and the other way in blue is 0 on one side of its
// middle and 255 on the other, green a constant 0.5 throughout.
TEST_F(ZBuffer, GouraudSpansClampFarOutOfRangeColours) {
  const int w = 600;
  open(w, 2);
  set_z_mode(gouraud_z_mode);
  const vec3 left{-1e10f, 0.5f, 1e10f}, right{1e10f, 0.5f, -1e10f};
  polygon({{0, 0, 1}, {float(w), 0, 1}, {float(w), 2, 1}, {0, 2, 1}});
  z_polygon_list->color_kind = vertex_colors;
  for (z_vertex *v = z_polygon_list->first; v; v = v->next) v->color = v->x == 0 ? left : right;
  fill();
  for (int x = 1; x < w; x++) {
    if (std::abs(2 * x - w) < 4) continue;  // the middle, where the ramp crosses 0..1
    int r, g, b;
    display_pixel_rgb(x, 1, &r, &g, &b);
    EXPECT_EQ(r, 2 * x < w ? 0 : 255) << x;
    EXPECT_EQ(g, 127) << x;
    EXPECT_EQ(b, 2 * x < w ? 255 : 0) << x;
  }
  set_z_mode(flat_z_mode);
}

// A gouraud ramp across a wide row, drawn with holes that a nearer bar
// and set parity cells leave in it: every pixel outside the holes has the
// colour the ramp alone gives it, on runs longer and shorter than those
// sent to the display at once.
TEST_F(ZBuffer, GouraudRunsAroundHolesKeepTheRamp) {
  constexpr int w = 700, h = 3;
  auto ramp = [] {
    begin_z_polygon();
    set_z_color(0, 0, 0);
    add_z_vertex(0, 0, 2);
    set_z_color(1, 0.5f, 0.25f);
    add_z_vertex(float(w), 0, 2);
    add_z_vertex(float(w), float(h), 2);
    set_z_color(0, 0, 0);
    add_z_vertex(0, float(h), 2);
    fill();
  };
  auto row_of = [](int y) {
    std::vector<int> row;
    for (int x = 0; x <= w; x++) {
      int r, g, b;
      display_pixel_rgb(x, y, &r, &g, &b);
      row.insert(row.end(), {r, g, b});
    }
    return row;
  };
  struct hole_case {
    const char *name;
    bool parity;
  };
  for (const hole_case c : {hole_case{"nearer bars", false}, hole_case{"set parity cells", true}}) {
    SCOPED_TRACE(c.name);
    init_z_buffers();
    init_display();
    display_set_no_buffer(0);
    open(w, h, true);
    set_z_mode(gouraud_z_mode);
    ramp();
    const std::vector<int> alone = row_of(1);
    open(w, h, true);
    // Holes at 3, 100..104 and 400..401: runs of 2, 95, 295 and the rest.
    const int holes[][2] = {{3, 3}, {100, 104}, {400, 401}};
    for (const auto &hole : holes) {
      if (c.parity) {
        for (int x = hole[0]; x <= hole[1]; x++) *parity_cell(current_parity_buffer(), x, 1) = 1;
      } else {
        set_z_mode(flat_z_mode);
        polygon({{hole[0] - 0.5f, 0.5f, 1}, {hole[1] + 0.5f, 0.5f, 1}, {hole[1] + 0.5f, 1.5f, 1},
                 {hole[0] - 0.5f, 1.5f, 1}},
                {0, 0, 1});
        fill();
      }
    }
    set_z_mode(gouraud_z_mode);
    set_parity_mode(c.parity ? not_parity : no_parity);
    ramp();
    set_parity_mode(no_parity);
    set_z_mode(flat_z_mode);
    const std::vector<int> with_holes = row_of(1);
    for (int x = 0; x <= w; x++) {
      bool in_hole = false;
      for (const auto &hole : holes) in_hole = in_hole || (x >= hole[0] && x <= hole[1]);
      const int at = 3 * x;
      if (in_hole) {
        EXPECT_EQ(with_holes[size_t(at)], 0) << x;  // not drawn over
      } else {
        EXPECT_TRUE(std::equal(&with_holes[size_t(at)], &with_holes[size_t(at)] + 3,
                               &alone[size_t(at)]))
            << x;
      }
    }
  }
}

TEST(ZEdges, SortAndSign) {
  init_z_buffers();
  z_edge *list = nullptr;
  const float xs[] = {5, 1, 4, 2, 3};
  for (float x : xs) {
    z_edge *e = new_z_edge();
    e->x = x;
    e->next = list;
    list = e;
  }
  sort_edges_by_x(list);
  float last = -1;
  int n = 0;
  for (z_edge *e = list; e; e = e->next, n++) {
    EXPECT_GE(e->x, last);
    last = e->x;
  }
  EXPECT_EQ(n, 5);
}

// Lists in order but for their last edge, or with equal xs: sorted by x,
// edges of equal x in the order they came.
TEST(ZEdges, SortsNearlyOrderedListsAndKeepsTiesInOrder) {
  const std::vector<std::vector<float>> cases = {
      {1, 2, 3, 0}, {0, 1, 2, 3}, {2, 2, 1, 1}, {1, 1, 1}, {3, 0, 0, 0, 0}, {0, 5}, {5, 0}};
  for (const auto &xs : cases) {
    init_z_buffers();
    z_edge *list = nullptr, **tail = &list;
    for (float x : xs) {
      z_edge *e = new_z_edge();
      e->x = x;
      e->next = nullptr;
      *tail = e;
      tail = &e->next;
    }
    // Each edge's place in the list, kept in its depth.
    int index = 0;
    for (z_edge *e = list; e; e = e->next) e->depth = float(index++);
    sort_edges_by_x(list);
    int n = 0;
    for (z_edge *e = list; e; e = e->next, n++) {
      if (!e->next) continue;
      EXPECT_LE(e->x, e->next->x);
      if (e->x == e->next->x) {
        EXPECT_LT(e->depth, e->next->depth);
      }
    }
    EXPECT_EQ(n, int(xs.size()));
  }
}

// Polygons that fill no pixel row: building and filling them draws
// nothing, and standing for them leaves what building them leaves.
struct dirty_box {
  int min_x, min_y, max_x, max_y;
  bool operator==(const dirty_box &) const = default;
};

dirty_box dirty_of(z_buffer *b) {
  return dirty_box{b->dirty_min_x, b->dirty_min_y, b->dirty_max_x, b->dirty_max_y};
}

int covered_cells(int w, int h) {
  int n = 0;
  for (int y = 0; y <= h; y++)
    for (int x = 0; x <= w; x++) n += *z_cell(current_z_buffer(), x, y) != infinity;
  return n;
}

int lit_pixels(int w, int h) {
  int n = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int r, g, b;
      display_pixel_rgb(x, y, &r, &g, &b);
      n += r + g + b > 0;
    }
  return n;
}

struct rowless_case {
  const char *name;
  std::vector<vec3> points;
  bool misses;  // whether the box misses every row
};

TEST_F(ZBuffer, StandingForAPolygonThatFillsNoRowLeavesWhatBuildingItLeaves) {
  const rowless_case cases[] = {
      {"within one row", {{3.2f, 7.1f, 1}, {9.7f, 7.4f, 1}, {6.5f, 7.9f, 2}, {4.1f, 7.6f, 1}}, true},
      {"a sliver on a row's start", {{2, 5, 1}, {8, 5, 1}, {8, 5.99f, 1}}, true},
      {"above the buffer", {{5, -3.5f, 1}, {20, -1.2f, 1}, {12, -0.5f, 1}}, true},
      {"below the buffer", {{5, 31.2f, 1}, {20, 34, 1}, {12, 40, 1}}, true},
      {"left of the window, across rows", {{-9, 4, 1}, {-2, 4, 1}, {-5, 12, 1}}, false},
      {"across two rows", {{3, 7.5f, 1}, {9, 7.5f, 1}, {6, 8.5f, 1}}, false},
  };
  for (const rowless_case &c : cases) {
    z_box box;
    for (vec3 p : c.points) box.add(p.x, p.y);
    open(40, 30, true);
    EXPECT_EQ(z_box_misses_rows(box), c.misses) << c.name;
    set_z_color(1, 0.5f, 0.25f);
    begin_z_polygon();
    for (vec3 p : c.points) add_z_vertex(p.x, p.y, p.z);
    build_z_edges();
    z_render_polygons();
    dirty_box built = dirty_of(current_z_buffer());
    dirty_box built_parity = dirty_of(current_parity_buffer());
    if (!c.misses) continue;
    EXPECT_EQ(covered_cells(40, 30), 0) << c.name;
    EXPECT_EQ(lit_pixels(40, 30), 0) << c.name;

    open(40, 30, true);
    z_stand_for_missed_polygons(box, one_color, vec3{1, 0.5f, 0.25f});
    EXPECT_EQ(dirty_of(current_z_buffer()), built) << c.name;
    EXPECT_EQ(dirty_of(current_parity_buffer()), built_parity) << c.name;
  }
}

z_pixel_box pixels_of_points(const std::vector<vec3> &points) {
  z_pixel_box box = z_vertex_pixels(points[0].x, points[0].y);
  for (vec3 p : points) box.add(z_vertex_pixels(p.x, p.y));
  return box;
}

TEST(ZPixelBox, AVertexsBoxIsTheHeldConversionsOfItsCoordinates) {
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1, -1, 7.984375f, 8.015625f, -7.984375f,
                               -8.015625f, 7.9843745f, 8.0156255f, 639.99994f, -0.015625f,
                               0.015625f, 4095.9f, -4095.9f, 4096, -4096, 1e7f, -3e9f};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> wide(-5000, 5000);
  for (int i = 0; i < 500; i++) values.push_back(wide(random));
  for (float x : values)
    for (float y : {0.0f, -2.25f, 7.75f, x}) {
      const z_pixel_box a = z_vertex_pixels(x, y), b = z_vertex_pixels_held(x, y);
      const int fields_a[] = {a.top_row, a.bottom_row, a.min_x, a.min_y, a.max_x, a.max_y, a.left_column, a.right_column};
      const int fields_b[] = {b.top_row, b.bottom_row, b.min_x, b.min_y, b.max_x, b.max_y, b.left_column, b.right_column};
      for (int k = 0; k < 8; k++) ASSERT_EQ(fields_a[k], fields_b[k]) << x << " " << y << " field " << k;
    }
}

TEST_F(ZBuffer, PolygonsBetweenTwoColumnsAreToldFromTheOthers) {
  open(40, 30);
  const rowless_case cases[] = {
      {"a sliver down three rows", {{5.1f, 3.2f, 1}, {5.9f, 4.1f, 1}, {5.5f, 6.7f, 1}}, true},
      {"a quad down four rows", {{7.02f, 2.5f, 1}, {7.97f, 3, 1}, {7.9f, 6.9f, 1}, {7.1f, 6.2f, 1}}, true},
      {"across a column", {{5.9f, 3.2f, 1}, {6.1f, 4.1f, 1}, {6, 6.7f, 1}}, false},
      {"too near a column", {{5.001f, 3.2f, 1}, {5.5f, 4.1f, 1}, {5.5f, 6.7f, 1}}, false},
      {"down five rows", {{5.1f, 3.2f, 1}, {5.9f, 4.1f, 1}, {5.5f, 8.7f, 1}}, false},
      {"beyond the reach", {{5000.1f, 3.2f, 1}, {5000.9f, 4.1f, 1}, {5000.5f, 6.7f, 1}}, false},
  };
  for (const rowless_case &c : cases) EXPECT_EQ(z_pixels_fill_nothing(pixels_of_points(c.points)), c.misses) << c.name;
}

TEST_F(ZBuffer, PolygonsBetweenTwoColumnsFillNoPixelAndStandInLeavesTheirDirtyPixels) {
  // Thin triangles and quads across up to five rows, near the edges of
  // their column anywhere within the reach, built, cut in triangles and
  // filled with vertex colours: those the test claims draw nothing.
  const int width = 4100, height = 12;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  int claimed = 0;
  open(width, height);
  set_z_mode(gouraud_z_mode);
  for (int i = 0; i < 3000; i++) {
    const float column = float(int(unit(random) * (width - 2)));
    std::vector<vec3> points;
    const int n = 3 + i % 2;
    // One in three spreads over its column's neighbours too.
    const float low = i % 3 ? 0.01f : -0.3f, spread = i % 3 ? 0.98f : 1.6f;
    for (int k = 0; k < n; k++)
      points.push_back(vec3{column + low + unit(random) * spread, 1 + unit(random) * 5, 1 + unit(random)});
    z_pixel_box pixels = pixels_of_points(points);
    if (!z_pixels_fill_nothing(pixels)) continue;
    claimed++;
    clear_z_buffer();
    begin_z_polygon()->color_kind = vertex_colors;
    for (vec3 p : points) {
      set_z_color(1, unit(random), 0.5f);
      add_z_vertex(p.x, p.y, p.z);
    }
    z_triangulate_polygons();
    build_z_edges();
    z_render_polygons();
    dirty_box built = dirty_of(current_z_buffer());
    ASSERT_EQ(covered_cells(width, height), 0) << i;
    clear_z_buffer();
    z_stand_for_missed_pixels(pixels, vertex_colors, vec3{0, 0, 0});
    ASSERT_EQ(dirty_of(current_z_buffer()), built) << i;
  }
  EXPECT_GT(claimed, 300);
}

TEST_F(ZBuffer, StandingOnceForTheBoxOfSeveralPolygonsLeavesWhatStandingForEachLeaves) {
  const std::vector<std::vector<vec3>> polygons = {
      {{3.2f, 7.1f, 1}, {9.7f, 7.4f, 1}, {6.5f, 7.9f, 2}},
      {{-4, -3.5f, 1}, {2, -1.2f, 1}, {1, -0.5f, 1}},
      {{25.1f, 12.2f, 1}, {25.9f, 13.1f, 1}, {25.5f, 15.7f, 1}},
  };
  open(40, 30, true);
  z_pixel_box all = pixels_of_points(polygons[0]);
  for (const std::vector<vec3> &p : polygons) {
    z_stand_for_missed_pixels(pixels_of_points(p), one_color, vec3{0.2f, 0.4f, 0.6f});
    all.add(pixels_of_points(p));
  }
  dirty_box each = dirty_of(current_z_buffer()), each_parity = dirty_of(current_parity_buffer());
  open(40, 30, true);
  z_stand_for_missed_pixels(all, one_color, vec3{0.2f, 0.4f, 0.6f});
  EXPECT_EQ(dirty_of(current_z_buffer()), each);
  EXPECT_EQ(dirty_of(current_parity_buffer()), each_parity);
  EXPECT_EQ(each, (dirty_box{-4, -3, 26, 16}));
}

TEST_F(ZBuffer, PixelBoxesOfVerticesStandForAPolygonAsItsBoxDoes) {
  const rowless_case cases[] = {
      {"within one row", {{3.2f, 7.1f, 1}, {9.7f, 7.4f, 1}, {6.5f, 7.9f, 2}, {4.1f, 7.6f, 1}}, true},
      {"a sliver on a row's start", {{2, 5, 1}, {8, 5, 1}, {8, 5.99f, 1}}, true},
      {"above the buffer, across rows", {{5, -3.5f, 1}, {20, -1.2f, 1}, {-12.5f, -0.5f, 1}}, true},
      {"below the buffer", {{5, 31.2f, 1}, {20, 34, 1}, {12, 40, 1}}, true},
      {"far off the buffer", {{-3e9f, 2e9f, 1}, {4e9f, 2.5e9f, 1}, {1e8f, 3e9f, 1}}, true},
      {"left of the window, across rows", {{-9, 4, 1}, {-2, 4, 1}, {-5, 12, 1}}, false},
      {"across two rows", {{3, 7.5f, 1}, {9, 7.5f, 1}, {6, 8.5f, 1}}, false},
      {"a row below zero to zero", {{3, -0.5f, 1}, {9, -0.25f, 1}, {6, 0, 1}}, false},
  };
  for (const rowless_case &c : cases) {
    z_box box;
    z_pixel_box pixels = z_vertex_pixels(c.points[0].x, c.points[0].y);
    for (vec3 p : c.points) {
      box.add(p.x, p.y);
      pixels.add(z_vertex_pixels(p.x, p.y));
    }
    open(40, 30, true);
    EXPECT_EQ(z_pixels_miss_rows(pixels), c.misses) << c.name;
    EXPECT_EQ(z_pixels_miss_rows(pixels), z_box_misses_rows(box)) << c.name;
    z_stand_for_missed_polygons(box, vertex_colors, vec3{0, 0, 0});
    dirty_box by_box = dirty_of(current_z_buffer());
    dirty_box by_box_parity = dirty_of(current_parity_buffer());
    open(40, 30, true);
    z_stand_for_missed_pixels(pixels, vertex_colors, vec3{0, 0, 0});
    EXPECT_EQ(dirty_of(current_z_buffer()), by_box) << c.name;
    EXPECT_EQ(dirty_of(current_parity_buffer()), by_box_parity) << c.name;
  }
}

TEST_F(ZBuffer, AFaceAfterAStoodForOneFillsAsIfTheFirstHadBeenBuilt) {
  // The same two polygons, the first built or stood for: the second one's
  // pixels and the display colour it leaves do not tell the two apart.
  std::vector<int> reds[2];
  for (int stand_for = 0; stand_for < 2; stand_for++) {
    open(40, 30, true);
    set_z_mode(flat_z_mode);
    set_z_color(0.2f, 0.4f, 0.6f);
    if (stand_for) {
      z_box box;
      for (vec3 p : {vec3{3, 7.2f, 1}, vec3{9, 7.3f, 1}, vec3{6, 7.8f, 1}}) box.add(p.x, p.y);
      z_stand_for_missed_polygons(box, one_color, vec3{0.2f, 0.4f, 0.6f});
    } else {
      begin_z_polygon();
      for (vec3 p : {vec3{3, 7.2f, 1}, vec3{9, 7.3f, 1}, vec3{6, 7.8f, 1}}) add_z_vertex(p.x, p.y, p.z);
      build_z_edges();
      z_render_polygons();
    }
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
  EXPECT_GT(std::count(reds[0].begin(), reds[0].end(), 255), 400);
  EXPECT_EQ(reds[0], reds[1]);
}

}  // namespace
