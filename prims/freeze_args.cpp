// Freezing the arguments of bound shaders.
#include "prims/freeze_args.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/eval_exps.h"

namespace {
using enum node_kind;

// The node becomes a literal holding the value; its list link is kept.
void overwrite_with_value(ast_node *node, const stack_value &v) {
  ast_node *next = node->next;
  *node = ast_node{};
  node->next = next;
  switch (v.value_tag) {
    case boolean_tag:
      node->kind = boolean_lit;
      lit_byte(node) = v.byte_;
      break;
    case char_tag:
      node->kind = char_lit;
      lit_byte(node) = v.byte_;
      break;
    case integer_tag:
      node->kind = integer_lit;
      lit_integer(node) = v.integer;
      break;
    case scalar_tag:
      node->kind = scalar_lit;
      lit_scalar(node) = v.scalar;
      break;
    case complex_tag:
      node->kind = complex_lit;
      lit_real(node) = v.complex_.real;
      lit_imag(node) = v.complex_.imag;
      break;
    case vector_tag:
      node->kind = vector_lit;
      lit_x(node) = v.vector_.x;
      lit_y(node) = v.vector_.y;
      lit_z(node) = v.vector_.z;
      break;
    default: CASE_NOT_HANDLED();
  }
}

bool is_binary(node_kind k) { return k >= and_op && k <= vector_scalar_divide; }
bool is_one_operand(node_kind k) { return k >= sin_fn && k <= scalar_to_complex; }

[[noreturn]] void bad_argument(const char *what) {
  console_printf("Error - a shader bound to an object can not take %s\n", what);
  console_printf("        argument: pass the values it needs instead.\n");
  fatal_exit();
}
}  // namespace

void freeze_exp_values(ast_node *exp) {
  if (!exp) return;
  const node_kind k = exp->kind;
  if (k == identifier || k == min_fn || k == max_fn || k == deref_op) {
    overwrite_with_value(exp, eval_exp(exp));
  } else if (is_binary(k)) {
    freeze_exp_values(exp_left(exp));
    freeze_exp_values(exp_right(exp));
  } else if (k == smaller_fn || k == larger_fn || k == arctan_fn) {
    freeze_exp_values(exp_arg1(exp));
    freeze_exp_values(exp_arg2(exp));
  } else if (k == clamp_fn) {
    freeze_exp_values(exp_arg1(exp));
    freeze_exp_values(exp_arg2(exp));
    freeze_exp_values(exp_arg3(exp));
  } else if (is_one_operand(k)) {
    freeze_exp_values(exp_operand(exp));
  } else if (k == complex_pair) {
    freeze_exp_values(pair_real(exp));
    freeze_exp_values(pair_imag(exp));
  } else if (k == vector_triplet) {
    freeze_exp_values(triplet_x(exp));
    freeze_exp_values(triplet_y(exp));
    freeze_exp_values(triplet_z(exp));
  } else if (k == function_stmt || k == shader_stmt) {
    freeze_call_args(exp);
  }
  // Literals, fopen and feof, addresses and array values stay as they are.
}

void freeze_call_args(ast_node *call) {
  const ast_node *ref = call_ref(call);
  if (ident_dynamic_hops(ref) == 0) {
    push_frame(ident_static_hops(ref));
  } else {
    int base = ident_var_index(ref) - ident_offset(ref) + 1;
    push_frame(0);
    set_static_link(base);
  }
  // Each argument is an assignment of its value to the parameter.
  for (ast_node *arg = call_args(call); arg; arg = arg->next) {
    if (arg->kind != assignment) continue;  // "with" statements
    const decl_attributes *param = ident_attrs(assign_target(arg));
    if (param && param->reference) bad_argument("an external");
    if (param && param->form && param->form->kind == type_kind::array) bad_argument("an array");
    freeze_exp_values(assign_value(arg));
  }
  pop_frame();
}
