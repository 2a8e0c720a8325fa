// Declarations of many planes: ray queries find the nearest plane from
// anywhere, and shadowed pictures of thousands of planes take time in
// proportion to the planes, not to their square.
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

class ManyPlanes : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  tsl_result run(const std::string &program, int timeout_seconds = 60) {
    scratch.write("p.kepl", program);
    tsl_run_options options;
    options.cwd = scratch.path();
    options.timeout_seconds = timeout_seconds;
    return run_program({"p.kepl"}, options);
  }
  scratch_folder scratch;
};

// Planes at z = -0.001 i, i = 1 .. 20000, with a few tilted ones among
// them; a sphere keeps the declaration's box finite.
const char *const stack_of_planes =
    "object stack is\n"
    "  integer i;\n"
    "  for i = 1 .. 20000 do plane at 0 0 (i * -0.001); end;\n"
    "  for i = 1 .. 3 do plane at 0 0 (i * -7) normal 1 0 1; end;\n"
    "  sphere at 0 0 3 radius 0.5;\n"
    "end;\n";

TEST_F(ManyPlanes, QueriesFindTheNearestPlaneFromEverywhere) {
  struct probe {
    const char *origin, *direction, *answer;
  };
  const probe probes[] = {
      {"0.3 0.2 10", "0 0 -1", "true\n0.3000 0.2000 3.3464"},       // the sphere first
      {"5 5 10", "0 0 -1", "true\n5.0000 5.0000 -0.0010"},          // the top plane
      {"5 5 -5.0005", "0 0 1", "true\n5.0000 5.0000 -5.0000"},      // the plane above
      {"5 5 -5.0005", "0 0 -1", "true\n5.0000 5.0000 -5.0010"},     // the plane below
      {"0 0 -30", "0 0 1", "true\n0.0000 0.0000 -21.0000"},         // a tilted one below all
      {"0 0 -20.5", "0 0 1", "true\n0.0000 0.0000 -20.0000"},       // the lowest from below
      {"100 0 -0.5", "-1 0 0", "true\n-6.5000 0.0000 -0.5000"},     // a tilted plane
      {"0 0 -100", "0 0 -1", "false\n0.0000 0.0000 -100.0000"},     // below every plane
  };
  std::string program = std::string("do main;\n") + stack_of_planes +
                        "procedure main is\n  vector o, d;\n  facets = 0;\n";
  for (const probe &p : probes) {
    program += std::string("  o = ") + p.origin + "; d = " + p.direction +
               "; writeln ray_hits_object o d stack; writeln o;\n";
  }
  program += "end;\n";
  tsl_result r = run(program);
  ASSERT_EQ(r.status, 0) << run_output(r);
  std::string expected;
  for (const probe &p : probes) expected += std::string(p.answer) + "\n";
  EXPECT_EQ(run_output(r), expected);
}

// The processor time of the children reaped so far, in seconds: unlike
// the time on the clock, it hardly grows when other work loads the machine.
double children_cpu_seconds() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every vertex of every plane casts a shadow ray that may meet every other
// plane: tested one by one, 20,000 planes take minutes of processor time.
TEST_F(ManyPlanes, AShadowedHiddenLinePictureOfTwentyThousandPlanes) {
  std::string program =
      "do pic;\n"
      "picture pic with width = 24; height = 16; save_pictures = true; show_pictures = false;\n"
      "  file_format = raw_format;\n"
      "  facets = 1; render_mode = hidden_line; shadows = true; reflections = false;\n"
      "is\n"
      "  integer i;\n"
      "  distant_light;\n"
      "  for i = 1 .. 20000 do plane at 0 0 (i * -0.001); end;\n"
      "end;\n";
  double before = children_cpu_seconds();
  tsl_result r = run(program, 60);
  double seconds = children_cpu_seconds() - before;
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.status, 0) << run_output(r);
  EXPECT_EQ(scratch.read("pic0000.raw").size(), 24u * 16u * 3u);
  EXPECT_LT(seconds, 30) << "shadow rays test the planes one by one";
}

}  // namespace
