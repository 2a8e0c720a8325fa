// Opening window records: ids, sizes and the screen rectangle of display
// windows (to the centre plus half the size) and of picture windows (to
// the last pixel), and the stop when the table is full.
#include "base/console.h"
#include "display/display.h"
#include "display/video.h"
#include "display/window_opening.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
struct sized_record {
  int id;
  int width, height, half_width, half_height;
  int screen_right, screen_bottom, screen_left, screen_top;
  sized_record *next;
};

TEST(WindowOpening, FillsTheIdSizesAndScreenRectangleByExtent) {
  record_list<sized_record> records;
  id_table<sized_record, 4> table;
  struct extent_case {
    int width, height;
    screen_extent extent;
    int right, bottom;  // from the corner (10, 20)
  };
  const extent_case cases[] = {
      {100, 50, extent_of_halves, 110, 70},
      {100, 50, extent_of_pixels, 109, 69},
      {101, 51, extent_of_halves, 110, 70},
      {101, 51, extent_of_pixels, 110, 70},
  };
  int id = 0;
  for (const extent_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.extent == extent_of_halves ? " halves" : " pixels"));
    sized_record *w = open_window_record(records, table, c.width, c.height, 10, 20, c.extent);
    EXPECT_EQ(w->id, ++id);
    EXPECT_EQ(table.at(id), w);
    EXPECT_EQ(w->width, c.width);
    EXPECT_EQ(w->height, c.height);
    EXPECT_EQ(w->half_width, c.width / 2);
    EXPECT_EQ(w->half_height, c.height / 2);
    EXPECT_EQ(w->screen_left, 10);
    EXPECT_EQ(w->screen_top, 20);
    EXPECT_EQ(w->screen_right, c.right);
    EXPECT_EQ(w->screen_bottom, c.bottom);
  }
}

TEST(WindowOpening, AFullTableStops) {
  stop_result r = run_to_stop([] {
    record_list<sized_record> records;
    id_table<sized_record, 2> table;
    open_window_record(records, table, 4, 4, 0, 0, extent_of_pixels);
    open_window_record(records, table, 4, 4, 0, 0, extent_of_pixels);
    console_printf("two open\n");
    open_window_record(records, table, 4, 4, 0, 0, extent_of_pixels);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "two open\nError - opened too many windows\n");
}

// A display window and its picture window, centred at (200, 200) on the
// headless screen: the same corner, the display's far corner at the
// centre plus half the size, the picture window's at its last pixel.
TEST(WindowOpening, DisplayAndPictureWindowsKeepTheirOwnRectangles) {
  init_display();
  int id = display_open("t", 100, 50, 200, 200);
  const display_window *d = find_display_window(id);
  ASSERT_NE(d, nullptr);
  const picture_window *p = find_picture_window(d->picture_window_id);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(d->screen_left, 150);
  EXPECT_EQ(d->screen_top, 175);
  EXPECT_EQ(d->screen_right, 250);
  EXPECT_EQ(d->screen_bottom, 225);
  EXPECT_EQ(p->screen_left, 150);
  EXPECT_EQ(p->screen_top, 175);
  EXPECT_EQ(p->screen_right, 249);
  EXPECT_EQ(p->screen_bottom, 224);
  EXPECT_EQ(p->half_width, 50);
  EXPECT_EQ(p->half_height, 25);
}
}  // namespace
