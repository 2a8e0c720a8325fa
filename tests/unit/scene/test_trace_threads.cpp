// The trace workers hand each colour to the main thread as soon as it is
// traced: the main thread, asleep for a slow colour, takes it without
// waiting for the rest of its take.
#include "platform/worker_pool.h"
#include "scene/trace_threads.h"
#include "wait_until.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {
constexpr int row = 32;  // one take of colours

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

TEST(TraceThreads, TheMainThreadTakesEachColourAsSoonAsItIsTraced) {
  setenv("TSL_THREADS", "2", 1);
  taken = 0;
  gave_up = 0;
  trace_batch *batch = start_trace_rows(row, 1, waiting_pixel, no_sample);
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
  end_trace_batch(batch);
  EXPECT_EQ(batch, nullptr);
  EXPECT_EQ(gave_up.load(), 0);
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}
