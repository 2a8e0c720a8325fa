// The logo: a small emblem drawn into the lower left corner of a finished
// picture, over what was rendered and before the picture is saved.
//
// The emblem is built as a display list of drawing items in window
// pixels and replayed through the display operations, plain or with
// antialiased lines. Each glyph is described in a cell -1..1 on both
// axes, y up; a trans2d maps the cell into picture coordinates -1..1
// (y up), which map to pixels about the picture's centre.
#pragma once

#include "display/trans2d.h"

// The kinds of logo items.
enum class logo_item_kind : int { move_to = 0, draw_to = 1, line = 2, box = 3, color = 4 };

// One drawing item: a kind and four values (pixels; a colour holds the
// bit patterns of its three floats).
struct logo_item {
  int kind;
  int values[4];
};

// The longest display list.
constexpr int max_logo_items = 100;

// The frame of the whole emblem: origin (-0.85, -0.85), axes a tenth of
// the picture, so the emblem covers picture coordinates -0.95..-0.75.
extern const trans2d logo_frame;

// Replay through antialiased lines (set per picture from its
// antialiasing); cleared at run start.
extern bool logo_antialiasing;

// The antialiased line that the replay draws with; registered by the
// line renderer. Without one, the antialiased replay draws plain lines.
using logo_line_hook = void (*)(int x0, int y0, int x1, int y1);
void set_logo_line_hook(logo_line_hook hook);

// Run start: the list emptied, antialiasing off.
void reset_logo();

// Builds the emblem's display list and replays it into the current
// display window.
void draw_logo();

// The list builders; every point goes through the cell's trans2d and then
// to pixels.
void logo_add_color(float r, float g, float b);
void logo_add_move_to(trans2d t, float x, float y);
void logo_add_draw_to(trans2d t, float x, float y);
void logo_add_line(trans2d t, float x0, float y0, float x1, float y1);
void logo_add_box(trans2d t, float x0, float y0, float x1, float y1);
// The arc of the circle through the three points, from p0 through p1 to
// p2: a move-to and n draw-to items.
void logo_add_arc(trans2d t, int n, vec2 p0, vec2 p1, vec2 p2);
// A move-to at (1, 0) and n draw-to items round the unit circle (n = 4
// gives a diamond).
void logo_add_circle(trans2d t, int n);

// The display list as built so far.
int logo_item_count();  // kept without a caller: a test entry
const logo_item &logo_item_at(int i);  // kept without a caller: a test entry

// Picture coordinates (-1..1, y up) to window pixels.
void logo_to_pixel(vec2 p, int &x, int &y);
