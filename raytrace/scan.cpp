#include "raytrace/scan.h"

#include "platform/clocks.h"
#include "platform/frame_pump.h"
#include "platform/page_blocks.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/id_table.h"
#include "display/display.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "scene/state_vars.h"
#include "scene/threads/pixel_batches.h"
#include "scene/threads/pixel_threads.h"
#include "raytrace/supersampling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {
vec3 background_pixel(int, int) { return render_state.background; }
vec3 background_sample(float, float) { return render_state.background; }
bool never_on_threads() { return false; }

scan_tracer tracer = {background_pixel, background_sample, never_on_threads};

id_table<scan_buffer, max_scan_buffers> buffer_ids;
scan_buffer *free_buffers = nullptr;
scan_buffer *current_buffer = nullptr;
int block_size = 1;

size_t buffer_offset(const scan_buffer *b, int x, int y) {
  return size_t(x) * size_t(b->pixel_bytes) + size_t(y) * size_t(b->row_bytes);
}

size_t scan_buffer_bytes(const scan_buffer *b) {
  return size_t(b->row_bytes) * (size_t(b->height) + 1);
}

bool in_buffer(const scan_buffer *b, int x, int y) {
  return b && b->pixels && x >= 0 && y >= 0 && x <= b->width && y <= b->height;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The first grid line at or before 0 of a grid of step c through the
// centre cx: cx + ((1 - c - cx) div c) c, div truncating toward zero.
int grid_start(int centre, int step) { return centre + ((1 - step - centre) / step) * step; }

// The largest grid line of step c through origin that is not above v.
int grid_floor(int v, int origin, int step) {
  int d = v - origin;
  int q = d >= 0 ? d / step : -((-d + step - 1) / step);
  return origin + q * step;
}

int smallest_power_of_two_not_below(int n) {
  int p = 1;
  while (p < n && p < (1 << 29)) p *= 2;
  return p;
}

void fill_block(vec3 c, int x0, int y0, int x1, int y1) {
  display_set_color(c.x, c.y, c.z);
  display_rect(x0, y0, x1, y1);
}

// The picture's last pixel on each axis: blocks are clamped into it.
struct picture_limits {
  int last_x, last_y;
  int clamp_x(int x) const { return clamp(x, 0, last_x); }
  int clamp_y(int y) const { return clamp(y, 0, last_y); }
};

picture_limits current_limits() {
  return {picture_width > 0 ? picture_width - 1 : 0, picture_height > 0 ? picture_height - 1 : 0};
}

packed_colour24 stored_at(int x, int y) { return scan_buffer_get(current_buffer, x, y); }

void finish_scan() {
  if (render_state.antialiasing && render_state.supersampling > 1 && block_size == 1)
    supersample_picture();
}

int picture_pixel_count() {
  return (picture_width > 0 ? picture_width : 0) * (picture_height > 0 ? picture_height : 0);
}

// About how many colours a scan of blocks b pixels wide traces: one a
// block and one more. A block's area is taken in 64 bits: b reaches 2^29,
// whose square no int holds.
int block_scan_count(int b) {
  long long area = (long long)b * b;
  return int(picture_pixel_count() / area + 1);
}

// What a scan does with the colours it traces. A scan is written once
// over a pass: the listing pass only notes, in order, the colours the scan
// traces (what a scan traces never depends on the colours), and the
// drawing pass traces them, or takes them from the workers in the same
// order, and draws, presents and polls as the scan says.
struct listing_pass {
  pixel_batch *batch;
  vec3 pixel(int x, int y) {
    add_pixel_job(batch, pixel_job{float(x), float(y), false});
    return vec3_zero;
  }
  vec3 sample(float x, float y) {
    add_pixel_job(batch, pixel_job{x, y, true});
    return vec3_zero;
  }
  vec3 shown(int, int) { return vec3_zero; }
  void row(int y, int width) {
    for (int x = 0; x < width; x++) pixel(x, y);
  }
  void fill(vec3, int, int, int, int) {}
  void plot(vec3, int, int) {}
  void put(int, int, packed_colour24) {}
  void update() {}
  void poll() {}
};

// Colours taken from the workers come faster than the windows need
// polling: the drawing pass polls at one in polls_skipped + 1 of the
// scan's polls, and at each one after a wait for a colour, so that a
// slow colour delays a poll no more than on one thread.
constexpr int polls_skipped = 31;

// The main thread, asleep until the workers have traced a row, wakes at
// least this often to poll the windows, as the frame pump looks at them.
constexpr int poll_wait_ms = 4;

// The rows a main thread that has caught up with the workers waits for
// at once.
constexpr int rows_per_wait = 16;

struct drawing_pass {
  pixel_batch *batch;  // none: the colours are traced here
  // A scan of rows whose threads come on demand, while its rows are still
  // traced here: the time its colours have taken so far, and by the end
  // of the row before. Only the tracing is timed: a row's drawing may
  // meet fresh pages of the picture, dear once and not again.
  bool on_demand = false;
  long long traced_ns = 0, traced_before_row_ns = 0, row_before_ns = 0;
  int skipped = polls_skipped;
  // The colours taken from the workers and not yet used, and whether
  // their taking waited since the last poll.
  const vec3 *taken = nullptr;
  int taken_left = 0;
  bool waited = false;
  vec3 next_taken() {
    if (taken_left == 0) {
      taken_left = next_traced_colours(batch, taken);
      waited = waited || waited_for_colours(batch);
    }
    taken_left--;
    return *taken++;
  }
  bool taken_waited() {
    bool was = waited;
    waited = false;
    return was;
  }
  vec3 pixel(int x, int y) { return batch ? next_taken() : tracer.pixel(x, y); }
  vec3 sample(float x, float y) { return batch ? next_taken() : tracer.sample(x, y); }
  vec3 shown(int x, int y) {
    vec3 c;
    display_pixel_color(x, y, &c.x, &c.y, &c.z);
    return c;
  }
  void fill(vec3 c, int x0, int y0, int x1, int y1) { fill_block(c, x0, y0, x1, y1); }
  void plot(vec3 c, int x, int y) {
    display_set_color(c.x, c.y, c.z);
    display_plot(x, y);
  }
  // Pixels 0 .. width - 1 of row y, each polled for and traced, and drawn;
  // with workers, the row is taken once they have traced it whole (the
  // windows polled meanwhile) and drawn with one call, polled for once.
  void row(int y, int width) {
    if (!batch) {
      // Drawn in runs, as display_set_color and display_plot would draw
      // each in turn.
      constexpr int run = 64;
      vec3 colours[run];
      for (int x0 = 0; x0 < width; x0 += run) {
        const int n = std::min(run, width - x0);
        const int64_t traced_from = on_demand ? monotonic_ns() : 0;
        for (int i = 0; i < n; i++) {
          poll();
          colours[i] = tracer.pixel(x0 + i, y);
        }
        if (on_demand) traced_ns += monotonic_ns() - traced_from;
        display_plot_colors(x0, y, colours, n);
      }
      if (on_demand) hand_over_after(y, width);
      return;
    }
    for (int x = 0; x < width;) {
      // Caught up with the workers, the main thread sleeps until the next
      // rows_per_wait rows are traced (or the end of the list), not row by
      // row: each sleep costs it, and the worker that wakes it, a call to
      // the system and a switch of threads, dear beside a row's drawing.
      if (!colours_traced(batch, width - x)) {
        const long ahead = long(width - x) + long(rows_per_wait - 1) * width;
        const int n = int(std::min(ahead, long(pixel_colours_at_once(batch))));
        while (!wait_traced_colours(batch, n, poll_wait_ms)) poll_events();
      }
      poll_events();
      const uint32_t *words = nullptr;
      vec3 first, last;
      const int got = next_traced_row(batch, words, first, last);
      display_plot_words(x, y, words, got, first, last);
      x += got;
    }
  }
  // After row y, traced here: the rows left go to the workers once the
  // rows so far say that those left are worth threads (they stay here
  // when no worker can be started). A row is taken to cost the mean of
  // the rows so far, or what each of the last two cost when both were
  // dearer: the rows of a scene grow dearer where it has more in them,
  // and one row slowed by the machine is not a trend. The first row pays
  // what the first colours of a scan pay once, and is left out.
  void hand_over_after(int y, int width) {
    const long long last_ns = traced_ns - traced_before_row_ns;
    traced_before_row_ns = traced_ns;
    if (y == 0) {
      traced_ns = traced_before_row_ns = 0;
      return;
    }
    const long long mean_ns = traced_ns / y, recent_ns = std::min(last_ns, row_before_ns);
    row_before_ns = last_ns;
    if (!pixel_rows_repay_threads(picture_height - (y + 1), std::max(mean_ns, recent_ns))) return;
    on_demand = false;
    batch = start_packed_rows_from(y + 1, width, picture_height, tracer.pixel, tracer.sample);
  }
  void put(int x, int y, packed_colour24 p) { scan_buffer_put(current_buffer, x, y, p); }
  void update() { display_update(); }
  void poll() {
    if (batch && skipped < polls_skipped && !taken_waited()) {
      skipped++;
      return;
    }
    skipped = 0;
    poll_events();
  }
};

// Runs the scan over its colours: on the main thread alone, or listed
// for the workers, who trace them meanwhile, and drawn. A scan of rows
// (each pixel once, in rows from the top) needs no list; one whose
// threads come on demand starts on the main thread and hands its rows
// left to the workers when they are worth it. The batch's end hands the
// shading state that the last colour left back to the main thread, so
// that it is what one thread leaves.
template <class Scan>
void run_scan(const Scan &scan, int expected, bool rows = false) {
  if (pixel_thread_count() <= 1 || !tracer.on_threads() || (rows && picture_pixel_count() == 0)) {
    drawing_pass here{nullptr};
    scan(here);
    return;
  }
  if (rows && pixel_threads_on_demand(picture_pixel_count())) {
    drawing_pass drawing{nullptr};
    drawing.on_demand = true;
    scan(drawing);
    if (drawing.batch) end_pixel_batch(drawing.batch);
    return;
  }
  pixel_batch *batch = rows ? start_packed_rows(picture_width, picture_height, tracer.pixel,
                                                 tracer.sample)
                            : start_pixel_batch(expected, tracer.pixel, tracer.sample);
  if (!batch) {
    // No worker could be started.
    drawing_pass here{nullptr};
    scan(here);
    return;
  }
  if (!rows) {
    listing_pass listing{batch};
    scan(listing);
    finish_pixel_list(batch);
  }
  if (pixel_job_count(batch) == 0) {
    end_pixel_batch(batch);
    return;
  }
  drawing_pass drawing{batch};
  scan(drawing);
  end_pixel_batch(batch);
}

}  // namespace

void set_scan_tracer(scan_tracer t) {
  tracer.pixel = t.pixel ? t.pixel : background_pixel;
  tracer.sample = t.sample ? t.sample : background_sample;
  tracer.on_threads = t.on_threads ? t.on_threads : never_on_threads;
}

packed_colour24 pack_colour24(vec3 c) {
  auto channel = [](float v) -> uint8_t {
    if (!(v > 0)) return 0;  // also not a number
    if (v >= 1) return 255;
    return uint8_t(v * 255.0f);
  };
  return {channel(c.x), channel(c.y), channel(c.z)};
}

bool same_colour24(packed_colour24 a, packed_colour24 b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

void reset_scan_buffers() {
  buffer_ids.each([](scan_buffer *b) {
    give_page_block(b->pixels, scan_buffer_bytes(b));
    delete b;
  });
  buffer_ids.clear();
  while (free_buffers) {
    scan_buffer *next = free_buffers->next;
    delete free_buffers;
    free_buffers = next;
  }
  current_buffer = nullptr;
  block_size = 1;
}

int create_scan_buffer(int width, int height) {
  if (buffer_ids.count == max_scan_buffers) table_stop("Error - opened too many scan buffers\n");
  scan_buffer *b = free_buffers;
  if (b) {
    free_buffers = b->next;
  } else {
    b = new scan_buffer{};
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  b->width = width;
  b->height = height;
  b->pixel_bytes = 3;
  b->row_bytes = 3 * (width + 1);
  b->pixels = static_cast<uint8_t *>(take_page_block(scan_buffer_bytes(b)));
  if (!b->pixels) FAILED_MALLOC();
  b->next = nullptr;
  // Ids are not handed out again: a freed id stays unused.
  b->id = ++buffer_ids.count;
  buffer_ids.records[b->id] = b;
  current_buffer = b;
  return b->id;
}

void select_scan_buffer(int id) {
  scan_buffer *b = buffer_ids.at(id);
  if (!b) table_stop("Error - invalid scan buffer id\n");
  current_buffer = b;
}

int current_scan_buffer_id() { return current_buffer ? current_buffer->id : 0; }
scan_buffer *current_scan_buffer() { return current_buffer; }

packed_colour24 scan_buffer_get(const scan_buffer *b, int x, int y) {
  if (!in_buffer(b, x, y)) return {0, 0, 0};
  const uint8_t *p = b->pixels + buffer_offset(b, x, y);
  return {p[0], p[1], p[2]};
}

void scan_buffer_put(scan_buffer *b, int x, int y, packed_colour24 c) {
  if (!in_buffer(b, x, y)) return;
  uint8_t *p = b->pixels + buffer_offset(b, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

int block_size_for(float min_feature, int width, int height, float aspect) {
  double w = aspect != 0 ? double(width) / double(aspect) : double(width);
  double x = std::floor(double(min_feature) * std::sqrt(double(height) * height + w * w));
  int b = 1;
  while (x >= 2.0 * b && b < (1 << 29)) b *= 2;  // not a number stays 1
  return b;
}

void setup_ray_picture() {
  set_supersampling(render_state.antialiasing && render_state.supersampling != 0 ? ss_on : ss_off);
  block_size =
      block_size_for(render_state.min_feature_size, picture_width, picture_height, pixel_aspect);
}

int ray_block_size() { return block_size; }

// Rows of blocks from the top; single pixels trace exactly the picture's
// pixels; blocks of B > 1 are aligned on the picture centre and the last
// ones reach the last column and row.
void ray_render_blocks() {
  setup_ray_picture();
  int b = block_size;
  if (b == 1) {
    run_scan(
        [](auto &pass) {
          for (int y = 0; y < picture_height; y++) {
            pass.row(y, picture_width);
            pass.update();
          }
        },
        picture_pixel_count(), true);
  } else {
    run_scan(
        [b](auto &pass) {
          picture_limits lim = current_limits();
          int cx = picture_width / 2, cy = picture_height / 2;
          for (int y = grid_start(cy, b); y <= lim.last_y; y += b) {
            for (int x = grid_start(cx, b); x <= lim.last_x; x += b) {
              pass.poll();
              int x0 = lim.clamp_x(x), y0 = lim.clamp_y(y);
              int x1 = lim.clamp_x(x + b - 1), y1 = lim.clamp_y(y + b - 1);
              vec3 c = pass.pixel(x0, y0);
              packed_colour24 p = pack_colour24(c);
              if (same_colour24(p, stored_at(x0, y0))) continue;
              pass.fill(c, x0, y0, x1, y1);
              pass.put(x0, y0, p);
            }
            pass.update();
          }
        },
        block_scan_count(b));
  }
  finish_scan();
}

// Coarse to fine: one colour for the whole picture, then grids of half
// the size each about the centre, down to the block size; a block is
// drawn only when its corner's colour differs from that of the coarser
// block it lies in.
void ray_render_progressive(bool frame_update) {
  setup_ray_picture();
  int b = block_size;
  run_scan(
      [b, frame_update](auto &pass) {
        picture_limits lim = current_limits();
        int s = smallest_power_of_two_not_below(picture_width > picture_height ? picture_width
                                                                               : picture_height);
        int cx = picture_width / 2, cy = picture_height / 2;

        vec3 first = pass.pixel(0, 0);
        packed_colour24 first_packed = pack_colour24(first);
        if (!frame_update) {
          pass.fill(first, 0, 0, lim.last_x, lim.last_y);
          pass.put(0, 0, first_packed);
        } else if (!same_colour24(first_packed, stored_at(0, 0))) {
          pass.fill(first, 0, 0, lim.clamp_x(b - 1), lim.clamp_y(b - 1));
          pass.put(0, 0, first_packed);
        }
        pass.update();

        int x0 = cx - s / 2, y0 = cy - s / 2;
        for (int c = s / 2; c >= b && c >= 1; c /= 2) {
          int parent = 2 * c;
          for (int y = grid_start(cy, c); y <= lim.last_y; y += c) {
            for (int x = grid_start(cx, c); x <= lim.last_x; x += c) {
              int px = lim.clamp_x(x), py = lim.clamp_y(y);
              bool is_new = (x - x0) % parent != 0 || (y - y0) % parent != 0;
              packed_colour24 reference =
                  frame_update ? stored_at(px, py)
                               : stored_at(lim.clamp_x(grid_floor(x, x0, parent)),
                                           lim.clamp_y(grid_floor(y, y0, parent)));
              packed_colour24 value = reference;
              if (is_new) {
                vec3 colour = pass.pixel(px, py);
                value = pack_colour24(colour);
                if (!same_colour24(value, reference)) {
                  int reach = frame_update ? b : c;
                  pass.fill(colour, px, py, lim.clamp_x(x + reach - 1), lim.clamp_y(y + reach - 1));
                }
              }
              pass.put(px, py, value);
            }
            pass.poll();
            pass.update();
          }
        }
      },
      block_scan_count(b));
  finish_scan();
}

// A walk of four moves (right, down, left, up) per level: level 1 moves by
// half the square about the centre, and each level that completes its
// four moves carries one move into the next, finer level. Each phase
// visits the corners of a grid of its block size that earlier phases did
// not visit; the blocks of the first phase are always drawn, and with
// blocks wider than them they are the whole walk.
void ray_render_spiral(bool frame_update) {
  setup_ray_picture();
  int b = block_size;
  int t = smallest_power_of_two_not_below(picture_width > picture_height ? picture_width : picture_height);
  int levels = 0;
  while ((1 << levels) < t) levels++;
  if (levels == 0) {  // a one-pixel picture
    vec3 colour = tracer.pixel(0, 0);
    fill_block(colour, 0, 0, 0, 0);
    scan_buffer_put(current_buffer, 0, 0, pack_colour24(colour));
    display_update();
    finish_scan();
    return;
  }
  run_scan(
      [b, t, levels, frame_update](auto &pass) {
        picture_limits lim = current_limits();
        constexpr int max_levels = 32;
        int counters[max_levels + 2] = {};
        auto level_size = [t](int k) { return t >> k; };
        int cx = picture_width / 2, cy = picture_height / 2;
        int x = cx - t / 2, y = cy - t / 2;
        int size = level_size(1);
        int reference_size = 2 * t;
        const int grid_x = cx - t, grid_y = cy - t;
        int deepest = 1, phase = 1;
        // Blocks wider than the first phase's, the quadrants about the
        // centre, which tile the square: the walk is that phase alone,
        // its blocks the quadrants in every frame.
        const bool first_phase_only = level_size(1) < b;

        for (;;) {
          // A block finer than the scan's blocks is the walk's last one.
          bool last = !first_phase_only && level_size(deepest) < b;
          int reach = frame_update && !first_phase_only ? b : size;
          int bx1 = x + reach - 1, by1 = y + reach - 1;
          if (bx1 >= 0 && by1 >= 0 && x <= lim.last_x && y <= lim.last_y) {
            int px = lim.clamp_x(x), py = lim.clamp_y(y);
            packed_colour24 reference =
                frame_update ? stored_at(px, py)
                             : stored_at(lim.clamp_x(grid_floor(x, grid_x, reference_size)),
                                         lim.clamp_y(grid_floor(y, grid_y, reference_size)));
            vec3 colour = pass.pixel(px, py);
            packed_colour24 value = pack_colour24(colour);
            if (phase == 1 || !same_colour24(value, reference))
              pass.fill(colour, px, py, lim.clamp_x(bx1), lim.clamp_y(by1));
            pass.put(px, py, value);
            pass.update();
            pass.poll();
          }
          if (last) break;
          // One move at level 1, carrying into finer levels as counters complete.
          int level = 1;
          for (;;) {
            int step = level_size(level);
            switch (counters[level]) {
              case 0: x += step; break;
              case 1: y += step; break;
              case 2: x -= step; break;
              default: y -= step; break;
            }
            if (++counters[level] < 4) break;
            counters[level] = 0;
            level++;
            if (level > levels) break;
            if (level > deepest) {
              deepest = level;
              phase++;
              reference_size = size;
              size = level_size(level);
            }
          }
          if (level > levels || (first_phase_only && deepest > 1)) break;
        }
      },
      block_scan_count(b));
  finish_scan();
}

void supersample_picture() {
  console_printf("supersampling\n");
  make_supersampling_mask();
  int n = render_state.supersampling > max_supersampling ? max_supersampling
                                                         : render_state.supersampling;
  float share = 1.0f / float(n);
  run_scan(
      [n, share](auto &pass) {
        for (int y = 0; y < picture_height; y++) {
          pass.poll();
          for (int x = 0; x < picture_width; x++) {
            if (!supersampling_mask_at(x, y)) continue;
            pass.poll();
            vec3 sum = pass.shown(x, y);
            for (int i = 2; i <= n; i++) {
              vec2f at = subsample_position(i, x, y);
              sum = vec3_add(sum, pass.sample(at.x, at.y));
            }
            sum = vec3_scale(sum, share);
            pass.plot(sum, x, y);
            pass.update();
          }
        }
      },
      picture_pixel_count() * (n - 1));
}
