/*
 * Turns the seconds and nanoseconds of Linux's two monotonic clocks into single 64-bit counts.
 */
#include "platform/clocks.h"

#include <time.h>

int64_t coarse_clock_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // 2 s and 5999999 ns give 2005.
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
