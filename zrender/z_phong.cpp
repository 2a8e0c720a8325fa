#include "zrender/z_phong.h"

#include "platform/frame_pump.h"
#include "platform/page_blocks.h"
#include "platform/thread_states.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/line_walk.h"
#include "display/display.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "scene/threads/pixel_batches.h"
#include "scene/threads/pixel_threads.h"
#include "zrender/shade_calls.h"
#include "zrender/z_picture_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {
// The five vectors a pixel interpolates.
struct pixel_values {
  vec3 normal, location, parametric, vector1, vector2;
};

void step(pixel_values &v, const pixel_values &d) {
  v.normal = vec3_add(v.normal, d.normal);
  v.location = vec3_add(v.location, d.location);
  v.parametric = vec3_add(v.parametric, d.parametric);
  v.vector1 = vec3_add(v.vector1, d.vector1);
  v.vector2 = vec3_add(v.vector2, d.vector2);
}

pixel_values edge_values(const z_edge &e) {
  return {e.color, e.location, e.parametric, e.surface_vector1, e.surface_vector2};
}

pixel_values scaled(const pixel_values &a, float s) {
  return {vec3_scale(a.normal, s), vec3_scale(a.location, s), vec3_scale(a.parametric, s),
          vec3_scale(a.vector1, s), vec3_scale(a.vector2, s)};
}

pixel_values difference(const pixel_values &a, const pixel_values &b) {
  return {vec3_subtract(a.normal, b.normal), vec3_subtract(a.location, b.location),
          vec3_subtract(a.parametric, b.parametric), vec3_subtract(a.vector1, b.vector1),
          vec3_subtract(a.vector2, b.vector2)};
}

// The colour of a surface's pixel on the hit.
vec3 pixel_colour(const ray_hit &hit, const pixel_values &v) {
  vec3 d = vec3_subtract(v.location, render_state.eye);
  float distance = vec3_length(d);
  vec3 direction = distance > 0 ? vec3_scale(d, 1 / distance) : vec3_zero;
  return shade_hit_pixel(hit, v.location, v.normal, direction, v.parametric, v.vector1,
                         v.vector2, distance);
}

void plot_colour(int x, int y, vec3 c) {
  display_set_color(c.x, c.y, c.z);
  display_plot(x, y);
}

// A surface's pixel that passed the depth test: its place, the face it
// lies on and its values.
struct fragment {
  int x, y;
  const struct face *face;
  point *origin_point;
  pixel_values values;
};

// The pixels of a list, in a page block kept from list to list: it is
// taken once at its final size, a full list and one more row, so that
// listing never copies what it holds nor faults its pages in one by one.
// It grows (keeping what it holds) only when asked to hold more.
struct fragment_block {
  fragment *items = nullptr;
  size_t count = 0, capacity = 0;

  size_t size() const { return count; }
  const fragment &operator[](size_t i) const { return items[i]; }
  void clear() { count = 0; }
  void push_back(const fragment &f) {
    if (count == capacity) hold(capacity ? capacity * 2 : 1024);
    items[count++] = f;
  }
  // Room for at least n pixels.
  void hold(size_t n) {
    if (!try_hold(n)) FAILED_MALLOC();
  }
  // The same, or false with what it holds kept when the memory cannot be
  // had.
  bool try_hold(size_t n) {
    if (n <= capacity) return true;
    if (n > SIZE_MAX / sizeof(fragment)) return false;
    fragment *more = static_cast<fragment *>(take_page_block(n * sizeof(fragment)));
    if (!more) return false;
    if (count) std::memcpy(static_cast<void *>(more), items, count * sizeof(fragment));
    release();
    items = more;
    capacity = n;
    return true;
  }
  void release() {
    if (items) give_page_block(items, capacity * sizeof(fragment));
    items = nullptr;
    capacity = 0;
  }
};
static_assert(std::is_trivially_copyable_v<fragment>);

// A surface's pixels listed to be shaded on the workers, in the order the
// scan passed them. Its serial tells the threads that shade them when to
// copy the render hit.
struct fragment_list {
  bool on = false;
  fragment_block fragments;
  std::vector<int> row_ends;  // the pixels listed as each polygon row ended
  unsigned serial = 0;
};
fragment_list listed;

// The values of the pixel being plotted when the pixels are not listed.
pixel_values plotted;

// Lists of this many pixels or more are shaded as a row ends, so that the
// list stays small.
constexpr size_t fragments_per_list = 1 << 18;

// What a thread that shades listed pixels rewrites as it shades them: its
// copy of the render hit for the list being shaded, and the serial of the
// list it was copied for (0: none, which no list has). The thread-state
// list's reset, as a worker ends and on the main thread at a run's start,
// sets the serial to 0; the copy is made again at the next list.
struct zrender_thread_state {
  unsigned hit_serial;
  ray_hit hit;
};
thread_local constinit zrender_thread_state zrender_thread = {};
static_assert(std::is_trivially_destructible_v<zrender_thread_state>);

void reset_zrender_thread_state() { zrender_thread.hit_serial = 0; }

// The colour of listed pixel i (the pixel batch's pixel (i, 0)), or with
// plotted set that of the pixel being plotted.
vec3 fragment_colour(int i, int plotted_one) {
  if (plotted_one) return pixel_colour(render_hit, plotted);
  const fragment &f = listed.fragments[size_t(i)];
  if (zrender_thread.hit_serial != listed.serial) {
    copy_ray_hit(zrender_thread.hit, render_hit);
    zrender_thread.hit_serial = listed.serial;
  }
  zrender_thread.hit.face = f.face;
  zrender_thread.hit.origin_point = f.origin_point;
  return pixel_colour(zrender_thread.hit, f.values);
}

// A surface's pixel: shaded and plotted, or listed.
void plot_surface_pixel(int x, int y, const pixel_values &values) {
  if (listed.on) {
    listed.fragments.push_back({x, y, render_hit.face, render_hit.origin_point, values});
    return;
  }
  plotted = values;
  plot_colour(x, y, fragment_colour(0, 1));
}

void plot_shaded(int x, int y, vec3 location, vec3 normal, vec3 parametric, vec3 v1, vec3 v2,
                 bool line) {
  vec3 d = vec3_subtract(location, render_state.eye);
  float distance = vec3_length(d);
  vec3 direction = distance > 0 ? vec3_scale(d, 1 / distance) : vec3_zero;
  vec3 c = line ? shade_line_pixel(location, normal, direction, parametric, v1, v2, distance)
                : shade_pixel(location, normal, direction, parametric, v1, v2, distance);
  plot_colour(x, y, c);
}

// Polls and refreshes the window for the rows whose pixels, below the
// given one, are plotted.
void rows_plotted(size_t &row, int up_to) {
  for (; row < listed.row_ends.size() && listed.row_ends[row] <= up_to; row++) {
    poll_events();
    display_update();
  }
}

// Shades the listed pixels on the workers (here, when none can be
// started) and plots them in order, with the window polled and refreshed
// as each row's are; the batch's end hands the shading state that the
// last pixel left back to the main thread, so that it is what one thread
// leaves.
void shade_listed() {
  const int count = int(listed.fragments.size());
  size_t row = 0;
  if (count > 0) {
    listed.serial++;
    pixel_batch *batch = start_pixel_rows(count, 1, fragment_colour, nullptr);
    for (int i = 0; i < count;) {
      const vec3 *colours = nullptr;
      vec3 shaded_here;
      int n = 1;
      if (batch) {
        n = next_traced_colours(batch, colours);
      } else {
        // No worker could be started: the pixels are shaded here.
        shaded_here = fragment_colour(i, 0);
        colours = &shaded_here;
      }
      for (int k = 0; k < n; k++, i++) {
        rows_plotted(row, i);
        const fragment &f = listed.fragments[size_t(i)];
        plot_colour(f.x, f.y, colours[k]);
      }
    }
    end_pixel_batch(batch);
  }
  rows_plotted(row, count);
  listed.fragments.clear();
  listed.row_ends.clear();
}

// Spans are half-open: floor(l.x) < x <= floor(r.x), as the flat and
// gouraud spans, so that every shading covers the same pixels.
void span(const z_edge &l, const z_edge &r, int y) {
  z_buffer *b = current_z_buffer();
  if (y < 0 || y >= b->height) return;
  float dx = l.x - r.x;
  float slope = 0;
  pixel_values values = edge_values(l), steps{};
  if (dx != 0) {
    slope = (l.depth - r.depth) / dx;
    steps = scaled(difference(values, edge_values(r)), 1 / dx);
  }
  auto column = [&](float v) {
    double f = std::floor(double(v));
    return f < -1 ? -1 : f > b->width ? b->width : int(f);
  };
  // The buffer's spare row and column lie outside the picture: nothing
  // there is shaded, so a shader runs once for each pixel it colours.
  int x0 = column(l.x) + 1, x1 = std::min(column(r.x), b->width - 1);
  if (x0 > x1) return;
  float frac = float(x0) - l.x;
  float depth = l.depth + slope * frac;
  step(values, scaled(steps, frac));
  for (int x = x0; x <= x1; x++) {
    if (z_test_pixel(x, y, depth)) {
      float w = z_location_unweight(depth);
      plot_surface_pixel(x, y,
                         {values.normal, vec3_scale(values.location, w),
                          vec3_scale(values.parametric, w), values.vector1, values.vector2});
    }
    depth += slope;
    step(values, steps);
  }
}

bool finite_edge(const z_edge &e) { return std::isfinite(e.x) && std::isfinite(e.depth); }

void spans(z_edge *pairs, int row) {
  for (z_edge *l = pairs; l && l->next; l = l->next->next)
    if (finite_edge(*l) && finite_edge(*l->next)) span(*l, *l->next, row);
}

struct segment_end {
  double x, y, depth;
  pixel_values values;
};

segment_end end_of(const z_vertex &v) {
  return {v.x, v.y, v.z, {v.color, v.location, v.parametric, v.surface_vector1, v.surface_vector2}};
}

segment_end between(const segment_end &a, const segment_end &b, double t) {
  float f = float(t);
  pixel_values v = a.values;
  step(v, scaled(difference(b.values, a.values), f));
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.depth + (b.depth - a.depth) * t, v};
}

// Cuts the segment to just around the buffer so that the walk is bounded.
bool trim(segment_end &a, segment_end &b) {
  double t0, t1;
  if (!z_segment_range(a.x, a.y, b.x, b.y, t0, t1)) return false;
  segment_end start = t0 > 0 ? between(a, b, t0) : a, end = t1 < 1 ? between(a, b, t1) : b;
  a = start;
  b = end;
  return true;
}

void segment(const z_vertex &va, const z_vertex &vb) {
  if (!std::isfinite(va.x) || !std::isfinite(va.y) || !std::isfinite(vb.x) ||
      !std::isfinite(vb.y))
    return;
  segment_end a = end_of(va), b = end_of(vb);
  if (!trim(a, b)) return;
  int x0 = int(std::floor(a.x + 0.5)), y0 = int(std::floor(a.y + 0.5));
  int x1 = int(std::floor(b.x + 0.5)), y1 = int(std::floor(b.y + 0.5));
  int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  float per_step = major ? 1.0f / float(major) : 0;
  float depth_step = float(b.depth - a.depth) * per_step;
  pixel_values values = a.values, steps = scaled(difference(b.values, a.values), per_step);
  float depth = float(a.depth);
  walk_line(x0, y0, x1, y1, true, [&](int x, int y) {
    if (z_test_pixel(x, y, depth))
      plot_shaded(x, y, values.location, values.normal, values.parametric, values.vector1,
                  values.vector2, true);
    depth += depth_step;
    step(values, steps);
  });
}
}  // namespace

void phong_spans(z_edge *pairs, int row) { spans(pairs, row); }
void phong_spans_set_parity(z_edge *pairs, int row) { spans(pairs, row); }
void phong_spans_not_parity(z_edge *pairs, int row) { spans(pairs, row); }
void phong_segment(const z_vertex &a, const z_vertex &b) { segment(a, b); }
void phong_segment_set_parity(const z_vertex &a, const z_vertex &b) { segment(a, b); }
void phong_segment_not_parity(const z_vertex &a, const z_vertex &b) { segment(a, b); }

void phong_scan_polygons() {
  int first, last;
  if (!z_edge_rows(first, last)) {
    end_z_edge_rows();
    return;
  }
  z_edge *&active = z_active_edge_list();
  for (int y = first; y <= last; y++) {
    activate_row_edges(z_row_edges(y), active);
    switch (get_parity_mode()) {
      case no_parity: phong_spans(active, y); break;
      case set_parity: phong_spans_set_parity(active, y); break;
      case not_parity: phong_spans_not_parity(active, y); break;
      default: CASE_NOT_HANDLED();
    }
    step_active_edges(active, y, [](z_edge *e) {
      e->x += e->dx;
      e->depth += e->ddepth;
      e->color = vec3_add(e->color, e->dcolor);
      e->location = vec3_add(e->location, e->dlocation);
      e->parametric = vec3_add(e->parametric, e->dparametric);
      e->surface_vector1 = vec3_add(e->surface_vector1, e->dsurface_vector1);
      e->surface_vector2 = vec3_add(e->surface_vector2, e->dsurface_vector2);
    });
    if (listed.on) {
      listed.row_ends.push_back(int(listed.fragments.size()));
      if (listed.fragments.size() >= fragments_per_list) shade_listed();
    } else {
      poll_events();
      display_update();
    }
  }
  end_z_edge_rows();
}

bool begin_listed_shading() {
  // Its secondary rays may shade other items: their shaders count too.
  listed.on = pixel_thread_count() > 1 && pure_shader(current_attributes.shader) &&
              pure_shader(current_attributes.second_shader) && secondary_shaders_pure();
  // A list is shaded once a row ends with it full, and a row lists at
  // most one pixel per column of the buffer. Where the system will not
  // give that much at once (a limit on the address space), the list grows
  // as it fills instead.
  if (listed.on && current_z_buffer())
    (void)listed.fragments.try_hold(fragments_per_list + size_t(current_z_buffer()->width) + 1);
  return listed.on;
}

void end_listed_shading() {
  if (!listed.on) return;
  shade_listed();
  listed.on = false;
}

void register_zrender_thread_state() {
  register_thread_state({"zrender", nullptr, nullptr, reset_zrender_thread_state});
}

void reset_z_phong() {
  listed.on = false;
  listed.fragments.clear();
  listed.fragments.release();
  listed.row_ends = std::vector<int>();
}

void phong_polyline(const z_polygon *polyline) {
  for (const z_vertex *v = polyline->first; v && v->next; v = v->next) {
    switch (get_parity_mode()) {
      case no_parity: phong_segment(*v, *v->next); break;
      case set_parity: phong_segment_set_parity(*v, *v->next); break;
      case not_parity: phong_segment_not_parity(*v, *v->next); break;
      default: CASE_NOT_HANDLED();
    }
  }
}

void phong_lines() {
  for (const z_polygon *p = z_line_list; p; p = p->next) {
    for (const z_vertex *v = p->first; v; v = v->next) grow_z_dirty(v->x, v->y);
    phong_polyline(p);
  }
  free_z_polygons(z_line_list);
}
