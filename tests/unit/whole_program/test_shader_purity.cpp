// Which shaders may run on worker threads: the purity of each unit is
// decided at translation from what its text does and what it calls.
#include "platform/worker_pool.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"
#include "lang/run/purity.h"
#include "lang/run/unit_names.h"
#include "app/run_start.h"
#include "parse_support.h"
#include "run_support.h"
#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {
// A program of units before a shader named s, bound in a picture that
// never runs (the program only declares it).
std::string program_with(const std::string &units) {
  // The text declares g and level for the cases to read or assign, then the case's own units, and
  // last the picture that binds s. Each case must therefore declare a shader s that can be bound
  // without arguments.
  return "do nothing;\n"
         "integer g = 0;\n"
         "scalar level = 0;\n"
         "procedure nothing is end;\n" +
         units +
         "picture pic with width = 4; height = 3; render_mode = shaded; facets = 0;\n"
         "  show_pictures = false; save_pictures = false; is\n"
         "  s sphere;\n"
         "end;\n";
}

// Follows the next links of the root's own declarations and gives the first unit with that name. A
// unit declared inside another, such as half within s, is not on this list and is not found.
ast_node *decl_named(const ast_node *root, const std::string &name) {
  // Declarations of other kinds are passed over before unit_name is asked of them. The test is a
  // range over node_kind, so it depends on the order of that enum: a unit kind placed outside
  // procedure_decl to anim_decl would be missed.
  for (ast_node *d = root->op3.node; d; d = d->next)
    if (d->kind >= node_kind::procedure_decl && d->kind <= node_kind::anim_decl &&
        unit_name(d) == name)
      return d;
  return nullptr;
}

struct purity_case {
  const char *what;
  const char *units;
  bool pure;
};

// The answer follows from the text, not from a run: down assigns g only when its argument reaches
// 0, yet s is impure through over and down. Reading a global by name is pure, while for each over
// a global or static array is impure even when its body only reads the counter; over a local array
// it is pure, also with a whole row as the counter. A local of s handed to an external parameter
// that is assigned makes s impure as well.
const purity_case purity_cases[] = {
    {"the shading queries and local arithmetic",
     "shader s return vector c = 0 0 0; is\n"
     "  vector p = location; integer i;\n"
     "  for i = 1 .. light_number do c = c + (light_intensity i) * (normal dot (light_direction i)); end;\n"
     "  c = c + p * distance + (direction in world_coords) + (reflect (0.1 0.1 0.1));\n"
     "  if shadow_ray or inside_glass then c = c * 0.5; end;\n"
     "end;\n",
     true},
    {"reading globals and ambient_color",
     "shader s return vector c = 0 0 0; is c = ambient_color * level + background * g; end;\n",
     true},
    {"local arrays and for each",
     "shader s return vector c = 0 0 0; is\n"
     "  vector a[1..2] = [(1 0 0) (0 1 0)]; vector v; integer k = 1;\n"
     "  for each v within a do c = c + v; end;\n"
     "  a[k] = c;\n"
     "  while k < 3 do c = c + a[1]; k = k + 1; end;\n"
     "end;\n",
     true},
    {"a pure recursive function",
     "function fib integer n; return integer r = 0; is\n"
     "  if n < 2 then r = n; else r = (fib (n - 1)) + (fib (n - 2)); end;\n"
     "end;\n"
     "shader s return vector c = 0 0 0; is c = (1 1 1) * (fib 5); end;\n",
     true},
    {"pure functions calling each other and themselves",
     "function even integer n; return boolean r = true; is if n > 0 then r = not (even (n - 1)); end; end;\n"
     "function both integer n; return boolean r = true; is r = (even n) and (even (n + 2)); end;\n"
     "shader s return vector c = 0 0 0; is if (both 4) and (even 2) then c = 1 1 1; end; end;\n",
     true},
    {"a procedure that returns into the shader's locals",
     "procedure halves vector v; return vector h = 0 0 0; is h = v * 0.5; end;\n"
     "shader s return vector c = 0 0 0; is halves normal return c = h; end; end;\n",
     true},
    {"a shader calling a pure shader",
     "shader t return vector c = 0.5 0.5 0.5; is c = c * distance; end;\n"
     "shader s return vector c = 0 0 0; is c = t; end;\n",
     true},
    {"setting the shaded point",
     "shader s return vector c = 0 0 0; is\n"
     "  set_location in world_coords (location + (0 0 1)); set_normal in world_coords (0 0 1);\n"
     "  set_direction in world_coords (0 1 0); set_distance 2; c = location;\n"
     "end;\n",
     true},
    {"assigning a global",
     "shader s return vector c = 0 0 0; is g = g + 1; end;\n", false},
    {"assigning a built-in variable",
     "shader s return vector c = 0 0 0; is background = 1 0 0; end;\n", false},
    {"writing",
     "shader s return vector c = 0 0 0; is writeln 'x'; end;\n", false},
    {"reading",
     "shader s return vector c = 0 0 0; is integer k; read k; end;\n", false},
    {"calling a function that assigns a global",
     "function bump scalar x; return scalar r = 0; is level = level + x; r = x; end;\n"
     "shader s return vector c = 0 0 0; is c = (1 1 1) * (bump 1); end;\n",
     false},
    {"calling a function that assigns a global, without arguments",
     "function tick return scalar r = 0; is level = level + 1; r = level; end;\n"
     "shader s return vector c = 0 0 0; is c = (1 1 1) * tick; end;\n",
     false},
    {"calling a procedure that assigns a global, without arguments",
     "procedure tock is g = g + 1; end;\n"
     "shader s return vector c = 0 0 0; is tock; end;\n",
     false},
    {"a global array element assigned",
     "integer counts[1..4];\n"
     "shader s return vector c = 0 0 0; is counts[2] = 1; end;\n",
     false},
    {"for each over a global array",
     "integer counts[1..4];\n"
     "shader s return vector c = 0 0 0; is integer e; for each e within counts do e = e + 1; end; end;\n",
     false},
    {"for each over a global array that only reads it",
     "integer counts[1..4];\n"
     "shader s return vector c = 0 0 0; is\n"
     "  integer e; for each e within counts do c = c + (1 1 1) * e; end;\n"
     "end;\n",
     false},
    {"for each over a static array",
     "shader s return vector c = 0 0 0; is\n"
     "  static integer kept[1..2]; integer e;\n"
     "  for each e within kept do c = c + (1 1 1) * e; end;\n"
     "end;\n",
     false},
    {"for each of a row counter over a local array",
     "shader s return vector c = 0 0 0; is\n"
     "  scalar grid[1..2][1..3]; scalar row[1..3];\n"
     "  for each row within grid do row[1] = 1; c = c + (1 1 1) * row[2]; end;\n"
     "end;\n",
     true},
    {"a static of the shader assigned",
     "shader s return vector c = 0 0 0; is static integer n = 0; n = n + 1; end;\n",
     false},
    {"an assignment of a global at the bottom of a recursion",
     "function down integer n; return integer r = 0; is\n"
     "  if n > 0 then r = down (n - 1); else g = 1; end;\n"
     "end;\n"
     "function over integer n; return integer r = 0; is r = down n; end;\n"
     "shader s return vector c = 0 0 0; is c = (1 1 1) * (over 3); end;\n",
     false},
    {"writing through an external parameter",
     "procedure count external integer n; is n = n + 1; end;\n"
     "shader s return vector c = 0 0 0; is integer k = 0; count k; end;\n",
     false},
    {"a built-in not marked safe",
     "shader s return vector c = 0 0 0; is c = transform_vector normal; end;\n", false},
    {"declaring a unit",
     "shader s return vector c = 0 0 0; is\n"
     "  function half scalar x; return scalar r = 0; is r = x / 2; end;\n"
     "  c = (1 1 1) * (half 1);\n"
     "end;\n",
     false},
    {"a call through a unit variable",
     "shader t return vector c = 0.5 0.5 0.5; is end;\n"
     "shader held return vector c = 0 0 0; end;\n"
     "shader s return vector c = 0 0 0; is c = held; end;\n",
     false},
    {"assigning a unit variable",
     "shader t return vector c = 0.5 0.5 0.5; is end;\n"
     "shader u return vector c = 0 0 0; end;\n"
     "shader s return vector c = 0 0 0; is u = t; end;\n",
     false},
    {"opening a file",
     "shader s return vector c = 0 0 0; is integer f = fopen 'x' false false; end;\n", false},
};

class ShaderPurity : public testing::TestWithParam<purity_case> {};

TEST_P(ShaderPurity, IsDecidedAtTranslation) {
  const purity_case &c = GetParam();
  parsed_program p = parse_text(program_with(c.units));
  // A row whose text does not parse stops here with the console's message, so a slip in the text
  // is not taken for an impure shader.
  ASSERT_TRUE(p.ok) << p.console;
  register_run_start();
  // Each case has a tree of its own, so the compiled form of an earlier tree is cleared before
  // this one is translated.
  reset_compiled_form();
  translate_program(p.root);
  ast_node *s = decl_named(p.root, "s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pure_unit(s), c.pure);
  // The answer is kept on the compiled unit.
  ASSERT_NE(unit_of(s), nullptr);
  // The answer is held as 1 or -1. Neither is 0, so a unit still holding 0 would fail for pure and
  // impure rows alike.
  EXPECT_EQ(unit_of(s)->purity, c.pure ? 1 : -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShaderPurity, testing::ValuesIn(purity_cases),
                         [](const testing::TestParamInfo<purity_case> &info) {
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // and no two names alike in a suite, so the row's sentence goes through
                           // case_name_of and its wording must stay distinct.
                           return case_name_of(info.param.what);
                         });

// A bound shader's call is pure when its shader is and its arguments call
// nothing impure.
TEST(ShaderPurity, BoundCallsAskTheirArgumentsToo) {
  // s itself only does arithmetic on k, so the first two bindings differ in the argument alone:
  // same works on its locals, bump assigns level. w is impure by itself because it writes, and the
  // last statement binds s and w together.
  parsed_program p = parse_text(
      "do pic;\n"
      "scalar level = 0;\n"
      "function bump scalar x; return scalar r = 0; is level = level + x; r = x; end;\n"
      "function same scalar x; return scalar r = 0; is r = x; end;\n"
      "shader s k scalar k = 1; return vector c = 0 0 0; is c = (1 1 1) * k; end;\n"
      "shader w return vector c = 0 0 0; is writeln 'w'; end;\n"
      "picture pic with width = 4; height = 3; render_mode = shaded; facets = 0;\n"
      "  show_pictures = false; save_pictures = false; is\n"
      "  s k (same 2) sphere;\n"
      "  s k (bump 2) sphere;\n"
      "  w sphere;\n"
      "  s w sphere;\n"
      "end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  register_run_start();
  reset_compiled_form();
  translate_program(p.root);
  const ast_node *pic = decl_named(p.root, "pic");
  ASSERT_NE(pic, nullptr);
  std::vector<bool> first, second;
  // The picture's body is a list of four binding statements, walked in text order so that entry i
  // of both vectors belongs to statement i. The ASSERT leaves the test at the first statement
  // without a bound shader.
  for (ast_node *stmt = unit_body(pic); stmt; stmt = stmt->next) {
    const ccall *call = translate_call(stmt);
    ASSERT_NE(call->first_shader, nullptr);
    first.push_back(call->first_shader->pure);
    // A missing second shader and an impure one both give false; the null test also keeps pure
    // from being read through a null pointer.
    second.push_back(call->second_shader && call->second_shader->pure);
  }
  // In order: s with same is pure; s with bump is not, though s is; w is not; s beside w is pure,
  // since each of two bound shaders answers for itself.
  EXPECT_EQ(first, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(second, (std::vector<bool>{false, false, false, false}));
}
}  // namespace

namespace {
// Whether the z buffer's pixel shading of a picture run here on four
// threads went to the workers: its pixels are shaded there only when the
// surface's shaders are pure and so is every shader its secondary rays
// may meet. A picture without secondary rays keeps its threads beside a
// shader that is not pure, and so does one whose shaders are all pure.
TEST(ShadedPixelThreadsChoice, FollowsTheShadersThatTheSurfaceAndItsRaysReach) {
  // tinted and mirror are pure, and mirror also sends a reflected ray. counting assigns a global,
  // so it is the one shader here that is not pure.
  const std::string units =
      "do pic;\n"
      "integer counted = 0;\n"
      "shader tinted return vector c = 0.3 0.6 0.9; is c = c * (0.5 + 0.5 * (normal dot (0 0 1))); end;\n"
      "shader mirror return vector c = 0 0 0; is c = (0.2 0.2 0.5) + (reflect (0.6 0.6 0.6)); end;\n"
      "shader counting return vector c = 0.4 0.8 0.3; is counted = counted + 1; end;\n";
  // The settings go into the picture's header and the items into its body. A plain sphere over a
  // counting plane gives true without settings and false with shadows, as a shadow ray may meet
  // the plane. The choice goes by the settings and not by the rays a shader sends: tinted sends
  // none, yet refractions = true beside counting gives false.
  struct choice_case {
    const char *settings;
    const char *items;
    bool threads;
  } cases[] = {
      {"", "tinted sphere at 0 5 0 radius 1.5;\n  counting plane at 0 0 -1.5;\n", true},
      {"", "sphere at 0 5 0 radius 1.5;\n  counting plane at 0 0 -1.5;\n", true},
      {"shadows = true; reflections = true; refractions = true;",
       "mirror sphere at 0 5 0 radius 1.5;\n  tinted plane at 0 0 -1.5;\n", true},
      {"shadows = true;", "sphere at 0 5 0 radius 1.5;\n  plane at 0 0 -1.5;\n", true},
      {"reflections = true;", "mirror sphere at 0 5 0 radius 1.5;\n  counting plane at 0 0 -1.5;\n",
       false},
      {"refractions = true;", "tinted sphere at 0 5 0 radius 1.5;\n  counting plane at 0 0 -1.5;\n",
       false},
      {"shadows = true;", "sphere at 0 5 0 radius 1.5;\n  counting plane at 0 0 -1.5;\n", false},
  };
  // The last argument replaces a value already set, so the outcome does not hang on the
  // environment the tests are started in.
  setenv("TSL_THREADS", "4", 1);
  for (const choice_case &c : cases) {
    // The count read below must speak of this case alone: the first rows expect workers, and
    // threads left from them would make the later rows that expect none fail.
    reset_worker_pool();
    run_program_here(units +
                     "picture pic with show_pictures = false; save_pictures = false;\n"
                     "  width = 30; height = 20; render_mode = shaded; facets = 8;\n"
                     "  shading = pixel_shading; eye = 0 -2 1; lookat = 0 5 0; " +
                     std::string(c.settings) + "\nis\n  distant_light direction 1 -2 3;\n  " +
                     c.items + "end;\n");
    // The picture is neither shown nor saved, so the pool's thread count is the evidence: above 0
    // means that shading was handed to workers.
    EXPECT_EQ(pool_thread_count() > 0, c.threads) << c.settings << "\n" << c.items;
  }
  // The pool is reset and the variable removed so that later tests in the same process do not
  // start with these four threads.
  reset_worker_pool();
  unsetenv("TSL_THREADS");
}
}  // namespace
