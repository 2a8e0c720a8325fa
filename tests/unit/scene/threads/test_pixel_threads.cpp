// The trace workers hand each colour to the main thread as soon as it is
// traced: the main thread, asleep for a slow colour, takes it without
// waiting for the rest of its take. A stop in a worker's set-up is made
// by the main thread; the shading context the last colour left is the
// main thread's after the batch.
#include "platform/process_exit.h"
#include "platform/thread_states.h"
#include "platform/worker_pool.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/coords.h"
#include "scene/shade_context.h"
#include "scene/threads/pixel_batches.h"
#include "scene/threads/pixel_threads.h"
#include "test_support.h"
#include "wait_until.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {
constexpr int row = 32;  // within one take of colours

// The colours the main thread has taken, and the colours a worker gave up
// waiting for it.
std::atomic<int> taken{0};
std::atomic<int> gave_up{0};

// Pixel x is traced once the main thread has taken the pixels before it,
// and slowly, so that the main thread sleeps for each. A main thread that
// waits for the whole take never takes them: the workers then give up,
// all at once, after the first has waited half a minute.
vec3 waiting_pixel(int x, int) {
  if (!wait_until([x] { return taken.load() >= x || gave_up.load() > 0; }, 30))
    gave_up.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  return {float(x), 0.0f, 1.0f};
}
vec3 no_sample(float, float) { return {0.0f, 0.0f, 0.0f}; }
}  // namespace

TEST(PixelThreads, TheMainThreadTakesEachColourAsSoonAsItIsTraced) {
  setenv("TSL_THREADS", "2", 1);
  taken = 0;
  gave_up = 0;
  pixel_batch *batch = start_pixel_rows(row, 1, waiting_pixel, no_sample);
  int next = 0;
  while (next < row) {
    const vec3 *colours = nullptr;
    int n = next_traced_colours(batch, colours);
    ASSERT_GE(n, 1);
    for (int i = 0; i < n; i++) EXPECT_EQ(colours[i].x, float(next + i));
    next += n;
    taken.store(next);
  }
  EXPECT_TRUE(waited_for_colours(batch));
  end_pixel_batch(batch);
  EXPECT_EQ(batch, nullptr);
  EXPECT_EQ(gave_up.load(), 0);
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
// Takes back every colour of a batch of rows and ends it; the sum of the
// colours' x.
float take_all(pixel_batch *batch, int count) {
  float sum = 0;
  for (int next = 0; next < count;) {
    const vec3 *colours = nullptr;
    int n = next_traced_colours(batch, colours);
    for (int i = 0; i < n; i++) sum += colours[i].x;
    next += n;
  }
  end_pixel_batch(batch);
  return sum;
}

vec3 column_pixel(int x, int) { return {float(x), 0.0f, 0.0f}; }

// Leaves the pixel's number in the running context's sample.
vec3 numbered_pixel(int x, int) {
  set_sample_distance(double(x));
  return {float(x), 0.0f, 0.0f};
}

// Builds in the thread's own context a point at (2x, 2, 3) in the world
// on a primitive whose one frame moves it by x: its frames held in the
// context, as a ray hit's are.
vec3 framed_pixel(int x, int) {
  shade_context &c = *scene_thread.own_context;
  coords_frames &f = c.frames;
  f.source = hit_frames;
  f.held.made = false;
  f.held.level = 1;
  f.held.positions[1] = make_coord_axes(trans{vec3{float(x), 0, 0}, vec3_x, vec3_y, vec3_z});
  f.held.normals[1] = identity_coord_axes;
  f.object_level = 0;
  f.primitive_level = 1;
  start_hit_sample(c, vec3{2.0f * float(x), 2, 3}, vec3{float(x), 2, 3}, vec3_z, vec3_y, x);
  return {float(x), 0.0f, 0.0f};
}

// A worker's set-up that fails to allocate from the batch given on.
std::atomic<int> set_ups{0};
int failing_from = 0;
void set_up_failing() {
  if (set_ups.fetch_add(1) + 1 >= failing_from) FAILED_MALLOC();
}
}  // namespace

// A stop in a worker's set-up, in the first batch or after batches that
// set up well, stops the process as that stop does on one thread: its
// message and status, made once, with no abort.
TEST(PixelThreads, AStopInAWorkersSetUpIsMadeByTheMainThread) {
  for (int from : {1, 3}) {
    stop_result r = run_to_stop([from] {
      at_tsl_exit(end_pixel_batch_at_exit);  // as tsl's start registers it
      setenv("TSL_THREADS", "4", 1);
      failing_from = from;
      set_ups = 0;
      register_thread_state({"failing set-up", nullptr, set_up_failing, nullptr});
      // Enough colours for every worker; the batches before the failing
      // one trace whole.
      for (;;) take_all(start_pixel_rows(256, 4, column_pixel, no_sample), 1024);
    });
    EXPECT_EQ(r.status, 1) << from;
    EXPECT_EQ(r.output.rfind("Failed malloc on line ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(" of file test_pixel_threads.cpp\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Failed malloc", 1), std::string::npos) << r.output;
  }
}

// A second batch started while one runs is refused with a clear stop.
TEST(PixelThreads, ABatchStartedWhileOneRunsIsRefused) {
  stop_result r = run_to_stop([] {
    at_tsl_exit(end_pixel_batch_at_exit);
    setenv("TSL_THREADS", "2", 1);
    pixel_batch *first = start_pixel_rows(64, 1, column_pixel, no_sample);
    pixel_batch *second = start_pixel_rows(64, 1, column_pixel, no_sample);
    (void)first;
    (void)second;
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.returned);
}

// The main thread's shading context is, after a batch, the one the
// batch's last colour left on its worker, whatever the batch's length and
// however many workers trace it; a batch ended before its colours are all
// taken leaves it as it was.
TEST(PixelThreads, TheLastColoursContextIsHandedBackToTheMainThread) {
  setenv("TSL_THREADS", "4", 1);
  for (int count : {1, 31, 32, 33, 1000, 20000}) {
    set_sample_distance(-1);
    take_all(start_pixel_rows(count, 1, numbered_pixel, no_sample), count);
    EXPECT_EQ(get_sample_distance(), float(count - 1)) << count;
  }
  set_sample_distance(-1);
  pixel_batch *cut = start_pixel_rows(5000, 1, numbered_pixel, no_sample);
  const vec3 *colours = nullptr;
  next_traced_colours(cut, colours, 1);
  end_pixel_batch(cut);
  EXPECT_EQ(get_sample_distance(), -1.0f);
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

// The main thread's own context after a batch is a whole copy of the one
// the last colour left, frames and all: a new point in it is carried
// through the last pixel's frames, as on one thread.
TEST(PixelThreads, TheLastColoursFramesComeBackWithItsContext) {
  init_coord_axes();
  init_coords();
  for (const char *threads : {"1", "4"}) {
    setenv("TSL_THREADS", threads, 1);
    for (int count : {1, 33, 5000}) {
      SCOPED_TRACE(std::string(threads) + " threads, " + std::to_string(count));
      take_all(start_pixel_rows(count, 1, framed_pixel, no_sample), count);
      EXPECT_EQ(scene_thread.shading_context, &picture_shade_context);
      const float last = float(count - 1);
      expect_near(get_sample_location(world_coords), vec3{2 * last, 2, 3});
      expect_near(get_sample_location(primitive_coords), vec3{last, 2, 3});
      clear_sample_location();
      set_sample_location(world_coords, vec3_zero);
      expect_near(get_sample_location(primitive_coords), vec3{-last, 0, 0});
      EXPECT_EQ(get_sample_distance(), last);
    }
  }
  unsetenv("TSL_THREADS");
  reset_worker_pool();
  init_coords();
}

namespace {
// Writes its number at every 3001st pixel and stops at pixel 15000.
vec3 writing_pixel(int x, int) {
  if (x % 3001 == 0) console_printf("%d\n", x);
  if (x == 15000) error_stop("Error - stopped at 15000\n");
  return {float(x), 0.0f, 0.0f};
}
}  // namespace

// What colours write and a stop come in the list's order, however far
// the colours lie apart in a list longer than the colours held at once.
TEST(PixelThreads, WritesAndAStopComeInOrderAcrossALongList) {
  for (const char *threads : {"1", "3", "8"}) {
    stop_result r = run_to_stop([threads] {
      at_tsl_exit(end_pixel_batch_at_exit);
      setenv("TSL_THREADS", threads, 1);
      take_all(start_pixel_rows(40000, 1, writing_pixel, no_sample), 40000);
    });
    EXPECT_EQ(r.status, 255) << threads;
    EXPECT_EQ(r.output, "0\n3001\n6002\n9003\n12004\nError - stopped at 15000\n") << threads;
  }
}

namespace {
vec3 placed_pixel(int x, int y) { return {float(x), float(y), 1.0f}; }

// The ring's slots that a scan of rows of the width uses, of colours or
// of packed words: twice the colours it takes at once (the whole ring for
// rows longer than it).
int span_of(int width, bool packed) {
  pixel_batch *batch = packed ? start_packed_rows(width, 1, placed_pixel, no_sample)
                              : start_pixel_rows(width, 1, placed_pixel, no_sample);
  const int span = 2 * pixel_colours_at_once(batch);
  end_pixel_batch(batch);
  return span;
}
}  // namespace

// A scan of rows hands each row over whole once its colours are traced,
// in one piece while it fits in the colours taken at once (in pieces of
// that many when it does not), the rows of every width lying whole in
// the ring however many times it goes round.
TEST(PixelThreads, EachRowIsTakenWholeOnceItIsTraced) {
  setenv("TSL_THREADS", "3", 1);
  const int ring = span_of(1 << 20, false);
  for (int width : {1, 31, 640, 1000, 1920, ring / 2 + 1, ring}) {
    const int height = 3 * span_of(width, false) / width + 3;
    pixel_batch *batch = start_pixel_rows(width, height, placed_pixel, no_sample);
    const int at_once = pixel_colours_at_once(batch);
    if (width <= ring / 2) {
      EXPECT_GE(at_once, width) << width;
    }
    bool whole = true;
    for (int y = 0; y < height && whole; y++) {
      int calls = 0;
      for (int x = 0; x < width && whole; calls++) {
        const int n = width - x < at_once ? width - x : at_once;
        EXPECT_TRUE(wait_traced_colours(batch, n, -1));
        const vec3 *colours = nullptr;
        const int got = next_traced_colours(batch, colours, n);
        whole = got == n;
        for (int i = 0; i < got; i++)
          whole = whole && colours[i].x == float(x + i) && colours[i].y == float(y);
        x += got;
      }
      EXPECT_EQ(calls, (width + at_once - 1) / at_once) << width << " row " << y;
    }
    EXPECT_TRUE(whole) << width;
    end_pixel_batch(batch);
  }
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
// Pixel 5 is traced once the test lets it (or after half a minute);
// pixel_held tells that its worker has come to it.
std::atomic<bool> pixel_let{false}, pixel_held{false};
vec3 held_pixel(int x, int y) {
  if (x == 5) {
    pixel_held = true;
    wait_until([] { return pixel_let.load(); }, 30);
  }
  return {float(x), float(y), 0.0f};
}
}  // namespace

// A wait with a time limit gives up while a colour it waits for is not
// traced, and the colours before it can be taken meanwhile; once it is
// traced the wait sees the row whole.
TEST(PixelThreads, ALimitedWaitGivesUpWhileAColourIsNotTraced) {
  setenv("TSL_THREADS", "2", 1);
  pixel_let = pixel_held = false;
  pixel_batch *batch = start_pixel_rows(64, 2, held_pixel, no_sample);
  for (int i = 0; i < 3; i++) EXPECT_FALSE(wait_traced_colours(batch, 64, 1));
  // The workers come up as the batch runs: the colours before pixel 5 are
  // traced once its worker has come to it.
  ASSERT_TRUE(wait_until([] { return pixel_held.load(); }, 30));
  const vec3 *colours = nullptr;
  EXPECT_EQ(next_traced_colours(batch, colours, 64), 5);
  EXPECT_FALSE(wait_traced_colours(batch, 59, 0));
  pixel_let = true;
  EXPECT_TRUE(wait_traced_colours(batch, 59, -1));
  EXPECT_EQ(next_traced_colours(batch, colours, 59), 59);
  EXPECT_EQ(colours[0].x, 5.0f);
  EXPECT_TRUE(wait_traced_colours(batch, 64, -1));
  EXPECT_EQ(next_traced_colours(batch, colours, 64), 64);
  EXPECT_EQ(colours[63].y, 1.0f);
  end_pixel_batch(batch);
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
std::atomic<int> pixels_traced{0};
vec3 counted_pixel(int x, int y) {
  pixels_traced.fetch_add(1, std::memory_order_relaxed);
  return {float(x), float(y), 0.0f};
}
}  // namespace

// The workers of a large picture's scan of packed rows run some 500 rows
// of 1920 ahead of a main thread that takes none (one held off its
// processor, or paying for its first touches of the picture's pages),
// and stop where the ring is full; the colours taken afterwards are
// whole and in order. Whether the next colours are traced is told
// without waiting.
TEST(PixelThreads, WorkersRunFarAheadOfAMainThreadThatTakesNoRow) {
  setenv("TSL_THREADS", "4", 1);
  constexpr int width = 1920, height = 1440, ahead = 500;
  pixels_traced = 0;
  pixel_batch *batch = start_packed_rows(width, height, counted_pixel, no_sample);
  ASSERT_NE(batch, nullptr);
  EXPECT_TRUE(wait_until([] { return pixels_traced.load() >= ahead * width; }, 30))
      << pixels_traced.load() << " colours traced";
  EXPECT_TRUE(colours_traced(batch, width));
  EXPECT_TRUE(colours_traced(batch, 100 * width));
  // Held at the ring's end: the colours traced stop growing short of the
  // picture.
  EXPECT_LT(pixels_traced.load(), height * width);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width;) {
      const uint32_t *words = nullptr;
      vec3 first, last;
      const int got = next_traced_row(batch, words, first, last);
      ASSERT_GT(got, 0);
      ASSERT_EQ(last.x, float(x + got - 1)) << y;
      ASSERT_EQ(last.y, float(y));
      x += got;
    }
  }
  EXPECT_EQ(pixels_traced.load(), height * width);
  EXPECT_TRUE(colours_traced(batch, width));  // nothing left
  end_pixel_batch(batch);
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
// Writes at pixels (10, 0) and (30, 1) and stops at (40, 1).
vec3 row_stopping_pixel(int x, int y) {
  if (x == 10 || (x == 30 && y == 1)) console_printf("at %d,%d\n", x, y);
  if (x == 40 && y == 1) error_stop("Error - stopped at 40,1\n");
  return {float(x), float(y), 0.0f};
}
}  // namespace

// A row with a stop in it is taken as far as the stop, with what its
// colours wrote, and the stop is made by the next taking; a packed row's
// last colour is then that of the pixel before the stop.
TEST(PixelThreads, ARowIsTakenUpToAStopInItWhichTheNextTakingMakes) {
  for (bool packed : {false, true}) {
    for (const char *threads : {"1", "4"}) {
      stop_result r = run_to_stop([threads, packed] {
        at_tsl_exit(end_pixel_batch_at_exit);
        setenv("TSL_THREADS", threads, 1);
        pixel_batch *batch = (packed ? start_packed_rows : start_pixel_rows)(
            100, 3, row_stopping_pixel, no_sample);
        for (int y = 0; y < 3; y++) {
          for (int x = 0; x < 100;) {
            vec3 first{}, last{};
            int got;
            if (packed) {
              const uint32_t *words = nullptr;
              got = next_traced_row(batch, words, first, last);
            } else {
              wait_traced_colours(batch, 100 - x, -1);
              const vec3 *colours = nullptr;
              got = next_traced_colours(batch, colours, 100 - x);
              first = colours[0];
              last = colours[got - 1];
            }
            console_printf("row %d: %d from %g to %g\n", y, got, double(first.x), double(last.x));
            x += got;
          }
        }
      });
      EXPECT_EQ(r.status, 255) << threads << packed;
      EXPECT_EQ(r.output,
                "at 10,0\nrow 0: 100 from 0 to 99\nat 10,1\nat 30,1\nrow 1: 40 from 0 to 39\n"
                "Error - stopped at 40,1\n")
          << threads << packed;
    }
  }
}

namespace {
vec3 patterned_pixel(int x, int y) {
  return {float(x % 256) / 255.0f, float(y % 256) / 255.0f, float(x / 256 % 256) / 255.0f};
}
}  // namespace

// A scan of packed rows hands each row over whole, as the words drawn for
// its colours, with the colours of its first and last pixel, however many
// rows the ring holds and however many times it goes round.
TEST(PixelThreads, PackedRowsAreTakenWholeWithTheirEndColours) {
  setenv("TSL_THREADS", "3", 1);
  for (int width : {1, 31, 640, 1000, 1920, 16384}) {
    const int height = 3 * span_of(width, true) / width + 3;
    pixel_batch *batch = start_packed_rows(width, height, patterned_pixel, no_sample);
    bool whole = true;
    for (int y = 0; y < height && whole; y++) {
      EXPECT_TRUE(wait_traced_colours(batch, width, -1));
      const uint32_t *words = nullptr;
      vec3 first{}, last{};
      whole = next_traced_row(batch, words, first, last) == width;
      for (int x = 0; x < width && whole; x++) whole = words[x] == drawn_color_word(patterned_pixel(x, y));
      const vec3 a = patterned_pixel(0, y), b = patterned_pixel(width - 1, y);
      whole = whole && first.x == a.x && first.y == a.y && first.z == a.z;
      whole = whole && last.x == b.x && last.y == b.y && last.z == b.z;
      EXPECT_TRUE(whole) << width << " row " << y;
    }
    end_pixel_batch(batch);
  }
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
// Two layers' records as a worker sees them: each make and reset is
// counted, and each looks at the thread's other record to see the order
// the list keeps (the lower made first, reset last).
std::atomic<int> shares{0}, shares_on_workers{0};
std::atomic<int> lower_makes{0}, upper_makes{0}, lower_resets{0}, upper_resets{0};
std::atomic<int> out_of_order{0};
std::thread::id main_thread_id;
thread_local bool lower_made = false, upper_made = false;

void share_lower() {
  shares.fetch_add(1);
  if (std::this_thread::get_id() != main_thread_id) shares_on_workers.fetch_add(1);
}
void make_lower() {
  if (lower_made || upper_made || std::this_thread::get_id() == main_thread_id) out_of_order++;
  lower_made = true;
  lower_makes.fetch_add(1);
}
void make_upper() {
  if (!lower_made || upper_made) out_of_order++;
  upper_made = true;
  upper_makes.fetch_add(1);
}
void reset_upper() {
  if (!lower_made || !upper_made) out_of_order++;
  upper_made = false;
  upper_resets.fetch_add(1);
}
void reset_lower() {
  if (upper_made) out_of_order++;
  lower_made = false;
  lower_resets.fetch_add(1);
}
}  // namespace

// Each worker of a batch makes the layers' records through the list as
// it starts, lowest layer first, and resets them as it ends, highest
// first; the main thread shares once per batch, before they start. (A
// worker whose thread is still coming up when the batch ends is left out
// of it: at least one worker runs each batch, at most all.)
TEST(PixelThreads, AWorkersRecordsAreMadeAndResetThroughTheList) {
  main_thread_id = std::this_thread::get_id();
  register_thread_state({"test lower", share_lower, make_lower, reset_lower});
  register_thread_state({"test upper", nullptr, make_upper, reset_upper});
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    setenv("TSL_THREADS", std::to_string(threads).c_str(), 1);
    shares = shares_on_workers = 0;
    lower_makes = upper_makes = lower_resets = upper_resets = out_of_order = 0;
    constexpr int batches = 3;
    for (int b = 0; b < batches; b++) {
      // Enough colours for every worker, one batch cut short.
      if (b == 1) {
        pixel_batch *cut = start_pixel_rows(256, 4, column_pixel, no_sample);
        const vec3 *colours = nullptr;
        next_traced_colours(cut, colours);
        end_pixel_batch(cut);
      } else {
        take_all(start_pixel_rows(256, 4, column_pixel, no_sample), 1024);
      }
    }
    EXPECT_EQ(shares.load(), batches);
    EXPECT_EQ(shares_on_workers.load(), 0);
    EXPECT_GE(lower_makes.load(), batches);
    EXPECT_LE(lower_makes.load(), batches * threads);
    EXPECT_EQ(upper_makes.load(), lower_makes.load());
    EXPECT_EQ(lower_resets.load(), lower_makes.load());
    EXPECT_EQ(upper_resets.load(), lower_makes.load());
    EXPECT_EQ(out_of_order.load(), 0);
  }
  forget_thread_state("test lower");
  forget_thread_state("test upper");
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}

namespace {
std::atomic<int> resets_after_stop{0};
void count_reset() { resets_after_stop.fetch_add(1); }
void report_resets() {
  std::printf("resets %d of %d\n", resets_after_stop.load(), set_ups.load());
  std::fflush(stdout);
}
}  // namespace

// A worker whose set-up stops still resets every record as it ends,
// those made and those not: by the time the main thread makes the stop,
// each worker that began its set-up (every worker of the four that came
// up before the batch ended) has reset the layer below the failing one.
TEST(PixelThreads, AWorkerWhoseSetUpStopsResetsItsRecords) {
  stop_result r = run_to_stop([] {
    at_tsl_exit(report_resets);
    at_tsl_exit(end_pixel_batch_at_exit);
    setenv("TSL_THREADS", "4", 1);
    failing_from = 1;
    set_ups = 0;
    register_thread_state({"counted", nullptr, nullptr, count_reset});
    register_thread_state({"failing set-up", nullptr, set_up_failing, nullptr});
    take_all(start_pixel_rows(256, 4, column_pixel, no_sample), 1024);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output.rfind("Failed malloc on line ", 0), 0u) << r.output;
  int resets = -1, set_up = -2;
  const size_t at = r.output.find("\nresets ");
  ASSERT_NE(at, std::string::npos) << r.output;
  ASSERT_EQ(std::sscanf(r.output.c_str() + at, "\nresets %d of %d", &resets, &set_up), 2);
  EXPECT_EQ(resets, set_up) << r.output;
  EXPECT_GE(resets, 1) << r.output;
  EXPECT_LE(resets, 4) << r.output;
}

namespace {
// The colour of a pixel of the rows traced after the threads were asked
// for.
vec3 stripe_pixel(int x, int y) {
  return {float(x % 7) / 7.0f, float(y % 5) / 5.0f, x == y ? 1.0f : 0.25f};
}
}  // namespace

TEST(PixelThreads, ThreadsAskedForAheadTraceTheRowsAndLeaveTheWindowAsDrawn) {
  setenv("TSL_THREADS", "4", 1);
  init_display();
  constexpr int width = 640, height = 480;
  display_open("ahead", width, height, 320, 240);
  // Pixels drawn before the threads come up stay as drawn.
  display_set_color(1, 0.5f, 0.25f);
  for (int y = 0; y < height; y += 37) display_plot(y % width, y);
  start_pixel_threads(long(width) * height);
  const int id = display_current_id();
  // The threads come up one after another.
  ASSERT_TRUE(wait_until([] { return pool_thread_count() == 4; }, 60));
  pixel_batch *batch = start_packed_rows(width, height, stripe_pixel, no_sample);
  bool same = true;
  for (int y = 0; y < height && same; y++) {
    const uint32_t *words = nullptr;
    vec3 first{}, last{};
    same = next_traced_row(batch, words, first, last) == width;
    for (int x = 0; x < width && same; x++) same = words[x] == drawn_color_word(stripe_pixel(x, y));
    EXPECT_TRUE(same) << "row " << y;
  }
  end_pixel_batch(batch);
  for (int y = 0; y < height; y += 37) {
    int r = -1, g = -1, b = -1;
    ASSERT_TRUE(picture_surface_rgb(id, y % width, y, &r, &g, &b));
    EXPECT_EQ(r, 255) << y;
    EXPECT_EQ(g, 127) << y;
    EXPECT_EQ(b, 63) << y;
    ASSERT_TRUE(picture_surface_rgb(id, (y % width) + 1 < width ? (y % width) + 1 : 0, y, &r, &g, &b));
    EXPECT_EQ(r + g + b, 0) << y;
  }
  unsetenv("TSL_THREADS");
  reset_worker_pool();
  init_display();
}

// The rows left of a scan go to the workers only when, at what a row is
// expected to cost, they would take the main thread 2 ms or more.
TEST(PixelThreads, RowsLeftAreWorthThreadsOnlyWhenTheyTakeLong) {
  struct row_case {
    long rows_left;
    long long row_ns;
    bool worth;
  };
  const row_case cases[] = {
      {0, 1000000000, false},  // no rows left
      {-3, 1000000000, false},
      {1000, 0, false},        // rows that cost nothing
      {1000, 1999, false},     // 1.999 ms in all
      {1000, 2000, true},      // 2 ms
      {1, 1999999, false},
      {1, 2000000, true},
      {3, 666666, false},      // 1.999998 ms: below, with the division rounded down
      {3, 666667, true},
      {2000000, 1, true},      // many cheap rows
      {2147483647L, 1000000000, true},
  };
  for (const row_case &c : cases)
    EXPECT_EQ(pixel_rows_repay_threads(c.rows_left, c.row_ns), c.worth)
        << c.rows_left << " rows of " << c.row_ns << " ns";
}

// With the machine's threads (TSL_THREADS unset) a scan smaller than
// 256 x 256 asks for them on demand and none is asked for ahead; with
// TSL_THREADS set, never.
TEST(PixelThreads, OnlySmallScansWithTheMachinesThreadsAskForThemOnDemand) {
  unsetenv("TSL_THREADS");
  const bool many = std::thread::hardware_concurrency() > 1;
  EXPECT_EQ(pixel_threads_on_demand(1), many);
  EXPECT_EQ(pixel_threads_on_demand(65535), many);
  EXPECT_FALSE(pixel_threads_on_demand(65536));
  EXPECT_FALSE(pixel_threads_on_demand(640L * 480));
  for (const char *set : {"1", "4", "64"}) {
    setenv("TSL_THREADS", set, 1);
    EXPECT_FALSE(pixel_threads_on_demand(1)) << set;
    EXPECT_FALSE(pixel_threads_on_demand(3000)) << set;
  }
  // Not a whole number above 0: the machine's threads, as unset.
  for (const char *not_set : {"", "0", "-2", "3x"}) {
    setenv("TSL_THREADS", not_set, 1);
    EXPECT_EQ(pixel_threads_on_demand(3000), many) << '"' << not_set << '"';
  }
  unsetenv("TSL_THREADS");
  if (many) {
    reset_worker_pool();
    start_pixel_threads(64L * 48);
    EXPECT_EQ(pool_thread_count(), 0);
  }
}

// Packed rows from a row on: job 0 is the first row's first pixel, and
// every row after it is taken whole with its own colours.
TEST(PixelThreads, PackedRowsFromARowTraceOnlyTheRowsLeft) {
  setenv("TSL_THREADS", "4", 1);
  constexpr int width = 37, height = 11;
  for (int first_row : {0, 1, 6, height - 1, height}) {
    pixel_batch *batch = start_packed_rows_from(first_row, width, height, stripe_pixel, no_sample);
    EXPECT_EQ(pixel_job_count(batch), width * (height - first_row)) << first_row;
    for (int y = first_row; y < height; y++) {
      const uint32_t *words = nullptr;
      vec3 first{}, last{};
      ASSERT_EQ(next_traced_row(batch, words, first, last), width) << first_row << " " << y;
      bool same = true;
      for (int x = 0; x < width; x++) same = same && words[x] == drawn_color_word(stripe_pixel(x, y));
      EXPECT_TRUE(same) << "from " << first_row << ", row " << y;
      EXPECT_EQ(drawn_color_word(first), drawn_color_word(stripe_pixel(0, y)));
      EXPECT_EQ(drawn_color_word(last), drawn_color_word(stripe_pixel(width - 1, y)));
    }
    end_pixel_batch(batch);
  }
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}
