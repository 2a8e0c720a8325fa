// A table of code that must stop the process with a status and a text.
#pragma once

#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

struct stop_case {
  std::function<void()> code;
  std::string output;  // all it prints to the console
};

// Runs each case in a child process; each must stop with the status and
// print exactly its output.
inline void expect_stops(int status, std::initializer_list<stop_case> cases) {
  for (const stop_case &c : cases) {
    stop_result r = run_to_stop(c.code);
    EXPECT_EQ(r.status, status) << c.output;
    EXPECT_EQ(r.output, c.output);
  }
}
