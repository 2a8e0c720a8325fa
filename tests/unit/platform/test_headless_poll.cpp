// The headless poll reads the interrupt and display flags in place: with
// no display it stays headless, and an interrupt raised between polls is
// seen at once and handed to the interrupt window's procedure by the next
// poll, which clears it.
#include "platform/events.h"
#include "platform/frame_pump.h"
#include "platform/x_display.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {
int closes = 0;
unsigned long closed_window = 0;

bool count_close(const platform_event &event) {
  if (event.kind == event_command && event.control == 2) {
    closes++;
    closed_window = event.window;
  }
  return true;
}
}  // namespace

TEST(HeadlessPoll, AnInterruptIsSeenInPlaceAndDeliveredByTheNextPoll) {
  ASSERT_FALSE(platform_windowed());
  platform_catch_interrupts(77, count_close);
  EXPECT_FALSE(platform_events_interrupted());
  poll_events();
  EXPECT_EQ(closes, 0);
  std::raise(SIGINT);
  EXPECT_TRUE(platform_events_interrupted());
  EXPECT_TRUE(platform_events_waiting());
  poll_events();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(closed_window, 77u);
  EXPECT_FALSE(platform_events_interrupted());
  EXPECT_FALSE(platform_events_waiting());
  poll_events();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(platform_windowed());
}
