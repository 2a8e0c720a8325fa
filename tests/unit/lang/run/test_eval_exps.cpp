#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/eval_exps.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {
using enum node_kind;

// The kinds that are no expression: the declarations, the statements but
// the function and shader calls, an array literal (its assignment
// translates its elements one by one) and a string (a write item).
bool is_expression_kind(node_kind k) {
  if (k == function_stmt || k == shader_stmt) return true;
  if (int(k) <= int(anim_stmt)) return false;
  return k != array_exp && k != string_lit;
}

// A node of the kind with the operands its translation reads: a variable
// for the kinds that take a reference, scalar literals for the operators
// and functions, none for the leaves and the calls (a call to no unit).
ast_node *translatable_node(node_kind k) {
  ast_node *node = new_ast_node(k);
  if (k == min_fn || k == max_fn || k == address_op || k == deref_op) {
    node->op1.node = new_ast_node(identifier);
  } else if (is_expression_kind(k) && k != function_stmt && k != shader_stmt &&
             k != identifier && int(k) < int(boolean_lit)) {
    node->op1.node = new_ast_node(scalar_lit);
    node->op2.node = new_ast_node(scalar_lit);
    node->op3.node = new_ast_node(scalar_lit);
  }
  return node;
}

// A kind the translation does not know stops only when a program first
// evaluates it: every expression kind must have its closure when it is
// made, and the others must keep the one that stops.
TEST(ExpressionTranslation, EveryExpressionKindHasItsClosure) {
  init_syntax_tree();
  reset_compiled_form();
  ASSERT_EQ(int(string_lit) + 1, node_kind_count);
  for (int i = 0; i < node_kind_count; i++) {
    node_kind k = node_kind(i);
    const cexp *e = translate_exp(translatable_node(k));
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->value != not_an_expression, is_expression_kind(k)) << "node kind " << i;
  }
  reset_compiled_form();
}
// The conversion toward zero takes the processor's truncation, and the
// tests only where it gives INT32_MIN: it must give what the tests give
// for every value, at the ends of the range and past them, for signed
// zeros, infinities and NaN.
TEST(ScalarConversion, TruncationGivesWhatTheTestsGive) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, -2.5, 1e-300, -1e-300,
                           2147483646.5, 2147483647.0, 2147483647.5, 2147483648.0, 3e9, 1e300,
                           -2147483647.5, -2147483648.0, -2147483648.5, -2147483649.0, -3e9,
                           -1e300, inf, -inf, nan, -nan, double(float(2147483520.0f)),
                           double(-2147483648.0f), std::nextafter(2147483648.0, 0.0),
                           std::nextafter(-2147483649.0, 0.0)};
  for (double x : values) {
    EXPECT_EQ(scalar_to_int(x), scalar_to_int_tested(x)) << x;
    int32_t want = std::isnan(x) ? 0
                   : x >= 2147483647.0 ? INT32_MAX
                   : x <= -2147483648.0 ? INT32_MIN
                                        : int32_t(x);
    EXPECT_EQ(scalar_to_int(x), want) << x;
    // A float is truncated as the double it widens to.
    float f = float(x);
    EXPECT_EQ(scalar_to_int(f), scalar_to_int_tested(double(f))) << f;
  }
  const float finf = std::numeric_limits<float>::infinity();
  for (float f : {2147483520.0f, -2147483648.0f, 2147483648.0f, -2147483904.0f, 0.999999f,
                  -0.999999f, 1e-45f, -1e-45f, finf, -finf})
    EXPECT_EQ(scalar_to_int(f), scalar_to_int_tested(double(f))) << f;
}
}  // namespace
