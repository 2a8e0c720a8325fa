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

namespace {
const char *parse_placeholder_tail = "parsing...\nparse error\n";

TEST(Driver, RcFileFoundInAGrandparent) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = .\n");
  std::string program = scratch.write("a/b/my scene.kepl", "do x;\n");
  tsl_run_options options;
  options.cwd = scratch.path() + "/a/b";
  tsl_result r = run_program({"-starting_frame", "3", program}, options);
  EXPECT_EQ(r.output, parse_placeholder_tail);
  EXPECT_EQ(r.status, 1);
}

TEST(Driver, RcFileOutcomes) {
  struct rc_case {
    const char *name;
    const char *rc;  // null: no rc file
    const char *expected_output;
    int expected_status;
  };
  const rc_case cases[] = {
      {"no search_path line", "# nothing here\nsearch_path= x\n", "tslrc contains no search_path\n", 1},
      {"empty rc file", "", "tslrc contains no search_path\n", 1},
      {"indented line does not count", "  search_path = /x\n", "tslrc contains no search_path\n", 1},
      {"search_path line", "search_path = /x /y\n", parse_placeholder_tail, 1},
      {"last line without a line end", "search_path = /x", parse_placeholder_tail, 1},
  };
  for (const rc_case &c : cases) {
    scratch_folder scratch;
    scratch.write("tslrc", c.rc);
    std::string program = scratch.write("p.kepl", "do x;\n");
    tsl_run_options options;
    options.cwd = scratch.path();
    tsl_result r = run_program({program}, options);
    EXPECT_EQ(r.output, c.expected_output) << c.name;
    EXPECT_EQ(r.status, c.expected_status) << c.name;
  }
}

TEST(Driver, NoRcFileUsesTheDefaultSearchPath) {
  scratch_folder scratch;
  std::string program = scratch.write("p.kepl", "do x;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({program}, options);
  EXPECT_EQ(r.output, std::string("tslrc not found, using default search paths\n") +
                          parse_placeholder_tail);
  EXPECT_EQ(r.status, 1);
}

TEST(Driver, PathWithBlanksIsOneArgumentAndLongPathsAreCut) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = .\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result blanks = run_program({"my missing scene.kepl"}, options);
  EXPECT_EQ(blanks.output, "Unable to open file: my missing scene.kepl\n");
  std::string long_name(300, 'q');
  tsl_result cut = run_program({long_name}, options);
  EXPECT_EQ(cut.output, "Unable to open file: " + std::string(255, 'q') + "\n");
  // The last source argument wins.
  std::string program = scratch.write("real.kepl", "do x;\n");
  tsl_result last = run_program({"first.kepl", program}, options);
  EXPECT_EQ(last.output, parse_placeholder_tail);
}

}  // namespace
