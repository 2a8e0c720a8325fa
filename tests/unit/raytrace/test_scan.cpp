// The scan orders over synthetic tracers: every order traces every pixel
// and gives the same picture with single-pixel blocks; blocks of 4 are
// uniform and aligned on the picture centre; packed colours clamp; the
// scan buffers' ids and their stops; supersampling only across edges;
// on threads, the pictures, stops and state of one thread, and a small
// scan's threads asked for only when its rows are dear.
#include "platform/process_exit.h"
#include "platform/worker_pool.h"
#include "base/error_stops.h"
#include "scene/coords.h"
#include "scene/state_vars.h"
#include "raytrace/scan.h"
#include "raytrace/supersampling.h"
#include "line_picture_support.h"
#include "stop_cases.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
// A disc of radius 9 about (20.5, 15.5) on a blue ground, and the count
// and places of the rays traced.
int traced_pixels = 0, traced_samples = 0;
std::set<std::pair<int, int>> traced_at;

vec3 disc_at(float x, float y) {
  float dx = x - 20.5f, dy = y - 15.5f;
  if (dx * dx + dy * dy <= 81) return {1.0f, 0.5f, 0.25f};
  return {0.0f, 0.0f, 0.5f};
}
vec3 disc_pixel(int x, int y) {
  traced_pixels++;
  traced_at.insert({x, y});
  return disc_at(float(x) + 0.5f, float(y) + 0.5f);
}
vec3 disc_sample(float x, float y) {
  traced_samples++;
  return disc_at(x, y);
}

// Red left of x = 17.3, green right of it.
const vec3 edge_left = {0.9f, 0.1f, 0.1f}, edge_right = {0.1f, 0.8f, 0.1f};
vec3 edge_at(float x, float) { return x < 17.3f ? edge_left : edge_right; }
vec3 edge_pixel(int x, int y) {
  traced_pixels++;
  return edge_at(float(x), float(y));
}
vec3 edge_sample(float x, float y) {
  traced_samples++;
  return edge_at(x, y);
}

vec3 grey_pixel(int, int) {
  traced_pixels++;
  return {0.5f, 0.5f, 0.5f};
}
vec3 grey_sample(float, float) {
  traced_samples++;
  return {0.5f, 0.5f, 0.5f};
}

enum order { linear, progressive, spiral };
const order all_orders[] = {linear, progressive, spiral};

// What the next scans ask for: the block size (through
// min_feature_size) and supersampling.
int wanted_block = 1;
bool wanted_antialiasing = false;
int wanted_samples = 1;

// Opens a picture of w x h cleared to grey with a fresh scan buffer and
// scans it in the order.
void scan_picture(order o, int w, int h, scan_tracer tracer) {
  open_line_picture(perspective, 60, w, h);
  render_state.antialiasing = wanted_antialiasing;
  render_state.supersampling = wanted_samples;
  double across = w / double(pixel_aspect);
  render_state.min_feature_size =
      wanted_block == 1 ? 0 : float((wanted_block + 0.5) / std::sqrt(h * h + across * across));
  display_set_color(0.3f, 0.3f, 0.3f);
  display_clear();
  reset_scan_buffers();
  init_supersampling();
  create_scan_buffer(w, h);
  set_scan_tracer(tracer);
  traced_pixels = traced_samples = 0;
  traced_at.clear();
  switch (o) {
    case linear: ray_render_blocks(); break;
    case progressive: ray_render_progressive(false); break;
    case spiral: ray_render_spiral(false); break;
  }
}

class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    wanted_block = 1;
    wanted_antialiasing = false;
    wanted_samples = 1;
  }
  void TearDown() override { set_scan_tracer({nullptr, nullptr, nullptr}); }
};

uint32_t word_of(vec3 c) {
  packed_colour24 p = pack_colour24(c);
  return uint32_t(p.r | p.g << 8 | p.b << 16);
}

TEST_F(Scan, EveryOrderTracesEveryPixelAndGivesTheSamePicture) {
  const std::pair<int, int> sizes[] = {{40, 30}, {33, 17}, {64, 64}, {17, 40}, {1, 1}, {2, 5}};
  for (auto [w, h] : sizes) {
    std::vector<uint32_t> expected;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) expected.push_back(word_of(disc_at(float(x) + 0.5f, float(y) + 0.5f)));
    for (order o : all_orders) {
      scan_picture(o, w, h, {disc_pixel, disc_sample, nullptr});
      EXPECT_EQ(ray_block_size(), 1);
      EXPECT_EQ(picture_words(), expected) << w << "x" << h << " order " << int(o);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          EXPECT_TRUE(traced_at.count({x, y})) << x << "," << y << " order " << int(o);
    }
  }
}

TEST_F(Scan, BlockSizeComesFromTheDiagonal) {
  EXPECT_EQ(block_size_for(0, 640, 480, 1), 1);
  // A diagonal of 500 times 5.9 / 500 is 5.9: blocks of 4.
  EXPECT_EQ(block_size_for(5.9f / 500, 400, 300, 1), 4);
  EXPECT_EQ(block_size_for(8.0f / 500, 400, 300, 1), 8);
  EXPECT_EQ(block_size_for(1.0f / 500, 400, 300, 1), 1);
  EXPECT_EQ(block_size_for(std::nanf(""), 400, 300, 1), 1);
  EXPECT_EQ(block_size_for(1e30f, 400, 300, 1), 1 << 29);
}

// Every pixel holds the colour traced at the clamped corner of the 4 x 4
// block, aligned on the picture centre, that holds it.
TEST_F(Scan, BlocksOfFourAreUniformAndAlignedOnTheCentre) {
  const std::pair<int, int> sizes[] = {{40, 30}, {41, 31}, {37, 22}, {641, 9}};
  for (auto [w, h] : sizes) {
    for (order o : all_orders) {
      wanted_block = 4;
      scan_picture(o, w, h, {disc_pixel, disc_sample, nullptr});
      ASSERT_EQ(ray_block_size(), 4);
      int cx = w / 2, cy = h / 2;
      for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
          int bx = cx + int(std::floor((x - cx) / 4.0)) * 4, by = cy + int(std::floor((y - cy) / 4.0)) * 4;
          bx = bx < 0 ? 0 : bx;
          by = by < 0 ? 0 : by;
          uint32_t expected = word_of(disc_at(float(bx) + 0.5f, float(by) + 0.5f));
          ASSERT_EQ(picture_words()[size_t(y * w + x)], expected)
              << w << "x" << h << " at " << x << "," << y << " order " << int(o);
        }
      }
    }
  }
}

TEST_F(Scan, PackedColoursClampBeforeTruncating) {
  struct row {
    vec3 c;
    packed_colour24 p;
  } rows[] = {{{1.004f, 0.5f, 0}, {255, 127, 0}},
              {{-0.5f, 2, 1}, {0, 255, 255}},
              {{std::nanf(""), INFINITY, -INFINITY}, {0, 255, 0}},
              {{0.999f, 0.004f, 0.00393f}, {254, 1, 1}}};
  for (const row &r : rows) {
    packed_colour24 p = pack_colour24(r.c);
    EXPECT_TRUE(same_colour24(p, r.p)) << int(p.r) << " " << int(p.g) << " " << int(p.b);
  }
  EXPECT_FALSE(same_colour24({1, 2, 3}, {1, 2, 4}));
}

TEST_F(Scan, ScanBuffersStartBlackAndKeepTheirOwnColours) {
  reset_scan_buffers();
  int a = create_scan_buffer(10, 5);
  int b = create_scan_buffer(3, 3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(current_scan_buffer_id(), 2);
  select_scan_buffer(a);
  scan_buffer *s = current_scan_buffer();
  EXPECT_TRUE(same_colour24(scan_buffer_get(s, 10, 5), {0, 0, 0}));
  scan_buffer_put(s, 10, 5, {1, 2, 3});
  EXPECT_TRUE(same_colour24(scan_buffer_get(s, 10, 5), {1, 2, 3}));
  // Outside the buffer nothing is written and black is read.
  scan_buffer_put(s, 11, 0, {9, 9, 9});
  EXPECT_TRUE(same_colour24(scan_buffer_get(s, 11, 0), {0, 0, 0}));
  EXPECT_TRUE(same_colour24(scan_buffer_get(s, -1, 0), {0, 0, 0}));
  reset_scan_buffers();
}

TEST_F(Scan, TooManyOrBadScanBuffersStop) {
  expect_stops(1, {{[] {
                      reset_scan_buffers();
                      for (int i = 0; i < 17; i++) create_scan_buffer(4, 4);
                    },
                    "Error - opened too many scan buffers\n"},
                   {[] {
                      reset_scan_buffers();
                      create_scan_buffer(4, 4);
                      select_scan_buffer(2);
                    },
                    "Error - invalid scan buffer id\n"},
                   {[] {
                      reset_scan_buffers();
                      select_scan_buffer(0);
                    },
                    "Error - invalid scan buffer id\n"}});
}

// A block whose colour equals the scan buffer's is not drawn again: a
// second scan of an unchanged scene through the same buffer draws nothing
// but, in the spiral order, the blocks of its first phase that meet the
// picture (one of the four at this size).
TEST_F(Scan, UnchangedBlocksAreNotDrawnAgain) {
  const order orders[] = {linear, spiral};
  for (order o : orders) {
    wanted_block = 4;
    scan_picture(o, 40, 30, {disc_pixel, disc_sample, nullptr});
    display_set_color(0.3f, 0.3f, 0.3f);
    display_clear();
    if (o == linear)
      ray_render_blocks();
    else
      ray_render_spiral(true);
    int drawn = 0;
    for (uint32_t word : picture_words()) drawn += word != word_of({0.3f, 0.3f, 0.3f});
    EXPECT_EQ(drawn, o == linear ? 0 : 16) << int(o);
  }
}

TEST_F(Scan, SupersamplingChangesOnlyBorderPixelsToBlends) {
  wanted_antialiasing = true;
  wanted_samples = 16;
  for (order o : all_orders) {
    scan_picture(o, 40, 30, {edge_pixel, edge_sample, nullptr});
    std::vector<uint32_t> words = picture_words();
    for (int y = 0; y < 30; y++) {
      for (int x = 0; x < 40; x++) {
        int r, g, b;
        display_pixel_rgb(x, y, &r, &g, &b);
        if (x < 16 || x > 18) {
          EXPECT_EQ(words[size_t(y * 40 + x)], word_of(edge_at(float(x), 0))) << x << "," << y;
        } else {
          EXPECT_GE(r, 25);
          EXPECT_LE(r, 229);
          EXPECT_GE(g, 25);
          EXPECT_LE(g, 204);
        }
      }
    }
    // Two columns on each side of the edge are marked; each takes 15 more.
    EXPECT_EQ(traced_samples, 2 * 30 * 15) << int(o);
  }
}

TEST_F(Scan, AUniformPictureTracesNoExtraRay) {
  wanted_antialiasing = true;
  wanted_samples = 9;
  scan_picture(linear, 30, 20, {grey_pixel, grey_sample, nullptr});
  EXPECT_EQ(traced_samples, 0);
  EXPECT_EQ(traced_pixels, 30 * 20);
}

TEST_F(Scan, SupersamplingRunsOnlyWhenAskedAndWithSinglePixelBlocks) {
  struct row {
    bool antialiasing;
    int samples;
    int block;
    bool runs;
  } rows[] = {{true, 4, 1, true}, {false, 4, 1, false}, {true, 1, 1, false},
              {true, 0, 1, false}, {true, 4, 2, false}};
  for (const row &r : rows) {
    stop_result result = run_to_stop([r] {
      wanted_antialiasing = r.antialiasing;
      wanted_samples = r.samples;
      wanted_block = r.block;
      scan_picture(linear, 20, 10, {edge_pixel, edge_sample, nullptr});
      tsl_exit(0);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, r.runs ? "supersampling\n" : "") << r.antialiasing << r.samples;
  }
}

// Single-pixel blocks in rows trace the picture's own pixels, each once,
// and nothing beyond its last row and column.
TEST_F(Scan, ALinearScanOfSinglePixelsTracesOnlyThePicturesPixels) {
  const std::pair<int, int> sizes[] = {{40, 30}, {33, 17}, {1, 1}, {2, 5}, {641, 3}};
  for (auto [w, h] : sizes) {
    scan_picture(linear, w, h, {disc_pixel, disc_sample, nullptr});
    EXPECT_EQ(traced_pixels, w * h) << w << "x" << h;
    EXPECT_EQ(traced_at.size(), size_t(w) * size_t(h)) << w << "x" << h;
    for (auto [x, y] : traced_at) {
      EXPECT_LT(x, w);
      EXPECT_LT(y, h);
    }
  }
}
}  // namespace

namespace {
// Tracers that any thread may run: they keep no count.
vec3 pure_disc_pixel(int x, int y) { return disc_at(float(x) + 0.5f, float(y) + 0.5f); }
vec3 pure_disc_sample(float x, float y) { return disc_at(x, y); }
bool on_any_thread() { return true; }

// Stops at pixel (13, 7) and at every pixel after it in rows, each with
// its own message: only the first in the scan's order is made.
vec3 stopping_pixel(int x, int y) {
  if (y > 7 || (y == 7 && x >= 13)) {
    std::string message = "Error - stopped at " + std::to_string(x) + "," + std::to_string(y) + "\n";
    error_stop(message.c_str());
  }
  return pure_disc_pixel(x, y);
}

// Calls scan with each order, block size and supersampling set, with
// TSL_THREADS set to threads.
template <class Scan>
void each_scan_kind_with_threads(const char *threads, Scan scan) {
  setenv("TSL_THREADS", threads, 1);
  for (int block : {1, 4}) {
    for (bool antialiasing : {false, true}) {
      for (order o : all_orders) {
        wanted_block = block;
        wanted_antialiasing = antialiasing;
        wanted_samples = antialiasing ? 4 : 1;
        scan(o);
      }
    }
  }
  unsetenv("TSL_THREADS");
}

// The picture of each order, block size and supersampling, traced with
// TSL_THREADS set to threads.
std::vector<std::vector<uint32_t>> pictures_with_threads(const char *threads) {
  std::vector<std::vector<uint32_t>> pictures;
  each_scan_kind_with_threads(threads, [&](order o) {
    scan_picture(o, 41, 29, {pure_disc_pixel, pure_disc_sample, on_any_thread});
    pictures.push_back(picture_words());
  });
  return pictures;
}
}  // namespace

TEST_F(Scan, PicturesTracedOnThreadsAreThoseOfOneThread) {
  std::vector<std::vector<uint32_t>> one = pictures_with_threads("1");
  EXPECT_EQ(pictures_with_threads("4"), one);
  EXPECT_EQ(pictures_with_threads("7"), one);
}

namespace {
// A colour of its own for every pixel of a row of 16384 and its row.
vec3 placed_pixel(int x, int y) {
  return {float(x % 61) / 60.0f, float(x / 61 % 61) / 60.0f, float(x / 3721 + 5 * y) / 60.0f};
}
vec3 placed_sample(float x, float y) { return placed_pixel(int(x), int(y)); }

// The picture of a linear scan of w x h traced with TSL_THREADS set to
// threads.
std::vector<uint32_t> linear_picture_with_threads(const char *threads, int w, int h) {
  setenv("TSL_THREADS", threads, 1);
  scan_picture(linear, w, h, {placed_pixel, placed_sample, on_any_thread});
  unsetenv("TSL_THREADS");
  return picture_words();
}
}  // namespace

// Rows of every width, those that go round the colours the workers hold
// unevenly and those too long to be taken whole among them, are drawn on
// threads as on one thread.
TEST_F(Scan, WideRowsTracedOnThreadsAreThoseOfOneThread) {
  for (auto [w, h] : {std::pair{1000, 40}, std::pair{1920, 12}, std::pair{9000, 3},
                      std::pair{16384, 2}}) {
    std::vector<uint32_t> one = linear_picture_with_threads("1", w, h);
    EXPECT_EQ(linear_picture_with_threads("3", w, h), one) << w << "x" << h;
  }
  reset_worker_pool();
}

TEST_F(Scan, AStopOnAWorkerIsTheFirstStopInTheScansOrder) {
  for (const char *threads : {"1", "4"}) {
    expect_stops(-1 & 0xff, {{[threads] {
                               setenv("TSL_THREADS", threads, 1);
                               scan_picture(linear, 40, 30,
                                            {stopping_pixel, pure_disc_sample, on_any_thread});
                             },
                             "Error - stopped at 13,7\n"}});
  }
}

namespace {
// Many scans in one run, of every order and size down to one pixel,
// traced with TSL_THREADS set to threads; the workers made.
std::vector<std::vector<uint32_t>> many_scans_with_threads(const char *threads, int &workers_made) {
  setenv("TSL_THREADS", threads, 1);
  const std::pair<int, int> sizes[] = {{41, 29}, {1, 1}, {3, 2}, {40, 30}, {64, 1}, {1, 37}};
  std::vector<std::vector<uint32_t>> pictures;
  for (int round = 0; round < 3; round++) {
    for (auto [w, h] : sizes) {
      for (order o : all_orders) {
        wanted_block = round == 1 ? 4 : 1;
        wanted_antialiasing = round == 2;
        wanted_samples = round == 2 ? 3 : 1;
        scan_picture(o, w, h, {pure_disc_pixel, pure_disc_sample, on_any_thread});
        pictures.push_back(picture_words());
      }
    }
  }
  workers_made = pool_thread_count();
  unsetenv("TSL_THREADS");
  return pictures;
}
}  // namespace

// The workers are made at the first scan and kept: the scans after it,
// cheap ones and pictures of one pixel among them, run on the
// same threads and give the pictures of one thread.
TEST_F(Scan, ScansInARowShareTheWorkersAndGiveThePicturesOfOneThread) {
  reset_worker_pool();  // none from the tests before
  int one_made = 0, four_made = 0;
  std::vector<std::vector<uint32_t>> one = many_scans_with_threads("1", one_made);
  EXPECT_EQ(one_made, 0);
  EXPECT_EQ(many_scans_with_threads("4", four_made), one);
  EXPECT_EQ(four_made, 4);
  reset_worker_pool();
}

// A stop on a worker in the second picture of a run, the first picture
// traced on the same workers, is made by the main thread at that colour.
TEST_F(Scan, AStopOnAWorkerInTheSecondPictureIsTheFirstStopOfItsScan) {
  for (const char *threads : {"1", "4"}) {
    for (order o : all_orders) {
      expect_stops(-1 & 0xff, {{[threads, o] {
                                 setenv("TSL_THREADS", threads, 1);
                                 scan_picture(o, 40, 30, {pure_disc_pixel, pure_disc_sample, on_any_thread});
                                 scan_picture(linear, 40, 30,
                                              {stopping_pixel, pure_disc_sample, on_any_thread});
                               },
                               "Error - stopped at 13,7\n"}});
    }
  }
}

namespace {
// Tracers that any thread may run and that count their colours, and leave
// in the running context's sample the place of the last one traced.
std::atomic<int> colours_traced{0};
vec3 counted_pixel(int x, int y) {
  colours_traced.fetch_add(1, std::memory_order_relaxed);
  set_sample_distance(double(x) + 1000.0 * double(y));
  return pure_disc_pixel(x, y);
}
vec3 counted_sample(float x, float y) {
  colours_traced.fetch_add(1, std::memory_order_relaxed);
  set_sample_distance(double(x) + 1000.0 * double(y) + 0.25);
  return pure_disc_sample(x, y);
}

// For each order, block size and supersampling: the colours a scan traced
// and the sample distance the main thread's context holds after it.
std::vector<std::pair<int, float>> counts_with_threads(const char *threads) {
  std::vector<std::pair<int, float>> counts;
  each_scan_kind_with_threads(threads, [&](order o) {
    colours_traced = 0;
    set_sample_distance(-1);
    scan_picture(o, 37, 23, {counted_pixel, counted_sample, on_any_thread});
    counts.push_back({colours_traced.load(), get_sample_distance()});
  });
  return counts;
}
}  // namespace

// On threads every colour is traced once, as on one thread, and the main
// thread's shading context is left as the scan's last colour left it.
TEST_F(Scan, OnThreadsEachColourIsTracedOnceAndItsStateHandedBack) {
  std::vector<std::pair<int, float>> one = counts_with_threads("1");
  for (const auto &[count, distance] : one) {
    EXPECT_GT(count, 0);
    EXPECT_GE(distance, 0.0f);
  }
  EXPECT_EQ(counts_with_threads("4"), one);
  reset_worker_pool();
}

namespace {
// A pixel that costs about 30 microseconds of the processor, the disc's
// colour, counted; and the same stopping at (13, stop_row) and after it.
std::atomic<int> dear_traced{0};
int stop_row = -1;
vec3 dear_pixel(int x, int y) {
  dear_traced.fetch_add(1, std::memory_order_relaxed);
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
  while (std::chrono::steady_clock::now() < until) {
  }
  set_sample_distance(double(x) + 1000.0 * double(y));
  return pure_disc_pixel(x, y);
}
vec3 dear_stopping_pixel(int x, int y) {
  if (y > stop_row || (y == stop_row && x >= 13)) {
    std::string message = "Error - stopped at " + std::to_string(x) + "," + std::to_string(y) + "\n";
    error_stop(message.c_str());
  }
  return dear_pixel(x, y);
}

// A linear scan of 41 x 29 with TSL_THREADS set to threads, or unset for
// none: its picture, the colours traced, and the sample distance left in
// the main thread's context.
struct linear_scan_result {
  std::vector<uint32_t> picture;
  int traced;
  float distance;
};
linear_scan_result dear_linear_scan(const char *threads) {
  if (threads)
    setenv("TSL_THREADS", threads, 1);
  else
    unsetenv("TSL_THREADS");
  dear_traced = 0;
  set_sample_distance(-1);
  scan_picture(linear, 41, 29, {dear_pixel, pure_disc_sample, on_any_thread});
  unsetenv("TSL_THREADS");
  return {picture_words(), dear_traced.load(), get_sample_distance()};
}
}  // namespace

// With the machine's threads, a small scan whose rows are dear starts on
// the main thread and hands the rows left to the workers: the picture,
// the colours traced (each once) and the state the last one leaves are
// those of one thread.
TEST_F(Scan, ASmallScanWithDearRowsHandsThemToTheWorkers) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
  const linear_scan_result one = dear_linear_scan("1");
  reset_worker_pool();
  const linear_scan_result on_demand = dear_linear_scan(nullptr);
  EXPECT_GT(pool_thread_count(), 0);
  EXPECT_EQ(on_demand.picture, one.picture);
  EXPECT_EQ(on_demand.traced, 41 * 29);
  EXPECT_EQ(on_demand.distance, one.distance);
  reset_worker_pool();
}

// A small scan of cheap rows stays on the main thread: in one of a few
// tries at least (a try the machine holds up may ask for threads), it
// starts none, and its picture is that of one thread either way.
TEST_F(Scan, ASmallScanOfCheapRowsStartsNoThreads) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
  setenv("TSL_THREADS", "1", 1);
  scan_picture(linear, 41, 29, {pure_disc_pixel, pure_disc_sample, on_any_thread});
  const std::vector<uint32_t> one = picture_words();
  unsetenv("TSL_THREADS");
  bool none_started = false;
  for (int attempt = 0; attempt < 5 && !none_started; attempt++) {
    reset_worker_pool();
    scan_picture(linear, 41, 29, {pure_disc_pixel, pure_disc_sample, on_any_thread});
    EXPECT_EQ(picture_words(), one);
    none_started = pool_thread_count() == 0;
  }
  EXPECT_TRUE(none_started);
  reset_worker_pool();
}

// A stop in a row traced on the main thread before the hand-over and in
// one traced by a worker after it are both the first stop in the scan's
// order, with one thread's message.
TEST_F(Scan, AStopBeforeOrAfterTheHandOverIsTheFirstStopInTheScansOrder) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
  for (int row : {0, 7, 28}) {
    const std::string message = "Error - stopped at 13," + std::to_string(row) + "\n";
    expect_stops(-1 & 0xff, {{[row] {
                               unsetenv("TSL_THREADS");
                               stop_row = row;
                               scan_picture(linear, 41, 29,
                                            {dear_stopping_pixel, pure_disc_sample, on_any_thread});
                             },
                             message}});
  }
}
