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
// The complex operators and functions have closures of their own type
// that compute them directly (a complex in one register, a part or an
// equality as a scalar or a boolean), and give the value the whole value
// holds.
ast_node *complex_literal(double re, double im) {
  ast_node *node = new_ast_node(complex_lit);
  node->op1.d = re;
  node->op3.d = im;
  return node;
}
ast_node *scalar_literal(float x) {
  ast_node *node = new_ast_node(scalar_lit);
  node->op1.f = x;
  return node;
}
TEST(ExpressionTranslation, ComplexOperationsHaveTypedClosures) {
  init_syntax_tree();
  reset_compiled_form();
  struct {
    node_kind kind;
    int operands;  // 2 complex, 1 complex, or 0: two scalars (a pair) or one
    int32_t tag;
    double real, imag;  // a complex result, or a scalar's or boolean's value in real
  } cases[] = {
      {complex_add, 2, complex_tag, 4, 1},
      {complex_subtract, 2, complex_tag, -2, 3},
      {complex_multiply, 2, complex_tag, 5, 5},
      {complex_divide, 2, complex_tag, 0.1, 0.7},
      {complex_equal, 2, boolean_tag, 0, 0},
      {complex_not_equal, 2, boolean_tag, 1, 0},
      {complex_sqr_fn, 1, complex_tag, -3, 4},
      {complex_sqrt_fn, 1, complex_tag, 1.2720196495140690, 0.7861513777574233},
      {complex_negate, 1, complex_tag, -1, -2},
      {complex_abs_fn, 1, scalar_tag, std::sqrt(5.0), 0},
      {real_fn, 1, scalar_tag, 1, 0},
      {imag_fn, 1, scalar_tag, 2, 0},
      {complex_pair, 0, complex_tag, 1.5, -2},
      {scalar_to_complex, 0, complex_tag, 1.5, 0},
  };
  for (const auto &c : cases) {
    ast_node *node = new_ast_node(c.kind);
    if (c.operands > 0) node->op1.node = complex_literal(1, 2);
    if (c.operands > 1) node->op2.node = complex_literal(3, -1);
    if (c.operands == 0) {
      node->op1.node = scalar_literal(1.5f);
      node->op2.node = scalar_literal(-2);
    }
    const cexp *e = translate_exp(node);
    ASSERT_EQ(e->typed, c.tag) << int(c.kind);
    stack_value v = e->value(e);
    EXPECT_EQ(v.value_tag, c.tag) << int(c.kind);
    if (c.tag == complex_tag) {
      complex_lanes z = e->complex(e);
      EXPECT_NEAR(z[0], c.real, 1e-6) << int(c.kind);
      EXPECT_NEAR(z[1], c.imag, 1e-6) << int(c.kind);
      EXPECT_EQ(v.complex_.real, z[0]) << int(c.kind);
      EXPECT_EQ(v.complex_.imag, z[1]) << int(c.kind);
    } else if (c.tag == scalar_tag) {
      EXPECT_EQ(e->scalar(e), float(c.real)) << int(c.kind);
      EXPECT_EQ(v.scalar, float(c.real)) << int(c.kind);
    } else {
      EXPECT_EQ(e->boolean(e), c.real != 0) << int(c.kind);
    }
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
