#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/eval_exps.h"

#include <gtest/gtest.h>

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
}  // namespace
