// Which stores reach the render state: those into the built-in variables
// (global offsets 1 .. 137), by name or through a reference parameter;
// not those into locals, parameters and the returned values of the
// built-in functions.
#include "base/console.h"
#include "lang/core/prim_binding.h"
#include "lang/run/interpreter.h"
#include "lang/run/prim_calls.h"
#include "app/run_start.h"
#include "parse_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<int> stored_offsets;
void record_store(int g) { stored_offsets.push_back(g); }

// The offsets handed to the render state by a run of the program with
// the body in its main: the initial values of kepl_prims first.
std::vector<int> stores_of(const std::string &main_body) {
  std::string program =
      "do main;\n"
      "procedure set_ref external integer n; is n = 5; end;\n"
      "procedure main is\n"
      "  integer k;\n"
      "  vector v;\n"
      "  k = 0;\n" +
      main_body + "end;\n";
  parsed_program p = parse_text(program);
  EXPECT_TRUE(p.ok) << p.console;
  if (!p.ok) return {};
  register_run_start();
  set_prim_variable_hook(record_store);
  reset_console();
  stored_offsets.clear();
  interpret(p.root);
  return stored_offsets;
}

TEST(BuiltinStores, OnlyTheBuiltInVariablesReachTheRenderState) {
  const int max_reflections = prim_offset(max_reflections_index);
  struct {
    const char *body;
    std::vector<int> expected;
  } cases[] = {
      {"  max_reflections = 3;\n", {max_reflections}},
      {"  set_ref max_reflections;\n", {max_reflections}},
      {"  k = screen_width;\n", {}},
      {"  v = location in world_coords;\n", {}},
      {"  v = location;\n  max_reflections = k;\n", {max_reflections}},
  };
  for (auto &c : cases) {
    std::vector<int> all = stores_of(c.body);
    // The initial values of kepl_prims go first; what main stores last.
    ASSERT_GE(all.size(), c.expected.size()) << c.body;
    std::vector<int> tail(all.end() - long(c.expected.size()), all.end());
    EXPECT_EQ(tail, c.expected) << c.body;
    for (int g : all) {
      EXPECT_GE(g, 1) << c.body;
      EXPECT_LE(g, prim_index_count) << c.body;
    }
  }
}
}  // namespace
