// Expression evaluation: the value of an expression node.
//
// The parser has fixed each operator's node kind by its operand types and
// inserted the conversions, so every kind has one meaning and evaluation
// never looks at types. A two-operand operator evaluates its right
// operand first, then its left; both are always evaluated (and, or do
// not short-circuit). Functions of several arguments evaluate them from
// left to right.
//
// Integer arithmetic wraps; div and mod by zero, and the most negative
// integer divided by -1, stop with an "Error - " message. Conversions of
// scalars to integers saturate (NaN gives 0). Scalar and complex
// arithmetic never stops.
#pragma once

#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"

#include <cstdint>

struct ast_node;
struct array_index_exp;
struct bounds_exp;

// Set while a picture renders and while an object statement binds its
// shader: shaders and the shading built-ins may run only then.
extern bool renderer_active;

// Set by the shader binding of object statements around the evaluation
// of a bound shader call: run the shader's declarations but not its body,
// and whether its returned value has an initial value (a known colour).
extern unsigned char shader_binding_only;
extern unsigned char shader_colour_known;

stack_value eval_exp(ast_node *node);

// The tag of the value when the node is of a kind that eval_integer,
// eval_scalar, eval_boolean or eval_vector computes by itself
// (integer_tag, scalar_tag, boolean_tag, vector_tag); -1 otherwise. The
// value is then the payload so computed.
inline int32_t typed_exp_tag(const ast_node *node) {
  using enum node_kind;
  switch (node->kind) {
    case integer_lit:
    case integer_add:
    case integer_subtract:
    case integer_multiply:
    case integer_divide:
    case integer_mod:
    case trunc_fn:
    case round_fn: return integer_tag;
    case scalar_lit:
    case scalar_add:
    case scalar_subtract:
    case scalar_multiply:
    case scalar_divide:
    case exponent:
    case dot_product:
    case scalar_negate:
    case smaller_fn:
    case larger_fn:
    case clamp_fn:
    case arctan_fn:
    case integer_to_scalar: return scalar_tag;
    case boolean_lit:
    case and_op:
    case or_op:
    case integer_equal:
    case integer_not_equal:
    case integer_less_than:
    case integer_greater_than:
    case integer_less_equal:
    case integer_greater_equal:
    case scalar_equal:
    case scalar_not_equal:
    case scalar_less_than:
    case scalar_greater_than:
    case scalar_less_equal:
    case scalar_greater_equal: return boolean_tag;
    case vector_lit:
    case vector_add:
    case vector_subtract:
    case vector_vector_multiply:
    case vector_vector_divide:
    case cross_product:
    case vector_parallel:
    case vector_perpendicular:
    case vector_scalar_multiply:
    case vector_scalar_divide:
    case vector_negate:
    case vector_triplet: return vector_tag;
    default: return -1;
  }
}

// The payload of the value only.
bool eval_boolean(ast_node *node);
char eval_char(ast_node *node);
int32_t eval_integer(ast_node *node);
float eval_scalar(ast_node *node);
vec3 eval_vector(ast_node *node);

// fopen (name, mode, kind): the file number from the platform layer.
int32_t eval_fopen(ast_node *node);
// feof (n): the end-of-file test of an open file slot; true otherwise.
bool eval_feof(ast_node *node);

// Evaluates each index expression of the list into its value, in order.
void eval_index_list(array_index_exp *indexes);
// Evaluates each dimension's low and high expressions (when given).
void eval_array_bounds(bounds_exp *bounds);

// The global offset that a variable reference (an identifier node,
// indices evaluated and tested) selects.
int eval_var_address(ast_node *var);

// Scalar to integer conversions: toward zero, and floor(x + 0.5);
// values beyond the int32 range saturate and NaN gives 0.
int32_t scalar_to_int(double x);
int32_t round_scalar(double x);

// a ^ b in doubles, narrowed to a float: 0 for a = 0; for a < 0 and a
// whole b, |a| ^ b negated for an odd b; NaN for a < 0 and a fractional b.
float scalar_power(double a, double b);
