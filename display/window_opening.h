// The part of opening a window that display windows and picture windows
// share: a record from the family's free list, an id from its table, and
// the size fields of the record.
#pragma once

#include "base/error_stops.h"
#include "base/id_table.h"
#include "base/record_blocks.h"

#include <cstdint>

// Where a window's screen rectangle ends, from its top left corner.
enum screen_extent {
  extent_of_halves,  // right = left + 2 half width, bottom = top + 2 half height
  extent_of_pixels,  // right = left + width - 1, bottom = top + height - 1
};

// Takes a fresh record, enters it in the table under the next free id and
// fills in its id, width, height, half width and half height (width / 2,
// height / 2) and its screen rectangle: the top left corner as given (the
// caller places the window, place_on_screen in video.h), the other corner
// by extent. A full table stops with "Error - opened too many windows\n",
// status 1. The record's other fields are the caller's to set.
template <class Window, int slots>
Window *open_window_record(record_list<Window> &records, id_table<Window, slots> &table,
                           int width, int height, int screen_left, int screen_top,
                           screen_extent extent) {
  Window *w = records.take();
  int id = table.add(w);
  if (id == 0) table_stop("Error - opened too many windows\n");
  w->id = id;
  w->width = width;
  w->height = height;
  w->half_width = width / 2;
  w->half_height = height / 2;
  w->screen_left = screen_left;
  w->screen_top = screen_top;
  int64_t right_of_left = extent == extent_of_halves ? 2 * w->half_width : width - 1;
  int64_t below_top = extent == extent_of_halves ? 2 * w->half_height : height - 1;
  w->screen_right = int(int64_t(screen_left) + right_of_left);
  w->screen_bottom = int(int64_t(screen_top) + below_top);
  return w;
}
