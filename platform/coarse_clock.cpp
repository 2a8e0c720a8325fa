/*
 * Gives Linux's coarse monotonic clock in whole milliseconds, dropping the fraction.
 */
#include "platform/coarse_clock.h"

#include <time.h>

int64_t coarse_clock_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
