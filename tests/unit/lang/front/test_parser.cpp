/*
 * Parses small programs and checks the trees that come out: which node kinds operators get, how
 * operands are converted or shared, where declarations are placed in the run-time frames, and how
 * calls, ifs and switches are laid out. Expression tests go through value_of, which wraps one
 * expression in a complete program and returns its subtree; tests of whole programs call
 * parse_text and find their nodes from the root with nth_decl or last_decl. A failed parse is
 * reported by ok being false, with its messages in console.
 */
#include "lang/core/data_types.h"
#include "lang/front/parse_exps.h"
#include "lang/front/parse_utils.h"
#include "lang/front/scanner.h"
#include "parse_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
using enum node_kind;

const char *const declarations =
    "integer i = 1, j = 2, k = 3;\n"
    "scalar x = 1, y = 2, z = 3;\n"
    "boolean p = true, q = false;\n"
    "char ch = 'a';\n"
    "vector v = 1 0 0;\n"
    "complex c = 1 2;\n"
    "integer grid[1..2][1..3];\n";

// The initial value of `type r = text;` declared after the declarations.
ast_node *value_of(const std::string &type, const std::string &text, std::string *console = nullptr) {
  parsed_program p = parse_text(std::string("do main;\n") + declarations + type + " r = " + text +
                                ";\nprocedure main is end;\n");
  // Copied before the ok test, so a caller expecting a failure can read the messages although it
  // gets null back.
  if (console) *console = p.console;
  if (!p.ok) return nullptr;
  for (ast_node *d = p.root->op3.node; d; d = d->next) {
    // The kind is tested first because op2 is not a node in every declaration: new_ast_node sets
    // it to the number 1 in a unit's. The match returns op3, the initial value.
    if (d->kind == data_decl && d->op2.node->op6.attrs->ident->name == "r") return d->op3.node;
  }
  return nullptr;
}

TEST(Parser, OperatorsTakeTheirKindFromTheConvertedOperands) {
  struct kind_case {
    const char *type, *text;
    node_kind kind, left, right;
  };
  // A converted literal is folded, so the 1 of 1 / 2 is a scalar_lit; a converted variable is
  // wrapped, as i in i = x becomes integer_to_scalar. In the last row and binds tighter than or,
  // leaving and_op as the left operand.
  const kind_case cases[] = {
      {"scalar", "1 / 2", scalar_divide, scalar_lit, scalar_lit},
      {"integer", "7 div 2", integer_divide, integer_lit, integer_lit},
      {"boolean", "1 < 2.5", scalar_less_than, scalar_lit, scalar_lit},
      {"boolean", "1 = 1.0", scalar_equal, scalar_lit, scalar_lit},
      {"boolean", "i = x", scalar_equal, integer_to_scalar, identifier},
      {"boolean", "ch = 'b'", char_equal, identifier, char_lit},
      {"boolean", "ch <> 'b'", char_not_equal, identifier, char_lit},
      {"vector", "v * 2", vector_scalar_multiply, identifier, scalar_lit},
      {"vector", "v / i", vector_scalar_divide, identifier, integer_to_scalar},
      {"complex", "c + x", complex_add, identifier, scalar_to_complex},
      {"scalar", "x ^ 2", exponent, identifier, scalar_lit},
      {"scalar", "v dot v", dot_product, identifier, identifier},
      {"boolean", "p and q or p", or_op, and_op, identifier},
  };
  for (const kind_case &c : cases) {
    ast_node *e = value_of(c.type, c.text);
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(e->kind, c.kind) << c.text;
    EXPECT_EQ(e->op1.node->kind, c.left) << c.text;
    EXPECT_EQ(e->op2.node->kind, c.right) << c.text;
  }
  ast_node *half = value_of("scalar", "1 / 2");
  EXPECT_EQ(half->op1.node->op1.f, 1.0f);
  EXPECT_EQ(half->op2.node->op1.f, 2.0f);
}

TEST(Parser, RelationalChainsShareTheirMiddleOperands) {
  ast_node *e = value_of("boolean", "i < j < k");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->kind, and_op);
  EXPECT_EQ(e->op1.node->kind, integer_less_than);
  EXPECT_EQ(e->op2.node->kind, integer_less_than);
  // i < j < k becomes (i < j) and (j < k) with one node for j under both comparisons, so code that
  // walks the result through its operands meets j twice.
  EXPECT_EQ(e->op1.node->op2.node, e->op2.node->op1.node);
  ast_node *four = value_of("boolean", "i < j < k < i");
  ASSERT_EQ(four->kind, and_op);
  EXPECT_EQ(four->op1.node->kind, and_op);
  EXPECT_EQ(four->op2.node->op1.node, four->op1.node->op2.node->op2.node);
}

TEST(Parser, JuxtaposedScalarsMakeOneValueWhereOneIsWanted) {
  ast_node *literal = value_of("vector", "1 2 3");
  ASSERT_EQ(literal->kind, vector_lit);
  EXPECT_EQ(literal->op3.f, 3.0f);
  EXPECT_EQ(value_of("vector", "x 0 0")->kind, vector_triplet);
  ast_node *pair = value_of("complex", "x-1");  // x and the literal -1
  ASSERT_EQ(pair->kind, complex_pair);
  EXPECT_EQ(pair->op2.node->op1.f, -1.0f);
  ast_node *folded = value_of("complex", "1 -2");
  ASSERT_EQ(folded->kind, complex_lit);
  EXPECT_EQ(folded->op3.d, -2.0);
  std::string console;
  // A vector takes its factor on the right only, so this has no vector result and the parse fails.
  EXPECT_EQ(value_of("vector", "2 * v", &console), nullptr);
  EXPECT_NE(console.find("expected a vector expression here\n"), std::string::npos);
}

TEST(Parser, MinAndMaxKeepAtLeastOneDimension) {
  // grid has two dimensions: one pair of empty brackets leaves one to search, two pairs would
  // leave none.
  ast_node *e = value_of("integer", "min grid[]");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, min_fn);
  EXPECT_EQ(e->op1.node->op5.i, 1);
  std::string console;
  EXPECT_EQ(value_of("integer", "max grid[][]", &console), nullptr);
  EXPECT_NE(console.find("too many dereferences\n"), std::string::npos);
}

// Built-ins take global offsets 1..137; the program's globals follow, a
// unit's locals count from 1, and statics live in the global frame.
TEST(Parser, AddressesMirrorTheRunTimeFrames) {
  // In order, the globals get 138 (first), 139 (main), 140 (kept) and 141 (last). The static takes
  // its number where it is parsed, inside main, which pushes last up by one.
  parsed_program p = parse_text(
      "do main;\n"
      "integer first = 1;\n"
      "procedure main is\n"
      "  procedure inner is\n"
      "    static integer kept = 4;\n"
      "    integer local = 0;\n"
      "    local = first;\n"
      "  end;\n"
      "  integer n = 0;\n"
      "  inner;\n"
      "end;\n"
      "integer last = 2;\n");
  ASSERT_TRUE(p.ok) << p.console;
  // nth_decl counts from 0, so 137 is the first declaration after the built-ins. kept isn't in
  // this list, which makes last number 139 although its offset is 141.
  ast_node *first = nth_decl(p.root, 137);
  EXPECT_EQ(first->op2.node->op1.i, 138);
  ast_node *main = nth_decl(p.root, 138);
  ast_node *inner = main->op7.node;
  ast_node *kept = inner->op7.node;
  EXPECT_TRUE(kept->op2.node->op6.attrs->static_);
  EXPECT_EQ(kept->op2.node->op1.i, 140);  // the global after main
  ast_node *local = kept->next;
  EXPECT_EQ(local->op2.node->op1.i, 1);
  ast_node *assign = inner->op8.node;
  EXPECT_EQ(assign->op2.node->op1.i, 138);  // first, two levels out
  EXPECT_EQ(assign->op2.node->op2.i, 2);
  ast_node *last = nth_decl(p.root, 139);
  EXPECT_EQ(last->op2.node->op1.i, 141);
  EXPECT_EQ(p.root->op1.i, 137 + 3 + 1);  // the global frame holds the static too
  ast_node *call = main->op8.node;
  ASSERT_EQ(call->kind, procedure_stmt);
  EXPECT_EQ(call->op1.node, inner);
  ASSERT_NE(p.root->op2.node, nullptr);
  EXPECT_EQ(p.root->op2.node->kind, procedure_stmt);
  EXPECT_EQ(p.root->op2.node->op1.node, main);
}

// Required groups in order, optional groups in any order or left out;
// each argument is an assignment to the parameter's offset.
TEST(Parser, CallArgumentsBindByParameterOffset) {
  parsed_program p = parse_text(
      "do p;\n"
      "picture p is\n"
      "  sphere radius 2 at 1 2 3;\n"
      "  rotate 90 about 0 0 1;\n"
      "end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  ast_node *sphere = last_decl(p.root)->op8.node;
  ASSERT_EQ(sphere->kind, object_stmt);
  ast_node *radius = sphere->op3.node;
  EXPECT_EQ(radius->kind, assignment);
  // Arguments stay in the order of the call, but their targets are the parameters' offsets: radius
  // comes first and goes to 2, at comes second and goes to 1.
  EXPECT_EQ(radius->op1.node->op1.i, 2);
  EXPECT_EQ(radius->op2.node->kind, scalar_lit);
  ast_node *at = radius->next;
  EXPECT_EQ(at->op1.node->op1.i, 1);
  EXPECT_EQ(at->op2.node->kind, vector_lit);
  EXPECT_EQ(at->next, nullptr);
  EXPECT_EQ(sphere->op1.node, nth_decl(p.root, 66));
  ast_node *rotate = sphere->next;
  EXPECT_EQ(rotate->op1.node, nth_decl(p.root, 97));
  EXPECT_EQ(rotate->op3.node->op1.node->op1.i, 1);
  EXPECT_EQ(rotate->op3.node->next->op1.node->op1.i, 2);
}

// A built-in's parameters are marked as only read by it, so that an
// array passed to one is shared instead of copied; a program's own
// unit's parameters are not.
TEST(Parser, ABuiltInsParametersAreMarkedAsOnlyRead) {
  parsed_program p = parse_text(
      "do p;\n"
      "vector vs[1..3];\n"
      "object take vector vv[]; is end;\n"
      "picture p is polygon vs; take vs; end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  // The parameter that a call's first argument is assigned to.
  auto first_param = [](const ast_node *call) { return call->op3.node->op1.node->op6.attrs; };
  const ast_node *polygon = last_decl(p.root)->op8.node;
  ASSERT_EQ(polygon->kind, object_stmt);
  ASSERT_EQ(polygon->next->kind, object_stmt);
  // Both calls pass the same array; just the called unit differs. The mark is separate from
  // reference, which is false for polygon's parameter.
  EXPECT_TRUE(first_param(polygon)->builtin_param);
  EXPECT_FALSE(first_param(polygon)->reference);
  EXPECT_FALSE(first_param(polygon->next)->builtin_param);  // take's
  EXPECT_FALSE(nth_decl(p.root, 137)->op2.node->op6.attrs->builtin_param);  // vs
}

TEST(Parser, ElsifPartsNestInTheElsePart) {
  parsed_program p = parse_text(
      "do main;\n"
      "procedure main is\n"
      "  integer i = 0;\n"
      "  if i = 1 then elsif i = 2 then i = 3; elsif i = 4 then else i = 5; end;\n"
      "end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  // The three ifs hang from each other's op3: i = 1, then i = 2, then i = 4, whose op3 is the
  // plain else with i = 5. Empty then parts are allowed.
  ast_node *first = last_decl(p.root)->op8.node;
  ast_node *second = first->op3.node;
  ast_node *third = second->op3.node;
  EXPECT_EQ(first->kind, if_then_else);
  EXPECT_EQ(second->kind, if_then_else);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(third->kind, if_then_else);
  EXPECT_EQ(third->op3.node->kind, assignment);
}

TEST(Parser, SwitchCasesFillTheirSlots) {
  parsed_program p = parse_text(
      "do main;\n"
      "enum colour = red, green, blue;\n"
      "procedure main is\n"
      "  colour k = red;\n"
      "  integer n = 0;\n"
      "  switch k if case blue do n = 1; end; case red do n = 2; end; end;\n"
      "end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  ast_node *sw = last_decl(p.root)->op8.node;
  ASSERT_EQ(sw->kind, switch_);
  // Enum values count from 1, so red is slot 1, green 2 and blue 3, and a value without a case
  // leaves its slot null. The constants list keeps the order of the source: blue before red.
  EXPECT_NE(sw->op2.cases->cases[3], nullptr);
  EXPECT_NE(sw->op2.cases->cases[1], nullptr);
  EXPECT_EQ(sw->op2.cases->cases[2], nullptr);
  EXPECT_EQ(sw->op4.constants->value, 3);
  EXPECT_EQ(sw->op4.constants->next->value, 1);
}

// The literal parsers report their own messages for a wrong token.
TEST(Parser, LiteralParsersReportAWrongToken) {
  struct literal_case {
    bool (*parse)(ast_node **);
    const char *message;
  };
  const literal_case cases[] = {
      {parse_boolean_literal, "exptected true or false\n"},
      {parse_char_literal, "Exptected a character\n"},
      {parse_integer_literal, "exptected an integer literal\n"},
      {parse_scalar_literal, "exptected a scalar literal\n"},
      {parse_string_literal, "expected a string literal\n"},
  };
  temp_folder scratch;
  std::string path = scratch.write("x.kepl", "name");
  for (const literal_case &c : cases) {
    // Each case starts from fresh file, scanner and flag state: parse_ok left false by the case
    // before would make the check below pass by itself.
    reset_source_files();
    ASSERT_TRUE(Open_file(path));
    init_scanner();
    reset_parse_flags();
    reset_console();
    ast_node *node = nullptr;
    EXPECT_FALSE(c.parse(&node));
    EXPECT_FALSE(parse_ok);
    std::string text;
    // The console writes a newline as carriage return and newline, while the expected messages
    // hold a bare newline.
    for (char ch : console_text())
      if (ch != '\r') text += ch;
    EXPECT_NE(text.find(c.message, 0), std::string::npos) << text;
    EXPECT_NE(text.find("Error on char #1 line #1 of file "), std::string::npos) << text;
    close_all_files();
  }
  reset_source_files();
  reset_console();
}

// kepl_prims' count is checked before the program's declarations.
TEST(Parser, AKeplPrimsWithTooFewEntriesStops) {
  // One entry is too few for the count that is checked; the stop has status 255, not the 3 of an
  // unhandled case.
  std::string prims = "scalar version = 1.6;\n";
  stop_result r = run_to_stop([&] { parse_text("do main;\nprocedure main is end;\n", &prims); });
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Error - Your kepl_prims file contains the wrong\n"), std::string::npos);
}
}  // namespace
