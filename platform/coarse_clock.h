// A cheap clock for the checks that long-running work makes as often as
// per pixel: the coarse monotonic clock, read without a system call, to a
// few milliseconds.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; never goes back.
int64_t coarse_clock_ms();
