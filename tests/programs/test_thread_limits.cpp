// Whole-program tests of tsl under limits on its address space and stack
// that refuse some of its threads (the driver's and the workers', whose
// stacks hold calls nested to the depth limit) or all of them: pictures
// trace on the threads that start, or on the main thread alone; calls
// nest as deep as the stack allows; and a failed allocation ends with the
// failed-allocation stop after the text written before it.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {
// A sanitizer's shadow memory takes far more address space than these
// limits allow.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool limits_testable = false;
#else
constexpr bool limits_testable = true;
#endif

constexpr unsigned long kib = 1024;

struct limited_run {
  tsl_result result;
  std::string pictures;  // the saved files, in order
};

// Runs the program in a scratch folder with the threads and limits given
// and reads back the pictures named.
limited_run run_limited(const std::string &program, const char *threads,
                        const std::vector<std::pair<int, unsigned long>> &limits,
                        const std::vector<std::string> &pictures) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.env_set = {std::string("TSL_THREADS=") + threads};
  options.limits = limits;
  options.timeout_seconds = 40;
  limited_run run;
  run.result = run_program({"p.kepl"}, options);
  for (const std::string &name : pictures) run.pictures += name + "\n" + scratch.read(name);
  return run;
}

// A ray-traced picture and one whose pixels the z buffer shades, both on
// the workers when they can be had, with text before, between and after.
const std::string two_pictures =
    "do traced, shaded;\n"
    "shader paint return vector c = 0 0 0; is\n"
    "  c = (0.3 0.6 0.9) * (0.5 + 0.5 * (normal dot (0 -1 0)));\n"
    "end;\n"
    "picture traced with show_pictures = false; save_pictures = true;\n"
    "  file_format = raw_format; width = 64; height = 48; facets = 0;\n"
    "  render_mode = shaded; eye = 0 -2 1; lookat = 0 5 0; shadows = true;\n"
    "is\n"
    "  writeln 'tracing';\n"
    "  distant_light direction 1 -2 3;\n"
    "  paint sphere at 0 5 0 radius 1.5;\n"
    "  sphere at 1.5 3.5 -0.5 radius 0.5 with color = 0.9 0.6 0.1; end;\n"
    "  block at -20 -10 -3 edges 40 0 0  0 40 0  0 0 1 with color = 0.3 0.8 0.3; end;\n"
    "end;\n"
    "picture shaded with show_pictures = false; save_pictures = true;\n"
    "  file_format = raw_format; width = 64; height = 48; facets = 8;\n"
    "  render_mode = shaded; shading = pixel_shading; eye = 0 -6 2; lookat = 0 0 1;\n"
    "is\n"
    "  writeln 'shading';\n"
    "  paint sphere at 0 0 1 radius 2;\n"
    "end;\n";
const std::vector<std::string> two_picture_files = {"trac0000.raw", "shad0001.raw"};

struct limit_case {
  const char *name;
  unsigned long address_kib;  // RLIMIT_AS
  unsigned long stack_kib;    // RLIMIT_STACK, 0 to leave it
};

// Each thread that runs units asks for some 210 MB of address space for
// its stack, and tsl takes some 60 MB besides.
const limit_case thread_limits[] = {
    {"the driver and a few of eight workers", 1000000, 0},
    {"the driver and no worker", 400000, 0},
    {"no driver thread and no worker", 250000, 0},
    {"no thread and a small system stack", 100000, 4000},
};

TEST(ThreadLimits, PicturesTraceOnTheThreadsThatStartOrOnTheMainThreadAlone) {
  if (!limits_testable) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limits";
  const limited_run one = run_limited(two_pictures, "1", {}, two_picture_files);
  ASSERT_EQ(one.result.status, 0) << one.result.output;
  ASSERT_EQ(run_output(one.result), "tracing\nsaving raw image: trac0000.raw\n"
                                    "shading\nsaving raw image: shad0001.raw\n");
  ASSERT_GT(one.pictures.size(), 2u * 64u * 48u * 3u);
  for (const limit_case &c : thread_limits) {
    std::vector<std::pair<int, unsigned long>> limits = {{RLIMIT_AS, c.address_kib * kib}};
    if (c.stack_kib) limits.push_back({RLIMIT_STACK, c.stack_kib * kib});
    const limited_run eight = run_limited(two_pictures, "8", limits, two_picture_files);
    EXPECT_FALSE(eight.result.timed_out) << c.name;
    EXPECT_EQ(eight.result.status, 0) << c.name << "\n" << eight.result.errors;
    EXPECT_EQ(eight.result.output, one.result.output) << c.name;
    EXPECT_EQ(eight.result.errors, "") << c.name;
    EXPECT_TRUE(eight.pictures == one.pictures) << c.name;
  }
}

// Calls nest as deep as the stack that the system gives allows: a
// recursion of a few hundred levels runs on a stack of a few MiB, and
// one far deeper stops with the depth message, on the main thread alone
// and in a shader on the workers.
struct depth_case {
  const char *name;
  unsigned long address_kib, stack_kib;
  bool in_shader;
  int depth;
  int status;
  const char *output;  // what follows "running..."
};

std::string recursion(bool in_shader, int depth) {
  const std::string climb =
      "function climb integer n; return integer r = 0; is\n"
      "  if n > 0 then r = 1 + (climb (n - 1)); end;\nend;\n";
  const std::string call = "climb " + std::to_string(depth);
  if (!in_shader)
    return "do main;\n" + climb + "procedure main is\n  writeln 'before';\n  writeln " + call +
           ";\nend;\n";
  return "do pic;\n" + climb +
         "shader deep return vector c = 0.5 0.5 0.5; is\n  integer k = " + call +
         ";\nend;\n"
         "picture pic with show_pictures = false; save_pictures = false;\n"
         "  width = 16; height = 12; facets = 0; render_mode = shaded;\n"
         "  eye = 0 -6 2; lookat = 0 0 1;\n"
         "is\n  writeln 'before';\n  deep sphere at 0 0 1 radius 3;\nend;\n";
}

const depth_case depth_cases[] = {
    {"a few levels on a small system stack", 100000, 4000, false, 300, 0, "before\n300\n"},
    {"a few levels on the default system stack", 100000, 8192, false, 300, 0, "before\n300\n"},
    {"too deep for a small system stack", 100000, 4000, false, 100000000, 255,
     "before\nError - unit calls nested too deeply\n"},
    {"a few levels in a shader, no thread", 100000, 4000, true, 300, 0, "before\n"},
    {"too deep in a shader, no thread", 100000, 4000, true, 100000000, 255,
     "before\nError - unit calls nested too deeply\n"},
    {"too deep in a shader on a few workers", 1000000, 0, true, 100000000, 255,
     "before\nError - unit calls nested too deeply\n"},
};

TEST(ThreadLimits, CallsNestAsDeepAsTheStackGivenAllows) {
  if (!limits_testable) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limits";
  for (const depth_case &c : depth_cases) {
    std::vector<std::pair<int, unsigned long>> limits = {{RLIMIT_AS, c.address_kib * kib}};
    if (c.stack_kib) limits.push_back({RLIMIT_STACK, c.stack_kib * kib});
    const limited_run run = run_limited(recursion(c.in_shader, c.depth), "8", limits, {});
    EXPECT_EQ(run.result.status, c.status) << c.name << "\n" << run.result.errors;
    EXPECT_EQ(run_output(run.result), c.output) << c.name;
  }
}

// An allocation that fails where nothing expects it (the console's copy
// of the text written, grown past the limit) ends with the
// failed-allocation stop, status 1, the text written before it written
// out.
TEST(ThreadLimits, AFailedAllocationEndsWithTheStopAfterTheTextBeforeIt) {
  if (!limits_testable) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limits";
  const std::string line =
      "the quick brown fox jumps over the lazy dog, the quick brown fox jumps over the lazy dog";
  const std::string program = "do main;\nprocedure main is\n  integer i;\n  writeln 'before';\n"
                              "  for i = 1 .. 3000000 do\n    writeln '" +
                              line + "';\n  end;\n  writeln 'after';\nend;\n";
  const limited_run run = run_limited(program, "8", {{RLIMIT_AS, 120000 * kib}}, {});
  EXPECT_EQ(run.result.status, 1) << run.result.errors;
  EXPECT_EQ(run.result.errors, "");
  const std::string &out = run.result.output;
  ASSERT_EQ(run_output(run.result).substr(0, 7 + line.size() + 1), "before\n" + line + "\n");
  // Whole lines up to the one whose write failed, then the stop.
  const std::size_t stop = out.rfind("Failed malloc on line ");
  ASSERT_NE(stop, std::string::npos) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
  EXPECT_EQ(out.find('\n', stop), out.size() - 1);
  EXPECT_GT(stop, std::size_t(1) << 20);
  const std::size_t last_line = out.rfind('\n', stop);
  ASSERT_NE(last_line, std::string::npos);
  EXPECT_EQ(out.substr(last_line - line.size(), line.size()), line);
  EXPECT_EQ(line.substr(0, stop - last_line - 1), out.substr(last_line + 1, stop - last_line - 1));
  EXPECT_EQ(out.find("after"), std::string::npos);
}
}  // namespace
