// The runner gives each tsl it starts the environment its test asks for,
// whatever the suite inherited from the terminal it was started from, and
// ends every child a test leaves running.
#include "tsl_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Puts DISPLAY back as the suite found it.
class inherited_display {
 public:
  explicit inherited_display(const char *value) {
    const char *was = getenv("DISPLAY");
    had = was != nullptr;
    if (had) saved = was;
    setenv("DISPLAY", value, 1);
  }
  ~inherited_display() {
    if (had) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  }

 private:
  bool had = false;
  std::string saved;
};

tsl_result shell(const std::string &command, tsl_run_options options) {
  options.binary = "/bin/sh";
  return run_program({"-c", command}, options);
}

TEST(RunnerEnvironment, ATestsOwnDisplayReplacesTheInheritedOne) {
  inherited_display desktop(":desktop");
  struct display_case {
    const char *name;
    bool headless;
    std::vector<std::string> env_set;
    std::string seen;
  };
  const display_case cases[] = {
      {"headless", true, {}, "[]"},
      {"headless with other settings", true, {"TSL_THREADS=1"}, "[]"},
      {"a test's own server", false, {"DISPLAY=:own"}, "[:own]"},
      {"inherited when the test sets none", false, {}, "[:desktop]"},
  };
  for (const display_case &c : cases) {
    tsl_run_options options;
    options.headless = c.headless;
    options.env_set = c.env_set;
    tsl_result r = shell("echo \"[${DISPLAY-}]\"; env | grep -c '^DISPLAY=' || true", options);
    std::string count = c.seen == "[]" ? "0" : "1";
    EXPECT_EQ(r.output, c.seen + "\n" + count + "\n") << c.name;
  }
}

TEST(RunnerEnvironment, AnEntryTheTestSetsIsTheOnlyOneOfItsName) {
  setenv("TSL_RUNNER_PROBE", "inherited", 1);
  tsl_run_options options;
  options.env_set = {"TSL_RUNNER_PROBE=own"};
  tsl_result r = shell("env | grep '^TSL_RUNNER_PROBE'", options);
  unsetenv("TSL_RUNNER_PROBE");
  EXPECT_EQ(r.output, "TSL_RUNNER_PROBE=own\n");
}

TEST(RunnerEnvironment, AChildLeftRunningEndsWithItsRecord) {
  int pid = -1;
  {
    tsl_run_options options;
    options.binary = "/bin/sh";
    tsl_process process = start_program({"-c", "echo started; exec sleep 600"}, options);
    ASSERT_GT(process.pid, 0);
    ASSERT_TRUE(wait_for_output(process, "started", 60));
    pid = process.pid;
    tsl_process moved = std::move(process);
    EXPECT_EQ(process.pid, -1);
    EXPECT_EQ(moved.pid, pid);
  }
  // Reaped as well as killed: no process of that number is left.
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
