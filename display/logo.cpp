// The logo: the emblem's display list, its builders and its replay.
#include "display/logo.h"

#include "base/error_stops.h"
#include "display/display.h"
#include "display/picture_geometry.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

// Draws a small emblem over the current picture by first recording it as a list of items and then
// replaying that list. The builders map each point from its own cell through a transform into
// picture coordinates and then to whole pixels, so the replay does no geometry. The list, its
// count, the antialiasing flag and the line hook are shared state of this module. Each draw
// rebuilds the list from the picture size and centre of that moment, so these must be set before
// it.
const trans2d logo_frame{{-0.85f, -0.85f}, {0.1f, 0}, {0, 0.1f}};
bool logo_antialiasing = false;

namespace {
logo_item items[max_logo_items];
int item_count = 0;
// Survives reset_logo, which clears the list and the flag but not this registration.
logo_line_hook antialiased_line = nullptr;

void add_item(logo_item_kind kind, int a, int b, int c, int d) {
  // The emblem is this module's own drawing: a longer list is a fault
  // here, not in the program run.
  if (item_count == max_logo_items) CASE_NOT_HANDLED();
  // One array serves all kinds: unused values are 0. The emblem built below takes 52 of the 100
  // places.
  items[item_count++] = logo_item{int(kind), {a, b, c, d}};
}

void cell_to_pixel(trans2d t, float x, float y, int &px, int &py) {
  vec2 p{x, y};
  trans2d_point(p, t);
  logo_to_pixel(p, px, py);
}

// Copies the bit pattern instead of converting: 0.5f comes back exactly from bits_float, where
// int(0.5f) would give 0.
int float_bits(float f) {
  int bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float bits_float(int bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A sub-cell of the emblem placed inside the logo's frame.
trans2d sub_cell(float ox, float oy, float ax, float ay) {
  trans2d cell{{ox, oy}, {ax, 0}, {0, ay}};
  // Sizes and offsets are fractions of the frame: an x offset of -0.5 lands at -0.85 - 0.05 =
  // -0.9, and an axis of 0.1 shrinks to 0.01.
  trans2d_trans(cell, logo_frame);
  return cell;
}

// A star of four lines through the centre of the cell.
void add_star(trans2d t) {
  logo_add_line(t, -1, 0, 1, 0);
  logo_add_line(t, 0, -1, 0, 1);
  logo_add_line(t, -1, -1, 1, 1);
  logo_add_line(t, -1, 1, 1, -1);
}

// A polyline of n points.
void add_polyline(trans2d t, const vec2 *points, int n) {
  logo_add_move_to(t, points[0].x, points[0].y);
  for (int i = 1; i < n; i++) logo_add_draw_to(t, points[i].x, points[i].y);
}

// The emblem: a globe cut by its horizon; a diamond sits at its centre.
void add_globe(trans2d t) {
  logo_add_line(t, -1, 0, 1, 0);
  logo_add_arc(t, 4, vec2{-1, 0}, vec2{0, 1}, vec2{1, 0});
  logo_add_arc(t, 4, vec2{-1, 0}, vec2{0, -1}, vec2{1, 0});
}

// The letters t, s and l, in straight strokes.
void add_letters() {
  const vec2 t_top[] = {{-1, 1}, {1, 1}};
  const vec2 t_stem[] = {{0, 1}, {0, -1}};
  const vec2 s_strokes[] = {{1, 1}, {-1, 1}, {-1, 0}, {1, 0}, {1, -1}, {-1, -1}};
  const vec2 l_strokes[] = {{-1, 1}, {-1, -1}, {1, -1}};
  logo_add_color(1, 0, 0);
  trans2d t = sub_cell(-0.5f, -0.666f, 0.125f, 0.2f);
  add_polyline(t, t_top, 2);
  add_polyline(t, t_stem, 2);
  logo_add_color(0, 1, 0);
  add_polyline(sub_cell(0, -0.666f, 0.125f, 0.2f), s_strokes, 6);
  logo_add_color(0, 0.5f, 1);
  add_polyline(sub_cell(0.5f, -0.666f, 0.125f, 0.2f), l_strokes, 3);
}

// Later items paint over earlier ones, so the filled black box has to come first. A colour item
// holds for the items after it until the next one.
void build_logo() {
  item_count = 0;
  logo_add_color(0, 0, 0);
  logo_add_box(logo_frame, -1, 1, 1, -1);
  logo_add_color(1, 1, 1);
  const vec2 outline[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  add_polyline(logo_frame, outline, 5);
  // The divider at y = -1/3 keeps the letters, which reach from -0.866 to -0.466, apart from the
  // globe, whose lowest point is about -0.11.
  logo_add_line(logo_frame, -1, -1.0f / 3, 1, -1.0f / 3);
  logo_add_color(0, 1, 1);
  add_globe(sub_cell(0, 1.0f / 3, 0.4995f, 0.444f));
  logo_add_color(1, 1, 0);
  logo_add_circle(sub_cell(0, 1.0f / 3, 0.1f, 0.1f), 4);
  logo_add_color(0, 1, 1);
  add_star(sub_cell(-0.5f, 1.0f / 12, 0.1f, 0.1f));
  add_star(sub_cell(0.5f, 7.0f / 12, 0.1f, 0.1f));
  add_letters();
}

// Replays the list; with antialiasing, lines go through the antialiased
// line and the pen is kept here.
void replay_logo(bool antialiased) {
  // Used only by the antialiased replay, whose line call takes both ends; otherwise the display
  // holds the pen. The start value is never drawn from, since each polyline, arc and circle begins
  // with a move-to.
  int pen_x = 0, pen_y = 0;
  for (int i = 0; i < item_count; i++) {
    const int *v = items[i].values;
    switch (logo_item_kind(items[i].kind)) {
      case logo_item_kind::move_to:
        if (antialiased) {
          pen_x = v[0];
          pen_y = v[1];
        } else {
          display_move_to(v[0], v[1]);
        }
        break;
      case logo_item_kind::draw_to:
        if (antialiased) {
          antialiased_line(pen_x, pen_y, v[0], v[1]);
          pen_x = v[0];
          pen_y = v[1];
        } else {
          display_line_to(v[0], v[1]);
        }
        break;
      case logo_item_kind::line:
        // Both ends are in the item, so the kept pen is neither read nor moved.
        if (antialiased)
          antialiased_line(v[0], v[1], v[2], v[3]);
        else
          display_line(v[0], v[1], v[2], v[3]);
        break;
      case logo_item_kind::box: display_rect(v[0], v[1], v[2], v[3]); break;
      case logo_item_kind::color:
        display_set_color(bits_float(v[0]), bits_float(v[1]), bits_float(v[2]));
        break;
      default: CASE_NOT_HANDLED();
    }
  }
}
}  // namespace

void set_logo_line_hook(logo_line_hook hook) { antialiased_line = hook; }

void reset_logo() {
  item_count = 0;
  logo_antialiasing = false;
}

void draw_logo() {
  build_logo();
  // The second test keeps the replay from calling a null hook; it falls back to plain lines.
  replay_logo(logo_antialiasing && antialiased_line);
}

// The cast cuts toward zero, so points round toward the centre on both sides. In a 640 x 480
// picture centred at (320, 240), (-0.5, -0.5) gives (160, 360): y is subtracted because pixel rows
// count downward.
void logo_to_pixel(vec2 p, int &x, int &y) {
  x = picture_center_x + int(float(picture_width) * p.x / 2);
  y = picture_center_y - int(float(picture_height) * p.y / 2);
}

void logo_add_color(float r, float g, float b) {
  add_item(logo_item_kind::color, float_bits(r), float_bits(g), float_bits(b), 0);
}

void logo_add_move_to(trans2d t, float x, float y) {
  int px, py;
  cell_to_pixel(t, x, y, px, py);
  add_item(logo_item_kind::move_to, px, py, 0, 0);
}

void logo_add_draw_to(trans2d t, float x, float y) {
  int px, py;
  cell_to_pixel(t, x, y, px, py);
  add_item(logo_item_kind::draw_to, px, py, 0, 0);
}

void logo_add_line(trans2d t, float x0, float y0, float x1, float y1) {
  int px0, py0, px1, py1;
  cell_to_pixel(t, x0, y0, px0, py0);
  cell_to_pixel(t, x1, y1, px1, py1);
  add_item(logo_item_kind::line, px0, py0, px1, py1);
}

void logo_add_box(trans2d t, float x0, float y0, float x1, float y1) {
  int px0, py0, px1, py1;
  cell_to_pixel(t, x0, y0, px0, py0);
  cell_to_pixel(t, x1, y1, px1, py1);
  // The display's rectangle takes its smaller corner first.
  if (px1 < px0) std::swap(px0, px1);
  // Flipping y can reverse the order: a corner lower in the cell has the larger pixel y.
  if (py1 < py0) std::swap(py0, py1);
  add_item(logo_item_kind::box, px0, py0, px1, py1);
}

void logo_add_arc(trans2d t, int n, vec2 p0, vec2 p1, vec2 p2) {
  // The centre: where the perpendicular bisectors of p0-p1 and p1-p2 meet.
  double ax = p0.x, ay = p0.y, bx = p1.x, by = p1.y, cx = p2.x, cy = p2.y;
  // Four times the signed area of the triangle, and the divisor below, so the three points must
  // not lie on one line.
  double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
  double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
  double radius = std::hypot(ax - ux, ay - uy);
  const double two_pi_d = 2 * std::numbers::pi;
  auto angle = [&](double x, double y) {
    double a = std::atan2(y - uy, x - ux);
    // Moves atan2's negative results up a turn, so that the differences below need at most one
    // more turn added.
    return a < 0 ? a + two_pi_d : a;
  };
  double start = angle(ax, ay), middle = angle(bx, by), end = angle(cx, cy);
  // Counter-clockwise from start to end, unless that misses p1.
  double sweep = end - start;
  if (sweep < 0) sweep += two_pi_d;
  double to_middle = middle - start;
  if (to_middle < 0) to_middle += two_pi_d;
  // For the globe's upper half the angles are 180, 90 and 0 degrees: the sweep becomes 180, p1
  // lies 270 along it and is missed, so the sweep turns to -180. The lower half has p1 at 270,
  // only 90 along, and keeps +180.
  if (to_middle > sweep) sweep -= two_pi_d;
  logo_add_move_to(t, p0.x, p0.y);
  for (int i = 1; i <= n; i++) {
    double a = start + sweep * i / n;
    logo_add_draw_to(t, float(ux + radius * std::cos(a)), float(uy + radius * std::sin(a)));
  }
}

void logo_add_circle(trans2d t, int n) {
  logo_add_move_to(t, 1, 0);
  for (int i = 1; i <= n; i++) {
    // The last step, i = n, is a full turn, which closes the figure at its starting point.
    double a = 2 * std::numbers::pi * i / n;
    logo_add_draw_to(t, float(std::cos(a)), float(std::sin(a)));
  }
}

int logo_item_count() { return item_count; }
// The index is not checked, so it must lie in 0..logo_item_count() - 1. The reference points into
// the shared list, which the next draw overwrites.
const logo_item &logo_item_at(int i) { return items[i]; }
