// Z and parity buffers, and the scan conversion of the pipeline lists.
#include "zrender/z_buffer.h"

#include "platform/page_blocks.h"
#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "base/id_table.h"
#include "base/line_walk.h"
#include "base/record_blocks.h"
#include "display/color_lanes.h"
#include "display/display.h"
#include "scene/attributes.h"
#include "scene/state_vars.h"
#include "zrender/z_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const char *const z_mode_names[] = {"flat_z_mode", "gouraud_z_mode"};
const char *const parity_mode_names[] = {"no_parity", "set_parity", "not_parity"};

constexpr int empty_min = 32767;

// The buffers of one kind, named by ids 1..16; a closed buffer's id is
// handed out again before a new one.
struct buffer_kind {
  const char *overflow;  // "Error - opened too many ..."
  const char *bad_id;    // "Error - invalid ... id"
  int element_size;
  id_table<z_buffer, max_z_buffers> ids;
  z_buffer *current;
};

buffer_kind depth_kind = {"Error - opened too many z buffers\n", "Error - invalid z buffer id\n",
                          4, {}, nullptr};
buffer_kind parity_kind = {"Error - opened too many parity buffers\n",
                           "Error - invalid parity buffer id\n", 1, {}, nullptr};

record_list<z_buffer> buffer_records;
record_pool<z_edge> edge_records;

z_edge_table *current_table;
z_edge *active_edges;
int current_z_mode, current_parity_mode;
int min_row = empty_min, max_row = -1;
int list_color_kind;

// Conversion to int toward zero that is defined for every float: not a
// number counts as 0 and magnitudes are held far beyond any picture.
int safe_trunc(double v) {
  const double limit = 1 << 30;
  if (std::isnan(v)) return 0;
  if (v > limit) return int(limit);
  if (v < -limit) return int(-limit);
  return int(v);
}

// The same toward minus infinity: the floor, held as safe_trunc holds it.
int safe_floor(double v) {
  const double limit = 1 << 30;
  if (!(v > -limit && v < limit)) return std::isnan(v) ? 0 : v > 0 ? int(limit) : int(-limit);
  int i = int(v);
  return double(i) > v ? i - 1 : i;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void empty_dirty(z_buffer *b) {
  b->dirty_min_x = b->dirty_min_y = empty_min;
  b->dirty_max_x = b->dirty_max_y = -1;
}

// Both dirty rectangles grown by the pixels (x0, y0) and (x1, y1), where
// x0 <= x1 and y0 <= y1.
void grow_dirty_span(z_buffer *b, int x0, int y0, int x1, int y1) {
  if (!b) return;
  if (x0 < b->dirty_min_x) b->dirty_min_x = x0;
  if (x1 > b->dirty_max_x) b->dirty_max_x = x1;
  if (y0 < b->dirty_min_y) b->dirty_min_y = y0;
  if (y1 > b->dirty_max_y) b->dirty_max_y = y1;
}

void grow_dirty_span(int x0, int y0, int x1, int y1) {
  grow_dirty_span(depth_kind.current, x0, y0, x1, y1);
  grow_dirty_span(parity_kind.current, x0, y0, x1, y1);
}

// The dirty pixels of a box: its low pixel and the one past its high.
z_pixel_box pixels_of(const z_box &box) {
  const bool reached = box.min_x > -column_reach && box.max_x < column_reach;
  return z_pixel_box{safe_floor(box.min_y),
                     safe_floor(box.max_y),
                     safe_trunc(box.min_x),
                     safe_trunc(box.min_y),
                     safe_trunc(double(box.max_x) + 1),
                     safe_trunc(double(box.max_y) + 1),
                     reached ? z_floor_near(box.min_x - column_margin) : 0,
                     reached ? z_floor_near(box.max_x + column_margin) : 1};
}

void grow_dirty_by(const z_pixel_box &box) {
  grow_dirty_span(box.min_x, box.min_y, box.max_x, box.max_y);
}

// By the box of the vertices that the edges of a list start from: every
// such vertex grows both dirty rectangles by its pixel and the next one,
// which for finite vertices is the box's low pixel and the one past its
// high.
void grow_dirty_by(const z_box &box) {
  if (box.empty) return;
  grow_dirty_by(pixels_of(box));
}

void grow_dirty_by(float x, float y) {
  z_box box;
  box.add(x, y);
  grow_dirty_by(box);
}

// The bytes of a buffer's cells: (width + 1) x (height + 1) elements.
std::size_t cell_bytes(const z_buffer *b) {
  return std::size_t(b->width + 1) * std::size_t(b->height + 1) * std::size_t(b->element_size);
}

int open_buffer(buffer_kind &kind, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  z_buffer *b = buffer_records.take();
  b->id = kind.ids.add(b);
  if (b->id == 0) {
    buffer_records.give(b);
    table_stop(kind.overflow);
  }
  b->next = nullptr;
  b->width = width;
  b->height = height;
  b->element_size = kind.element_size;
  b->row_stride = (width + 1) * kind.element_size;
  b->depths = nullptr;
  b->parities = nullptr;
  b->written = false;
  void *cells = take_page_block(cell_bytes(b));
  if (!cells) FAILED_MALLOC();
  if (kind.element_size == 4)
    b->depths = static_cast<float *>(cells);
  else
    b->parities = static_cast<std::uint8_t *>(cells);
  b->edge_table = new (std::nothrow) z_edge_table(std::size_t(height + 1), nullptr);
  if (!b->edge_table) FAILED_MALLOC();
  if (b->parities) {
    // A page block comes zeroed, every parity clear: nothing to clear, so
    // a picture that draws no hidden lines never touches its pages.
    empty_dirty(b);
  } else {
    // Empty depths are not zero: the first clear writes them all.
    b->dirty_min_x = b->dirty_min_y = 0;
    b->dirty_max_x = width;
    b->dirty_max_y = height;
  }
  return b->id;
}

// The cells of a buffer go back to the page blocks.
void give_cells(z_buffer *b) {
  give_page_block(b->depths ? static_cast<void *>(b->depths) : b->parities, cell_bytes(b));
  b->depths = nullptr;
  b->parities = nullptr;
}

z_buffer *checked_buffer(buffer_kind &kind, int id) {
  z_buffer *b = kind.ids.at(id);
  if (!b) table_stop(kind.bad_id);
  return b;
}

// A parity is set only in set_parity mode, and only in the current
// parity buffer: one that has not been current in that mode since it was
// last cleared is still clear.
void mark_parities_written() {
  if (parity_kind.current && current_parity_mode == set_parity) parity_kind.current->written = true;
}

void select_buffer(buffer_kind &kind, int id) {
  kind.current = checked_buffer(kind, id);
  current_table = kind.current->edge_table;
  mark_parities_written();
}

void close_buffer(buffer_kind &kind, int id) {
  z_buffer *b = checked_buffer(kind, id);
  give_cells(b);
  if (current_table == b->edge_table) current_table = nullptr;
  delete b->edge_table;
  b->edge_table = nullptr;
  if (kind.current == b) kind.current = nullptr;
  kind.ids.remove(id);
  buffer_records.give(b);
}

void clear_buffer(z_buffer *b) {
  if (!b) return;
  int x0 = clamp(b->dirty_min_x, 0, b->width), x1 = clamp(b->dirty_max_x, 0, b->width);
  int y0 = clamp(b->dirty_min_y, 0, b->height), y1 = clamp(b->dirty_max_y, 0, b->height);
  if (b->dirty_min_x > b->dirty_max_x || b->dirty_min_y > b->dirty_max_y) return;
  if (b->parities && !b->written) {
    // Drawn over without setting a parity: every cell is still clear.
    empty_dirty(b);
    return;
  }
  const std::size_t count = std::size_t(x1 - x0 + 1);
  for (int y = y0; y <= y1; y++) {
    if (b->depths)
      std::fill_n(z_cell(b, x0, y), count, infinity);
    else
      std::memset(parity_cell(b, x0, y), 0, count);
  }
  empty_dirty(b);
  b->written = false;
  mark_parities_written();
}

// The records are forgotten with their blocks; their cells go back to the
// page blocks and their edge tables to the heap.
void forget_buffers(buffer_kind &kind) {
  kind.ids.each([](z_buffer *b) {
    give_cells(b);
    delete b->edge_table;
  });
  kind.ids.clear();
  kind.current = nullptr;
}

}  // namespace

void init_z_buffers() {
  forget_buffers(depth_kind);
  forget_buffers(parity_kind);
  buffer_records.reset();
  edge_records.reset();
  current_table = nullptr;
  active_edges = nullptr;
  current_z_mode = flat_z_mode;
  current_parity_mode = no_parity;
  min_row = empty_min;
  max_row = -1;
  list_color_kind = one_color;
}

int open_z_buffer(int width, int height) {
  int id = open_buffer(depth_kind, width, height);
  select_z_buffer(id);
  return id;
}

int open_parity_buffer(int width, int height) {
  int id = open_buffer(parity_kind, width, height);
  select_parity_buffer(id);
  return id;
}

void select_z_buffer(int id) { select_buffer(depth_kind, id); }
void select_parity_buffer(int id) { select_buffer(parity_kind, id); }
void close_z_buffer(int id) { close_buffer(depth_kind, id); }
z_buffer *current_z_buffer() { return depth_kind.current; }
parity_buffer *current_parity_buffer() { return parity_kind.current; }
void clear_z_buffer() { clear_buffer(depth_kind.current); }
void clear_parity_buffer() { clear_buffer(parity_kind.current); }

void set_z_mode(int mode) { current_z_mode = mode; }
int get_z_mode() { return current_z_mode; }
void set_parity_mode(int mode) {
  current_parity_mode = mode;
  mark_parities_written();
}
int get_parity_mode() { return current_parity_mode; }
void print_z_mode(int mode) { PRINT_ENUM(z_mode_names, mode); }
void print_parity_mode(int mode) { PRINT_ENUM(parity_mode_names, mode); }

z_edge *&edge_row(z_edge_table &table, int row) { return table[std::size_t(row)]; }

float *z_cell(z_buffer *buffer, int x, int y) {
  return buffer->depths + std::size_t(y) * std::size_t(buffer->width + 1) + std::size_t(x);
}

std::uint8_t *parity_cell(parity_buffer *buffer, int x, int y) {
  return buffer->parities + std::size_t(y) * std::size_t(buffer->row_stride) + std::size_t(x);
}

z_edge *new_z_edge() { return edge_records.take(); }

static z_edge *merge_by_x(z_edge *a, z_edge *b) {
  z_edge head{}, *tail = &head;
  while (a && b) {
    z_edge *&smaller = a->x <= b->x ? a : b;
    tail->next = smaller;
    tail = smaller;
    smaller = smaller->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

void activate_row_edges(z_edge *&row, z_edge *&active) {
  while (row) {
    z_edge *e = row;
    row = e->next;
    e->next = active;
    active = e;
  }
  sort_edges_by_x(active);
}

void sort_edges_by_x(z_edge *&holder) {
  if (!holder || !holder->next) return;
  // Two edges, as a span of one polygon mostly has: the merge below would
  // put the second first only when its x is below the first's.
  if (!holder->next->next) {
    z_edge *a = holder, *b = holder->next;
    if (!(a->x <= b->x)) {
      b->next = a;
      a->next = nullptr;
      holder = b;
    }
    return;
  }
  // Already in order, as the edges of a row mostly stay from the row
  // before: each x at most the next (so none is a NaN), which the stable
  // merge below would leave as it is.
  const z_edge *e = holder;
  while (e->next && e->x <= e->next->x) e = e->next;
  if (!e->next) return;
  z_edge *slow = holder, *fast = holder->next;
  while (fast && fast->next) {
    slow = slow->next;
    fast = fast->next->next;
  }
  z_edge *second = slow->next;
  slow->next = nullptr;
  sort_edges_by_x(holder);
  sort_edges_by_x(second);
  holder = merge_by_x(holder, second);
}


// The rows that the current buffers and edge table share.
static int last_buffer_row() {
  int rows = current_table ? int(current_table->size()) - 1 : -1;
  if (depth_kind.current && depth_kind.current->height < rows) rows = depth_kind.current->height;
  return rows;
}

static void release_edge_rows() {
  if (current_table && min_row <= max_row) {
    for (int r = min_row; r <= max_row && r < int(current_table->size()); r++) {
      if (r < 0) continue;
      for (z_edge *e = (*current_table)[std::size_t(r)]; e;) {
        z_edge *next = e->next;
        edge_records.give(e);
        e = next;
      }
      (*current_table)[std::size_t(r)] = nullptr;
    }
  }
  min_row = empty_min;
  max_row = -1;
}

// The edge from v to w, whose rows (the floors of their y) are given;
// nothing when it crosses no row of the buffer up to last_row_of_buffer.
static void add_z_edge(int kind, const z_vertex &v, const z_vertex &w, int v_row, int w_row,
                       int last_row_of_buffer) {
  bool v_on_top = v.y <= w.y;
  const z_vertex &top = v_on_top ? v : w, &bottom = v_on_top ? w : v;
  int first = (v_on_top ? v_row : w_row) + 1, last = v_on_top ? w_row : v_row;
  first = first < 0 ? 0 : first;
  if (last > last_row_of_buffer) last = last_row_of_buffer;
  if (first > last) return;
  float inv = 1 / (bottom.y - top.y), frac = float(first) - top.y;
  z_edge *e = new_z_edge();
  e->dx = (bottom.x - top.x) * inv;
  e->x = top.x + e->dx * frac;
  e->ddepth = (bottom.z - top.z) * inv;
  e->depth = top.z + e->ddepth * frac;
  auto carry = [&](vec3 a, vec3 b, vec3 &value, vec3 &step) {
    step = vec3_scale(vec3_subtract(b, a), inv);
    value = vec3_add(a, vec3_scale(step, frac));
  };
  if (kind != one_color) carry(top.color, bottom.color, e->color, e->dcolor);
  if (kind == exact_values) {
    float wt = z_location_weight(top.z), wb = z_location_weight(bottom.z);
    carry(vec3_scale(top.location, wt), vec3_scale(bottom.location, wb), e->location,
          e->dlocation);
    carry(vec3_scale(top.parametric, wt), vec3_scale(bottom.parametric, wb), e->parametric,
          e->dparametric);
    carry(top.surface_vector1, bottom.surface_vector1, e->surface_vector1, e->dsurface_vector1);
    carry(top.surface_vector2, bottom.surface_vector2, e->surface_vector2, e->dsurface_vector2);
  }
  e->last_row = last;
  z_edge *&row = edge_row(*current_table, first);
  e->next = row;
  row = e;
  if (first < min_row) min_row = first;
  if (last > max_row) max_row = last;
}

static bool finite_vertex(const z_vertex &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void build_z_edges() {
  z_polygon *head = z_polygon_list;
  // A one-colour list is one face, maybe cut in pieces by a wide view's
  // split, whose first pieces may have been clipped away: its colour is
  // that of the first vertex of the first piece left.
  const z_polygon *colored = head;
  while (colored && !colored->first) colored = colored->next;
  if (head && head->color_kind == one_color && colored)
    display_set_color(colored->first->color.x, colored->first->color.y, colored->first->color.z);
  release_edge_rows();
  list_color_kind = head ? head->color_kind : one_color;
  if (current_table) {
    int last_row = last_buffer_row();
    z_box box;
    for (z_polygon *p = head; p; p = p->next) {
      bool finite = true;
      for (const z_vertex *v = p->first; v; v = v->next) finite = finite && finite_vertex(*v);
      if (!finite || !p->first) continue;  // nothing non-finite reaches the scan
      // Each vertex's row once: it starts one edge and ends another.
      const int first_row = safe_floor(p->first->y);
      int row = first_row;
      for (const z_vertex *v = p->first; v; v = v->next) {
        box.add(v->x, v->y);
        int next_row = v->next ? safe_floor(v->next->y) : first_row;
        add_z_edge(list_color_kind, *v, v->next ? *v->next : *p->first, row, next_row, last_row);
        row = next_row;
      }
    }
    grow_dirty_by(box);
  }
  free_z_polygons(z_polygon_list);
}

// The pixel passes the depth test (and the parity test) and is drawn; in
// set_parity mode every pixel tested toggles.
static bool pass_pixel(float *cell, std::uint8_t *parity, float depth) {
  bool drawn = depth <= *cell;
  if (parity && current_parity_mode != no_parity) {
    if (*parity) drawn = false;
    if (current_parity_mode == set_parity) *parity ^= 1;
  }
  if (drawn) *cell = depth;
  return drawn;
}

static std::uint8_t *parity_at(int x, int y) {
  parity_buffer *p = parity_kind.current;
  if (!p || current_parity_mode == no_parity || x > p->width || y > p->height) return nullptr;
  return parity_cell(p, x, y);
}

// The columns of a span inside the buffer, and the depth at the first.
static bool span_columns(const z_edge *l, const z_edge *r, int &x0, int &x1, float &slope) {
  z_buffer *b = depth_kind.current;
  slope = l->x == r->x ? 0 : (l->depth - r->depth) / (l->x - r->x);
  x0 = safe_floor(l->x) + 1;
  x1 = safe_floor(r->x);
  if (x0 < 0) x0 = 0;
  if (x1 > b->width) x1 = b->width;
  return x0 <= x1;
}

// The depth and parity cells of row y for the span tests: the parity row
// only while a parity test applies, up to its last column.
struct span_cells {
  float *depths;
  std::uint8_t *parities;
  int parity_last;

  std::uint8_t *parity(int x) const { return parities && x <= parity_last ? parities + x : nullptr; }
};

static span_cells cells_of_row(int y) {
  span_cells c{z_cell(depth_kind.current, 0, y), nullptr, -1};
  parity_buffer *p = parity_kind.current;
  if (p && current_parity_mode != no_parity && y <= p->height) {
    c.parities = parity_cell(p, 0, y);
    c.parity_last = p->width;
  }
  return c;
}

static void flat_span(const z_edge *l, const z_edge *r, int y) {
  int x0, x1;
  float slope;
  if (!span_columns(l, r, x0, x1, slope)) return;
  const span_cells cells = cells_of_row(y);
  float depth = l->depth + slope * (float(x0) - l->x);
  int run = -1;
  for (int x = x0; x <= x1; x++, depth += slope) {
    if (pass_pixel(cells.depths + x, cells.parity(x), depth)) {
      if (run < 0) run = x;
    } else if (run >= 0) {
      display_span(run, x - 1, y);
      run = -1;
    }
  }
  if (run >= 0) display_span(run, x1, y);
}

// Each run of drawn pixels goes to the display as one row of drawn
// words, made here as the display would make them from the colours, which
// draws as setting each colour and plotting its pixel would. The loop is
// made twice, with and without a parity row to test.
template <bool with_parity>
static void gouraud_pixels(const span_cells &cells, int x0, int x1, int y, float depth,
                           float slope, vec3 color, vec3 step) {
  constexpr int run_capacity = 256;
  std::uint32_t run[run_capacity];
  int run_x = 0, run_count = 0;
#if defined(__SSE2__)
  // The colour steps in lanes, each lane's sum that of vec3_add.
  __m128 lanes = colour_lanes(color), first = lanes, last = lanes;
  const __m128 lane_step = colour_lanes(step);
  const auto flush = [&] {
    display_plot_words(run_x, y, run, run_count, lanes_colour(first), lanes_colour(last));
    run_count = 0;
  };
  for (int x = x0; x <= x1; x++, depth += slope, lanes = _mm_add_ps(lanes, lane_step)) {
#else
  vec3 first = color, last = color;
  const auto flush = [&] {
    display_plot_words(run_x, y, run, run_count, first, last);
    run_count = 0;
  };
  for (int x = x0; x <= x1; x++, depth += slope, color = vec3_add(color, step)) {
#endif
    float *cell = cells.depths + x;
    const bool drawn = with_parity ? pass_pixel(cell, cells.parity(x), depth) : depth <= *cell;
    if (drawn) {
      if (!with_parity) *cell = depth;
      if (run_count == run_capacity) flush();
#if defined(__SSE2__)
      if (run_count == 0) {
        run_x = x;
        first = lanes;
      }
      last = lanes;
      run[run_count++] = pack_lanes(clamp_lanes(lanes));
#else
      if (run_count == 0) {
        run_x = x;
        first = color;
      }
      last = color;
      run[run_count++] = drawn_color_word(color);
#endif
    } else if (run_count > 0) {
      flush();
    }
  }
  if (run_count > 0) flush();
}

static void gouraud_span(const z_edge *l, const z_edge *r, int y) {
  int x0, x1;
  float slope;
  if (!span_columns(l, r, x0, x1, slope)) return;
  const span_cells cells = cells_of_row(y);
  float depth = l->depth + slope * (float(x0) - l->x);
  vec3 step = l->x == r->x ? vec3_zero : vec3_scale(vec3_subtract(l->color, r->color), 1 / (l->x - r->x));
  vec3 color = vec3_add(l->color, vec3_scale(step, float(x0) - l->x));
  if (cells.parities)
    gouraud_pixels<true>(cells, x0, x1, y, depth, slope, color, step);
  else
    gouraud_pixels<false>(cells, x0, x1, y, depth, slope, color, step);
}

static void scan_polygons(bool gouraud) {
  if (!current_table || !depth_kind.current) {
    release_edge_rows();
    return;
  }
  for (int y = min_row; y <= max_row; y++) {
    activate_row_edges(edge_row(*current_table, y), active_edges);
    for (z_edge *l = active_edges; l && l->next; l = l->next->next) {
      if (gouraud)
        gouraud_span(l, l->next, y);
      else
        flat_span(l, l->next, y);
    }
    step_active_edges(active_edges, y, [gouraud](z_edge *e) {
      e->x += e->dx;
      e->depth += e->ddepth;
      if (gouraud) e->color = vec3_add(e->color, e->dcolor);
    });
  }
  min_row = empty_min;
  max_row = -1;
}

z_pixel_box z_vertex_pixels_held(float x, float y) { return pixels_of(z_box{false, x, y, x, y}); }

bool z_pixels_miss_rows(const z_pixel_box &box) {
  if (box.top_row == box.bottom_row || !current_table) return true;
  return box.bottom_row < 0 || box.top_row >= last_buffer_row();
}

bool z_box_misses_rows(const z_box &box) { return z_pixels_miss_rows(pixels_of(box)); }

// Between two columns every edge's x at every row it crosses stays within
// a margin of its ends' (the rounding of its first x and of each step is
// far below column_margin over four rows within column_reach): both edges
// of every span lie in one column and the span's first pixel comes after
// its last.
bool z_pixels_fill_nothing(const z_pixel_box &box) {
  if (z_pixels_miss_rows(box)) return true;
  return box.left_column == box.right_column && box.bottom_row - box.top_row <= 4;
}

// What building an unfilled list leaves but its dirty pixels.
static void stand_for_missed_list(int color_kind, vec3 color) {
  if (color_kind == one_color) display_set_color(color.x, color.y, color.z);
  release_edge_rows();
  list_color_kind = color_kind;
}

void z_stand_for_missed_polygons(const z_box &box, int color_kind, vec3 color) {
  stand_for_missed_list(color_kind, color);
  if (current_table) grow_dirty_by(box);
}

void z_stand_for_missed_pixels(const z_pixel_box &box, int color_kind, vec3 color) {
  stand_for_missed_list(color_kind, color);
  if (current_table) grow_dirty_by(box);
}

void z_render_polygons() {
  switch (current_z_mode) {
    case flat_z_mode:
      scan_polygons(false);
      return;
    case gouraud_z_mode:
      switch (list_color_kind) {
        case one_color:
          scan_polygons(false);
          return;
        case vertex_colors:
          scan_polygons(true);
          return;
        case exact_values:
          return;  // the pixel-shading renderers scan these themselves
        default:
          CASE_NOT_HANDLED();
      }
    default:
      CASE_NOT_HANDLED();
  }
}

// The end values of a line segment: pixel position, depth and colour.
struct line_end {
  double x, y, depth;
  vec3 color;
};

// Cuts the segment to just around the buffer, so that the walk stays
// bounded whatever the ends: false when nothing of it is near.
static bool trim_segment(line_end &a, line_end &b) {
  double t0, t1;
  if (!z_segment_range(a.x, a.y, b.x, b.y, t0, t1)) return false;
  line_end start = a, end = b;
  auto at = [&](double t) {
    return line_end{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.depth + (b.depth - a.depth) * t,
                    vec3_add(a.color, vec3_scale(vec3_subtract(b.color, a.color), t))};
  };
  if (t0 > 0) start = at(t0);
  if (t1 < 1) end = at(t1);
  a = start;
  b = end;
  return true;
}

static void z_segment(const z_vertex &va, const z_vertex &vb, bool gouraud) {
  line_end a{va.x, va.y, va.z, va.color}, b{vb.x, vb.y, vb.z, vb.color};
  if (!gouraud) display_set_color(va.color.x, va.color.y, va.color.z);
  if (!trim_segment(a, b)) return;
  int x0 = safe_floor(a.x + 0.5), y0 = safe_floor(a.y + 0.5);
  int x1 = safe_floor(b.x + 0.5), y1 = safe_floor(b.y + 0.5);
  int ax = std::abs(x1 - x0), ay = std::abs(y1 - y0);
  // One step of depth and colour a pixel, along the major axis.
  double change = b.depth - a.depth;
  float depth_step = ax >= ay ? (ax ? float(change / ax) : 0) : float(change / ay);
  vec3 color_change = vec3_subtract(b.color, a.color);
  vec3 color_step = ax >= ay ? (ax ? vec3_scale(color_change, 1.0 / ax) : vec3_zero)
                             : vec3_scale(color_change, 1.0 / ay);
  float depth = float(a.depth);
  vec3 color = a.color;
  z_buffer *buf = depth_kind.current;
  walk_line(x0, y0, x1, y1, true, [&](int x, int y) {
    if (x >= 0 && y >= 0 && x <= buf->width && y <= buf->height &&
        pass_pixel(z_cell(buf, x, y), parity_at(x, y), depth)) {
      if (gouraud) display_set_color(color.x, color.y, color.z);
      display_plot(x, y);
    }
    depth += depth_step;
    if (gouraud) color = vec3_add(color, color_step);
  });
}

void z_render_lines() {
  bool gouraud = current_z_mode == gouraud_z_mode;
  for (z_polygon *p = z_line_list; p; p = p->next) {
    bool finite = true;
    for (const z_vertex *v = p->first; v; v = v->next) {
      grow_dirty_by(v->x, v->y);
      finite = finite && finite_vertex(*v);
    }
    if (!finite || !depth_kind.current) continue;
    for (const z_vertex *v = p->first; v && v->next; v = v->next) z_segment(*v, *v->next, gouraud);
  }
  free_z_polygons(z_line_list);
}

void z_plot_points() {
  z_buffer *buf = depth_kind.current;
  for (const z_vertex *v = z_point_list ? z_point_list->first : nullptr; v; v = v->next) {
    if (!finite_vertex(*v)) continue;
    int px = safe_trunc(v->x), py = safe_trunc(v->y);
    grow_dirty_by(v->x, v->y);
    if (!buf || px < 0 || py < 0 || px > buf->width || py > buf->height) continue;
    float *cell = z_cell(buf, px, py);
    if (v->z < *cell) {
      display_set_color(v->color.x, v->color.y, v->color.z);
      display_plot(px, py);
      *cell = v->z;
    }
  }
  free_z_polygon(z_point_list);
}

bool z_edge_rows(int &first, int &last) {
  first = min_row;
  last = max_row;
  return current_table && depth_kind.current && min_row <= max_row;
}

z_edge *&z_row_edges(int row) { return edge_row(*current_table, row); }
z_edge *&z_active_edge_list() { return active_edges; }
void release_z_edge(z_edge *e) { edge_records.give(e); }

void end_z_edge_rows() {
  if (!current_table || !depth_kind.current) {
    release_edge_rows();
    return;
  }
  min_row = empty_min;
  max_row = -1;
}

bool z_test_pixel(int x, int y, float depth) {
  z_buffer *b = depth_kind.current;
  if (!b || x < 0 || y < 0 || x > b->width || y > b->height) return false;
  return pass_pixel(z_cell(b, x, y), parity_at(x, y), depth);
}

void grow_z_dirty(float x, float y) { grow_dirty_by(x, y); }

float z_location_weight(float depth) { return render_state.projection == orthographic ? 1 : depth; }

float z_location_unweight(float depth) {
  if (render_state.projection == orthographic || depth == 0) return 1;
  return 1 / depth;
}

bool z_segment_range(double ax, double ay, double bx, double by, double &t0, double &t1) {
  z_buffer *buf = depth_kind.current;
  t0 = 0, t1 = 1;
  if (!buf) return false;
  double lo[2] = {-1, -1}, hi[2] = {buf->width + 1.0, buf->height + 1.0};
  double p[2] = {ax, ay}, d[2] = {bx - ax, by - ay};
  for (int axis = 0; axis < 2; axis++) {
    if (d[axis] == 0) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return false;
      continue;
    }
    double ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
  }
  return t0 <= t1;
}
