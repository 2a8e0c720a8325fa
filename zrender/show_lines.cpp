/*
 * Takes segments and points in camera coordinates to pixels on the display. A segment passes
 * through show_segment, which cuts it to the volume of the current projection, then through
 * draw_piece, which projects what is left and clips it on the screen where asked. The original
 * ends travel along, so that an end the cutting did not move can reuse the pixel cached in its
 * record.
 */
#include "zrender/show_lines.h"

#include "base/error_stops.h"
#include "display/display.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "scene/state_vars.h"
#include "zrender/antialias.h"
#include "zrender/clip.h"

namespace {
// The ends of a segment in camera coordinates with, for each, the record
// whose cached pixel it may use (none for a plain point).
struct segment_ends {
  vec3 p0, p1;
  point_data *a, *b;
};

// Exact comparison is intended: an untouched end is a plain copy and matches, while even a
// slightly moved one must not take the cached pixel.
bool same_point(vec3 p, vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

// The pixel of an end: from the record when the end is the record's own
// point, projecting and storing it the first time; a moved end afresh.
void end_pixel(vec3 p, vec3 original, point_data *record, int &x, int &y) {
  if (!record || !same_point(p, original)) {
    project_point(p, x, y);
    return;
  }
  // Edges that share a point project it once. The stored pixel is reused without another check, so
  // the flag must be cleared whenever the record's coordinates change.
  if (!record->projected) {
    project_point(p, record->screen_x, record->screen_y);
    record->projected = 1;
  }
  x = record->screen_x, y = record->screen_y;
}

void draw_piece(const segment3 &s, const segment_ends &ends, bool screen_clip) {
  int x0, y0, x1, y1;
  end_pixel(s.p0, ends.p0, ends.a, x0, y0);
  end_pixel(s.p1, ends.p1, ends.b, x1, y1);
  if (screen_clip) {
    bool visible;
    // This works on local copies, so the cached pixels stay unclipped for the next line that uses
    // them.
    clip_segment_to_screen(x0, y0, x1, y1, visible);
    if (!visible) return;
  }
  show_screen_line(x0, y0, x1, y1);
}

// Drawn from where it crosses y = 0 (the plane through the eye).
void show_in_front(const segment_ends &ends) {
  segment3 s{ends.p0, ends.p1};
  bool out0, out1;
  float t;
  clip_to_plane(s, out0, out1, t, vec3{0, 1, 0});
  // A segment with one end behind the plane is kept, cut at the crossing; it is dropped only when
  // both ends are out.
  if (out0 && out1) return;
  draw_piece(s, ends, true);
}

void show_in_pyramid(const segment_ends &ends, const view_pyramid &pyramid, bool screen_clip) {
  segment3 s{ends.p0, ends.p1};
  bool visible, moved0, moved1;
  clip_to_pyramid(s, visible, moved0, moved1, pyramid);
  if (visible) draw_piece(s, ends, screen_clip);
}

void show_segment(const segment_ends &ends) {
  switch (render_state.projection) {
    case orthographic: show_in_front(ends); return;
    // The pyramid bounds the picture: no screen clip.
    case perspective: show_in_pyramid(ends, perspective_pyramid, false); return;
    case fisheye:
    case panoramic:
      // A view of 200 degrees shows more than a half space, so cutting out the unseen region can
      // leave two pieces; 180 needs only the plane through the eye, and 90 the pyramid.
      if (render_state.field_of_view > 180) {
        segment3 piece1{ends.p0, ends.p1}, piece2{};
        bool exists1, exists2, inside0, inside1;
        clip_to_antipyramid(piece1, piece2, exists1, exists2, inside0, inside1, fisheye_pyramid);
        if (exists1) draw_piece(piece1, ends, true);
        if (exists2) draw_piece(piece2, ends, true);
      } else if (render_state.field_of_view == 180) {
        show_in_front(ends);
      } else {
        show_in_pyramid(ends, fisheye_pyramid, true);
      }
      return;
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

void show_screen_line(int x0, int y0, int x1, int y1) {
  if (render_state.antialiasing)
    draw_antialiased_line(x0, y0, x1, y1);
  else
    display_line(x0, y0, x1, y1);
}

void show_line(vec3 p0, vec3 p1) { show_segment(segment_ends{p0, p1, nullptr, nullptr}); }

void show_point_data_line(point_data &a, point_data &b) {
  show_segment(segment_ends{vec3{a.x, a.y, a.z}, vec3{b.x, b.y, b.z}, &a, &b});
}

void show_point(vec3 p) {
  if ((render_state.projection == orthographic || render_state.projection == perspective) &&
      p.y < 0)
    return;
  int x, y;
  project_point(p, x, y);
  // Strict on both sides: with a picture 640 wide, columns 1 to 639 are plotted and column 0 is
  // not.
  if (x > 0 && x < picture_width && y > 0 && y < picture_height) display_plot(x, y);
}

void show_box_outline(const vec3 c[8]) {
  // Corner numbers act as three bits, and each edge joins two corners differing in one bit: 5 and
  // 7 differ in the middle one, 4 and 5 in the lowest.
  static constexpr int box_edges[12][2] = {{5, 7}, {7, 3}, {3, 1}, {1, 5}, {4, 6}, {6, 2},
                                           {2, 0}, {0, 4}, {4, 5}, {6, 7}, {2, 3}, {0, 1}};
  for (const auto &e : box_edges) show_line(c[e[0]], c[e[1]]);
}

void show_bounds_outline(const bounds &b) {
  const vec3 *c = b.corners;
  // The square uses corners 0 to 3 in the order 2, 3, 1, 0; plain counting order would draw
  // diagonals.
  switch (b.bounding_kind) {
    case planar:
      show_line(c[2], c[3]);
      show_line(c[3], c[1]);
      show_line(c[1], c[0]);
      show_line(c[0], c[2]);
      return;
    case non_planar: show_box_outline(c); return;
    case infinite_planar:
    case infinite_non_planar: return;
    default: CASE_NOT_HANDLED();
  }
}
