// The policy of a picture's pixel threads: the count TSL_THREADS or the
// hardware gives, the threads a scan keeps busy, and the small scans of
// rows whose threads come on demand.
#include "scene/threads/pixel_threads.h"

#include "platform/worker_pool.h"

#include <cstdlib>
#include <thread>

namespace {
// The threads TSL_THREADS sets, or 0 when it sets none (unset, or not a
// whole number above 0).
int threads_set() {
  const char *text = std::getenv("TSL_THREADS");
  if (!text || !*text) return 0;
  char *end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n <= 0) return 0;
  return n > max_pool_workers ? max_pool_workers : int(n);
}

// Below this many pixels a scan of rows with the machine's threads asks
// for them on demand (256 x 256).
constexpr long on_demand_pixels = 65536;
// The rows left are handed to the workers when they would take the main
// thread longer than this: about what seven thread starts cost here
// before they all help.
constexpr long long rows_worth_threads_ns = 2000000;
}  // namespace

int pixel_thread_count() {
  const int set = threads_set();
  if (set > 0) return set;
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

int pixel_threads_for(long expected) {
  const int threads = pixel_thread_count();
  const long takes = (expected > 0 ? expected : 0) / pixel_jobs_per_take + 1;
  return takes < threads ? int(takes) : threads;
}

void start_pixel_threads(long expected) {
  if (pixel_threads_on_demand(expected)) return;
  const int threads = pixel_threads_for(expected);
  if (threads > 1) start_pool_threads(threads);
}

bool pixel_threads_on_demand(long expected) {
  return threads_set() == 0 && expected < on_demand_pixels && pixel_thread_count() > 1;
}

bool pixel_rows_repay_threads(long rows_left, long long row_ns) {
  // rows_left x row_ns at least the time worth threads, without a
  // product that could overflow.
  if (rows_left <= 0 || row_ns <= 0) return false;
  return row_ns >= (rows_worth_threads_ns + rows_left - 1) / rows_left;
}
