// Whole-program tests of the shaded point's built-ins: the set_
// procedures and the functions that read the point back, and the stops
// of the shading built-ins outside a renderer.
#include <gtest/gtest.h>

#include <string>

#include "program_cases.h"
#include "tsl_runner.h"

namespace {
struct run_case {
  const char *name;
  std::string program;
  int status;
  std::string output;  // what follows "running..."
};

void check_run(const run_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program, "");
  EXPECT_EQ(run_output(r), c.output) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

std::string program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

const std::string outside_renderer =
    "Error - shading functions may not be called\n"
    "        except in shaders which may be invoked\n"
    "        only by the renderer.\n";

const run_case shaded_point_cases[] = {
    {"a location set in world coordinates reads back",
     program("  set_location 1 2 3;\n  writeln location;\n"
             "  writeln location in world_coords;\n"),
     0, "1.0000 2.0000 3.0000\n1.0000 2.0000 3.0000\n"},
    {"a normal is normalised",
     program("  set_normal in world_coords 0 0 2;\n  writeln normal;\n"), 0,
     "0.0000 0.0000 1.0000\n"},
    {"a direction and a distance",
     program("  set_direction 0 3 0;\n  set_distance 2.5;\n"
             "  writeln direction ' ' distance;\n"),
     0, "0.0000 3.0000 0.0000 2.5000\n"},
    {"the ray levels outside any ray",
     program("  writeln inside_glass ' ' shadow_ray ' ' reflection_level ' '"
             " refraction_level;\n"),
     0, "false false 0 0\n"},
    {"light_number outside a renderer", program("  integer n = light_number;\n"), 255,
     outside_renderer},
    {"light_direction outside a renderer",
     program("  vector v = light_direction 1;\n"), 255, outside_renderer},
    {"reflect outside a renderer", program("  vector v = reflect 1 1 1;\n"), 255,
     outside_renderer},
    {"reflect from a procedure",
     "do main;\nprocedure bounce is\n  vector v = reflect 1 1 1;\nend;\n"
     "procedure main is\n  bounce;\nend;\n",
     255, outside_renderer},
    {"refract outside a renderer", program("  vector v = refract 1.5 (1 1 1);\n"), 255,
     outside_renderer},
};
CASE_TABLE(ShadedPoint, Builtins, shaded_point_cases, check_run);

}  // namespace
