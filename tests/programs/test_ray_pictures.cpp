// Whole-program tests of ray-traced pictures: the state variables of the
// scans and their stops.
#include <gtest/gtest.h>

#include <string>

#include "program_cases.h"
#include "tsl_runner.h"

namespace {
struct ray_case {
  std::string name;
  std::string program;
  int status;
  std::string output;
};

std::string main_program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

const ray_case variable_cases[] = {
    {"supersampling 16 is taken", main_program("  supersampling = 16;\n  writeln supersampling;\n"), 0,
     "16\n"},
    {"supersampling above 16 is refused", main_program("  supersampling = 17;\n  writeln 'not reached';\n"),
     255, "Error - supersampling must be at most 16\n"},
};

void check_ray_case(const ray_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program);
  EXPECT_EQ(run_output(r), c.output);
  EXPECT_EQ(r.status, c.status);
}
CASE_TABLE(RayPictures, Variables, variable_cases, check_ray_case);
}  // namespace
