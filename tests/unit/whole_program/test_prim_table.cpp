// The built-ins table: each built-in's row alone chooses how its handler
// is called (in its frame, or given its arguments as values, with or
// without a frame of its own for the units it runs), and a row entered
// later replaces the one before.
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/run/prim_calls.h"
#include "app/run_start.h"
#include "run_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {
TEST(PrimTable, EachBuiltInIsReachedAsItsRowSays) {
  register_run_start();
  struct {
    prim_index index;
    bool in_frame, values, runs_units;
  } cases[] = {
      {screen_width_index, true, false, false},   {project_index, true, false, false},
      {set_location_index, true, false, false},   {picture_to_image_index, true, false, false},
      {location_index, false, true, false},       {light_number_index, false, true, false},
      {light_intensity_index, false, true, true}, {reflect_index, false, true, true},
      {refract_index, false, true, true},
  };
  for (auto &c : cases) {
    int g = prim_offset(c.index);
    EXPECT_EQ(prim_frame_handler_at(g) != nullptr, c.in_frame) << c.index;
    EXPECT_EQ(prim_function_at(g) != nullptr, c.values) << c.index;
    EXPECT_EQ(prim_function_runs_units(g), c.runs_units) << c.index;
  }
  // A unit and a variable are no built-in unit with a handler.
  EXPECT_EQ(prim_frame_handler_at(prim_offset(max_reflections_index)), nullptr);
  EXPECT_EQ(prim_function_at(prim_offset(max_reflections_index)), nullptr);
}

// Stand-ins for screen_width, each giving a value that tells them apart
// and that they were given the built-in's global offset.
stack_value width_in_frame(const stack_value *, int g) {
  return make_integer_value(g == prim_offset(screen_width_index) ? 41 : -1);
}
stack_value width_from_values(const stack_value *, int g) {
  return make_integer_value(g == prim_offset(screen_width_index) ? 42 : -1);
}

TEST(PrimTable, ALaterRowReplacesTheCallPathAndTheResultReachesTheCaller) {
  const std::string program =
      "do main;\n"
      "procedure main is\n"
      "  integer k;\n"
      "  k = screen_width;\n"
      "  writeln k ' ' screen_width + 1;\n"
      "end;\n";
  struct {
    prim_reg row;
    const char *expected;
  } cases[] = {
      {{screen_width_index, width_in_frame, prim_form::in_frame, prim_threads::main_only},
       "41 42"},
      {{screen_width_index, width_from_values, prim_form::values, prim_threads::main_only},
       "42 43"},
      {{screen_width_index, width_from_values, prim_form::values_running_units,
        prim_threads::main_only},
       "42 43"},
  };
  for (auto &c : cases) {
    parsed_program p = parse_text(program);
    ASSERT_TRUE(p.ok) << p.console;
    register_run_start();
    prim_reg rows[] = {c.row};
    register_prim_table(rows);
    reset_console();
    interpret(p.root);
    EXPECT_NE(console_text().find(c.expected), std::string::npos) << console_text();
  }
  register_run_start();
}

// A stand-in for reflection_level that tells the depth of the calls.
stack_value depth_from_values(const stack_value *, int) { return make_integer_value(stack_depth()); }

// A built-in that runs units counts as a frame of its own in the depth of
// the calls while it runs, whether its call is made with a frame or not
// (the limit on that depth, and its message, hold as for a unit called
// there); one that runs none does not.
TEST(PrimTable, ABuiltInThatRunsUnitsCountsAsAFrame) {
  const std::string program =
      "do main;\n"
      "procedure inner is writeln reflection_level; end;\n"
      "procedure main is writeln reflection_level; inner; end;\n";
  std::string seen[2];
  const prim_form forms[] = {prim_form::values, prim_form::values_running_units};
  for (int i = 0; i < 2; i++) {
    parsed_program p = parse_text(program);
    ASSERT_TRUE(p.ok) << p.console;
    register_run_start();
    prim_reg rows[] = {{reflection_level_index, depth_from_values, forms[i], prim_threads::any}};
    register_prim_table(rows);
    reset_console();
    interpret(p.root);
    seen[i] = console_text();
  }
  register_run_start();
  int outer[2], inner[2];
  for (int i = 0; i < 2; i++)
    ASSERT_EQ(std::sscanf(seen[i].c_str(), "%d %d", &outer[i], &inner[i]), 2) << seen[i];
  EXPECT_EQ(inner[0], outer[0] + 1);
  EXPECT_EQ(outer[1], outer[0] + 1);
  EXPECT_EQ(inner[1], inner[0] + 1);
}
}  // namespace
