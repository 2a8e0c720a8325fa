// Waiting in tests for something to happen: the condition is looked at
// again and again, a little apart, until it holds. The limit is no timing
// of the code under test (a loaded machine may be many times slower than
// an idle one): it only makes a run that never gets there fail instead
// of hanging. Header only, for the unit tests and the whole-program tests
// alike.
#pragma once

#include <chrono>
#include <thread>

// True once condition() holds; false when it still does not after the
// limit (a bound that a test asserts, such as how soon a run ends, is
// given as a duration).
template <class Condition, class Rep, class Period>
bool wait_until(Condition condition, std::chrono::duration<Rep, Period> limit) {
  auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

template <class Condition>
bool wait_until(Condition condition, int limit_seconds = 60) {
  return wait_until(condition, std::chrono::seconds(limit_seconds));
}
