// The call-depth limit's last resort: a thread whose native stack is too
// small for calls nested to the limit stops with the depth message before
// its stack runs out, instead of crashing.
#include "platform/thread_stacks.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/stacks.h"
#include "lang/run/interpreter.h"
#include "app/run_start.h"
#include "parse_support.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace {
struct stopped {
  int status;
};

[[noreturn]] void throw_stop(const char *, int status) { throw stopped{status}; }

struct deep_run {
  ast_node *root;
  std::string console;
  int status = 0;
  bool stopped = false;
};

// Runs the program parsed on the test's thread on a run stack of its
// own, as the main thread runs it.
void *run_deep(void *data) {
  deep_run *run = static_cast<deep_run *>(data);
  init_stack();
  catch_thread_stops(throw_stop);
  try {
    register_run_start();
    reset_console();
    interpret(run->root);
  } catch (const stopped &stop) {
    run->stopped = true;
    run->status = stop.status;
  }
  catch_thread_stops(nullptr);
  for (char c : console_text())
    if (c != '\r') run->console += c;
  return nullptr;
}

TEST(CallDepth, AStackTooSmallForTheLimitStopsWithTheDepthMessage) {
  // A recursive function takes more than 100 bytes of native stack a
  // level, so 16 MB holds far fewer levels than the limit allows.
  parsed_program p = parse_text(
      "do main;\n"
      "function climb integer n; return integer r = 0; is\n"
      "  if n > 0 then r = 1 + (climb (n - 1)); end;\nend;\n"
      "procedure main is writeln climb 100000000; end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  deep_run run{p.root, {}};
  pthread_t thread;
  ASSERT_TRUE(start_thread_with_stack(&thread, run_deep, &run, std::size_t(16) << 20));
  join_thread_with_stack(thread);
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.status, -1);
  EXPECT_NE(run.console.find("Error - unit calls nested too deeply\n"), std::string::npos)
      << run.console;
}
}  // namespace
