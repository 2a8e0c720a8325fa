#include <gtest/gtest.h>

#include "tsl_runner.h"

namespace {
struct command_case {
  const char *name;
  std::vector<std::string> args;
  const char *expected_output;
  int expected_status;
};

// Command lines that never reach the parser.
TEST(Driver, CommandLinesWithoutAFile) {
  const command_case cases[] = {
      {"nothing", {}, "No KEPL file specified.\n", 1},
      {"use_shm only", {"-use_shm"}, "No KEPL file specified.\n", 1},
      {"depth and value", {"-depth", "8"}, "No KEPL file specified.\n", 1},
      {"starting frame last", {"-starting_frame"}, "No KEPL file specified.\n", 1},
      {"missing file", {"no_such_file.kepl"}, "Unable to open file: no_such_file.kepl\n", 1},
      {"folder as file", {"."}, "Unable to open file: .\n", 1},
  };
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = .\n");
  for (const command_case &c : cases) {
    tsl_run_options options;
    options.cwd = scratch.path();
    tsl_result r = run_program(c.args, options);
    EXPECT_EQ(r.output, c.expected_output) << c.name;
    EXPECT_EQ(r.status, c.expected_status) << c.name;
  }
}
}  // namespace
