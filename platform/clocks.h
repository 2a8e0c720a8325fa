// The monotonic clock, read without a system call where the system
// allows, two ways: coarse and cheap for the checks that long-running
// work makes as often as per pixel, and fine for timing work as it runs.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, to a few milliseconds; never
// goes back.
int64_t coarse_clock_ms();
// Nanoseconds since an arbitrary start; never goes back.
int64_t monotonic_ns();
