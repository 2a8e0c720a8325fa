// The poll clock asks the work to poll on a thread of its own, every few
// milliseconds, and only once the work has answered its last ask: while
// no work answers it sleeps.
#include "platform/frame_pump.h"
#include "wait_until.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace {
std::atomic<int> asks{0};
void count_ask() { asks++; }
}  // namespace

TEST(PollClock, AsksAgainOnlyOnceAnswered) {
  start_poll_clock(count_ask);
  for (int answered = 0; answered < 3; answered++) {
    ASSERT_TRUE(wait_until([&] { return asks.load() == answered + 1; }));
    // Unanswered, the clock asks no more, however long the work runs on.
    EXPECT_FALSE(wait_until([&] { return asks.load() > answered + 1; },
                            std::chrono::milliseconds(40)));
    poll_clock_answered();
  }
  ASSERT_TRUE(wait_until([] { return asks.load() == 4; }));
}
