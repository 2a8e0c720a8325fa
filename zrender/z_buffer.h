// Z and parity buffers, and the scan conversion of the pipeline lists.
//
// A z buffer holds the depth of the nearest thing drawn at each pixel
// (infinity when empty; smaller is nearer), with one spare column and one
// spare row. Polygons are filled through an edge table and an active edge
// list per row under a half-open rule: rows with top < y <= bottom of an
// edge, columns with left < x <= right of a span. Spans and lines draw
// where their depth is at most the stored one, points only where it is
// less. A parity buffer adds a second test for hidden-line pictures:
// set_parity toggles every pixel drawn over, not_parity leaves set pixels
// alone. Everything is clamped to the buffer before an index is formed.
#pragma once

#include "base/vectors.h"

#include <cstdint>
#include <vector>

struct z_edge {
  float x, dx;          // at the current row, and per row
  float depth, ddepth;
  vec3 color, dcolor;
  vec3 location, dlocation;
  vec3 parametric, dparametric;
  vec3 surface_vector1, dsurface_vector1;
  vec3 surface_vector2, dsurface_vector2;
  int last_row;
  z_edge *next;
};

// height + 1 rows, row r holding the edges whose first row is r.
using z_edge_table = std::vector<z_edge *>;

struct z_buffer {
  int width, height;
  int element_size;  // 4 for depths, 1 for parity bytes
  int row_stride;    // (width + 1) x element size, in bytes
  // The cells, a page block: a new parity buffer's are all clear (0),
  // and its dirty rectangle is empty; a new z buffer's rectangle is the
  // whole buffer, so that its first clear makes every cell infinity.
  float *depths;     // z buffers: (width + 1) x (height + 1)
  std::uint8_t *parities;  // parity buffers: the same count of bytes
  z_edge_table *edge_table;
  int dirty_min_x, dirty_min_y, dirty_max_x, dirty_max_y;  // inclusive
  // Parity buffers: a parity may have been set since the last clear
  // (the buffer was current in set_parity mode); a clear of one that was
  // not leaves its cells, all still clear, untouched.
  bool written;
  int id;  // 1..16
  z_buffer *next;
};
using parity_buffer = z_buffer;

enum z_mode : int { flat_z_mode, gouraud_z_mode };
enum parity_mode : int { no_parity, set_parity, not_parity };

constexpr int max_z_buffers = 16;

// Run start: no buffers, modes 0, empty edge rows and free lists.
void init_z_buffers();

int open_z_buffer(int width, int height);
int open_parity_buffer(int width, int height);
void select_z_buffer(int id);
void select_parity_buffer(int id);
void close_z_buffer(int id);  // kept without a caller: nothing calls it yet
// The current records (none before the first open); the phong scan
// converter draws into them too.
z_buffer *current_z_buffer();
parity_buffer *current_parity_buffer();  // kept without a caller: a test entry
// Empties the dirty rectangle of the current buffer.
void clear_z_buffer();
void clear_parity_buffer();

void set_z_mode(int mode);
int get_z_mode();
void set_parity_mode(int mode);
int get_parity_mode();
void print_z_mode(int mode);  // kept without a caller: a debugging aid
void print_parity_mode(int mode);  // kept without a caller: a debugging aid

// The edges of the whole polygon list; frees the list.
void build_z_edges();
// Fills the edges built, by z mode and the list's colour kind.
void z_render_polygons();
// For a polygon list still to be made, all of whose vertices are finite
// and lie in the box given: true when none of its edges would cross a row
// of the edge table and the buffer, so that building and filling it would
// draw nothing. z_stand_for_missed_polygons then leaves what building it
// would have left: the dirty rectangles grown by the box, the list's
// colour kind, and for a one-colour list the display colour set to colour
// (its first vertex's).
// The box of the vertices added to it, empty until the first.
struct z_box {
  bool empty = true;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  void add(float x, float y) {
    if (empty) {
      min_x = max_x = x, min_y = max_y = y;
      empty = false;
      return;
    }
    if (x < min_x) min_x = x;
    if (x > max_x) max_x = x;
    if (y < min_y) min_y = y;
    if (y > max_y) max_y = y;
  }
};
bool z_box_misses_rows(const z_box &box);
void z_stand_for_missed_polygons(const z_box &box, int color_kind, vec3 color);
// The same by whole pixels, for vertices whose pixels are found once and
// shared by several polygons. A vertex's pixel box holds its row (the
// floor of its y) as both rows, and as its dirty pixels its x and y
// truncated and its x + 1 and y + 1 truncated; a box of several vertices
// holds the least of each low and the greatest of each high, which are
// what z_box gives for the box of the same vertices (the floor and the
// truncation never decrease). Its columns are the floors of x less and
// plus column_margin (0 and 1 for an x beyond column_reach): edges that
// start and end between the same two columns with room for their
// stepping's rounding fill no pixel.
constexpr double column_margin = 1.0 / 64;
constexpr float column_reach = 4096;
struct z_pixel_box {
  int top_row, bottom_row;
  int min_x, min_y, max_x, max_y;
  int left_column, right_column;

  void add(const z_pixel_box &b) {
    if (b.top_row < top_row) top_row = b.top_row;
    if (b.bottom_row > bottom_row) bottom_row = b.bottom_row;
    if (b.left_column < left_column) left_column = b.left_column;
    if (b.right_column > right_column) right_column = b.right_column;
    if (b.min_x < min_x) min_x = b.min_x;
    if (b.min_y < min_y) min_y = b.min_y;
    if (b.max_x > max_x) max_x = b.max_x;
    if (b.max_y > max_y) max_y = b.max_y;
  }
};
// The pixel box of one finite vertex at (x, y); inline for the plain
// conversions that serve well inside the held range, out of line beyond.
z_pixel_box z_vertex_pixels_held(float x, float y);
inline int z_floor_near(double v) {
  const int i = int(v);
  return double(i) > v ? i - 1 : i;
}
inline z_pixel_box z_vertex_pixels(float x, float y) {
  if (!(x > -column_reach && x < column_reach && y > -column_reach && y < column_reach))
    return z_vertex_pixels_held(x, y);
  // From the floors and what lies above them, all exact in double: at or
  // above 0 the truncation is the floor, and the truncation of the next
  // coordinate the floor plus 1.
  const int row = z_floor_near(y), column = z_floor_near(x);
  const double above = double(x) - column;
  return z_pixel_box{row,
                     row,
                     x >= 0 ? column : int(x),
                     y >= 0 ? row : int(y),
                     x >= 0 ? column + 1 : int(double(x) + 1),
                     y >= 0 ? row + 1 : int(double(y) + 1),
                     above < column_margin ? column - 1 : column,
                     above + column_margin >= 1 ? column + 1 : column};
}
// The rows of the box are those of z_box_misses_rows.
bool z_pixels_miss_rows(const z_pixel_box &box);
// Those, or at most four rows apart and between the same two columns:
// building and filling the polygons of the box would draw nothing.
bool z_pixels_fill_nothing(const z_pixel_box &box);
void z_stand_for_missed_pixels(const z_pixel_box &box, int color_kind, vec3 color);
// Draws every polyline of the line list and frees it.
void z_render_lines();
// Plots the point list and frees it.
void z_plot_points();

// What the pixel-shading scan converter shares with this module: the
// rows the built edges cover (false when none), the edges starting on a
// row, the active edge list, the list's colour kind, and the return of
// spent edges; end_z_edge_rows forgets the rows once they are scanned.
bool z_edge_rows(int &first, int &last);
z_edge *&z_row_edges(int row);
z_edge *&z_active_edge_list();
void release_z_edge(z_edge *e);
void end_z_edge_rows();
// The depth and parity tests of one pixel, clamped to the buffer: true
// when it is drawn (its depth then stored); set_parity toggles it either
// way.
bool z_test_pixel(int x, int y, float depth);
// The part t0..t1 (of 0..1) of the segment from a to b that lies within a
// pixel of the current buffer; false when none does.
bool z_segment_range(double ax, double ay, double bx, double by, double &t0, double &t1);
// Grows the dirty rectangles of the current buffers by the pixel.
void grow_z_dirty(float x, float y);
// Exact per-vertex locations and parametric coordinates are carried
// weighted by the vertex depth in views where depth is the reciprocal of
// a distance, so that they interpolate correctly in perspective; in
// parallel views they interpolate linearly (weight 1). The weight of a
// depth and the factor that undoes it (1 for a zero depth).
float z_location_weight(float depth);
float z_location_unweight(float depth);

// Small operations.
z_edge *&edge_row(z_edge_table &table, int row);
float *z_cell(z_buffer *buffer, int x, int y);
std::uint8_t *parity_cell(parity_buffer *buffer, int x, int y);
z_edge *new_z_edge();
void sort_edges_by_x(z_edge *&holder);
// One row of a scan through an active edge list: the edges starting on
// the row join the list, which is then sorted by x; after the row's spans,
// the edges ending on it are released and the others stepped.
void activate_row_edges(z_edge *&row, z_edge *&active);
template <typename Step>
void step_active_edges(z_edge *&active, int row, Step step) {
  for (z_edge **link = &active; *link;) {
    z_edge *e = *link;
    if (e->last_row == row) {
      *link = e->next;
      release_z_edge(e);
      continue;
    }
    step(e);
    link = &e->next;
  }
}
