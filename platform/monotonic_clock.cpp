/*
 * Joins the monotonic clock's seconds and nanoseconds, widened to 64 bits before multiplying.
 */
#include "platform/monotonic_clock.h"

#include <time.h>

int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
