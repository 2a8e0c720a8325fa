/*
 * Takes each way of ending the program through run_to_stop, which hands back the exit status and
 * the output, and checks both.
 */
#include "base/console.h"
#include "base/error_stops.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {
TEST(ErrorStops, StatusesAndMessages) {
  stop_result fatal = run_to_stop([] {
    console_printf("Error - something\n");
    fatal_exit();
  });
  EXPECT_EQ(fatal.status, 255);
  EXPECT_EQ(fatal.output, "Error - something\n");

  // Only the last part of the path is printed: /x/y/ is dropped.
  stop_result unhandled = run_to_stop([] { case_not_handled(12, "/x/y/eval_exps.cpp"); });
  EXPECT_EQ(unhandled.status, 3);
  EXPECT_EQ(unhandled.output, "Case value not handled on line 12 of file eval_exps.cpp\n");

  stop_result memory = run_to_stop([] { failed_malloc(7, "lang/syntax_tree.cpp"); });
  EXPECT_EQ(memory.status, 1);
  EXPECT_EQ(memory.output, "Failed malloc on line 7 of file syntax_tree.cpp\n");
}

TEST(ErrorStops, PendingConsoleLineIsFlushedOnExit) {
  // Two characters without a line end stay pending, so only the exit can write them.
  stop_result r = run_to_stop([] {
    console_putc('a');
    console_putc('b');
    tsl_exit(0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "ab");
}
}  // namespace
