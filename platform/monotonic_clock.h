// A fine clock for timing work as it runs: the monotonic clock, read
// without a system call where the system allows, to the nanosecond.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary start; never goes back.
int64_t monotonic_ns();
