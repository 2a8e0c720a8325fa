// Expression evaluation.
#include "lang/run/eval_exps.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/noise.h"
#include "lang/core/data_types.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/arrays.h"
#include "lang/run/interpreter.h"
#include "lang/run/kepl_math.h"
#include "lang/run/params.h"
#include "lang/run/platform_ops.h"
#include "lang/run/prim_calls.h"
#include "lang/run/string_values.h"

#include <cmath>
#include <string>

bool renderer_active = false;
unsigned char shader_binding_only = 0;
unsigned char shader_colour_known = 0;

namespace {
using enum node_kind;

// Wrapping int32 arithmetic, done on the unsigned words.
int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// Truncated quotient and the remainder with the sign of the left operand;
// the cases the processor traps on stop instead.
int32_t int_divide(int32_t a, int32_t b) {
  if (b == 0) error_stop("Error - integer division by zero\n");
  if (b == -1) {
    if (a == INT32_MIN) error_stop("Error - integer overflow in division\n");
    return -a;
  }
  return a / b;
}

int32_t int_mod(int32_t a, int32_t b) {
  if (b == 0) error_stop("Error - integer division by zero\n");
  return b == -1 ? 0 : a % b;
}

vec3 vector_reciprocal_multiply(vec3 a, vec3 b) {
  return vec3_make(a.x * (1.0 / b.x), a.y * (1.0 / b.y), a.z * (1.0 / b.z));
}

float smaller_of(float a, float b) { return b <= a ? b : a; }
float larger_of(float a, float b) { return b < a ? a : b; }
float clamp_of(float x, float lo, float hi) {
  if (lo > x) x = lo;
  if (hi < x) x = hi;
  return x;
}

// The operands of the typed evaluators: a variable or a literal is read
// in place, anything else goes through its evaluator.
[[gnu::always_inline]] inline int32_t integer_operand(ast_node *node) {
  if (node->kind == identifier && !ident_indexes(node))
    return get_var_integer(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
  if (node->kind == integer_lit) return lit_integer(node);
  return eval_integer(node);
}

[[gnu::always_inline]] inline float scalar_operand(ast_node *node) {
  if (node->kind == identifier && !ident_indexes(node))
    return get_var_scalar(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
  if (node->kind == scalar_lit) return float(lit_scalar(node));
  return eval_scalar(node);
}

[[gnu::always_inline]] inline vec3 vector_operand(ast_node *node) {
  if (node->kind == identifier && !ident_indexes(node))
    return get_var_vector(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
  if (node->kind == vector_lit) return vec3{lit_x(node), lit_y(node), lit_z(node)};
  return eval_vector(node);
}

// The element that an indexed reference selects.
stack_value eval_element(ast_node *var) {
  return get_slot_value(eval_var_address(var));
}

// A two-operand node: the right operand first.
struct operands {
  stack_value left, right;
};
operands eval_operands(ast_node *node) {
  operands v;
  v.right = eval_exp(exp_right(node));
  v.left = eval_exp(exp_left(node));
  return v;
}

stack_value bool_value(bool b) { return make_boolean_value(b); }

// The six relations in the order of their node kinds: =, <>, <, >, <=, >=.
template <class T>
bool relation(int which, T a, T b) {
  switch (which) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
  }
}

// The value of a unit's returned variable (the first declaration of its
// return section) in the current frame.
stack_value returned_value(const ast_node *unit) {
  const ast_node *returned = unit_returns(unit);
  if (!returned || returned->kind != data_decl) CASE_NOT_HANDLED();
  return get_local(ident_offset(data_ident(returned)));
}

// A function call: bind, run the declarations and the body (or the
// built-in), read the returned value while the frame is current.
[[gnu::noinline]] stack_value eval_function_call(ast_node *call) {
  ast_node *unit = bind_call_args(call);
  exec_stmts(unit_decls(unit));
  if (int g = builtin_unit_offset(unit))
    call_prim_unit(g);
  else
    exec_stmts(unit_body(unit));
  stack_value result = returned_value(unit);
  pop_frame();
  free_nested_insts(unit);
  return result;
}

// A shader call, allowed only while a renderer shades or an object
// statement binds its shader; binding runs the declarations only.
[[gnu::noinline]] stack_value eval_shader_call(ast_node *call) {
  if (!renderer_active) {
    console_printf("Error - improper use of a shader. Shaders may be\n");
    console_printf("        invoked only by the renderer so to use a\n");
    console_printf("        shader, it must be bound with the object\n");
    console_printf("        instead of calling it directly to set the\n");
    console_printf("        color.\n");
    fatal_exit();
  }
  ast_node *unit = bind_call_args(call);
  exec_stmts(unit_decls(unit));
  if (!shader_binding_only) exec_stmts(unit_body(unit));
  const ast_node *returned = unit_returns(unit);
  if (returned && returned->kind == data_decl && !data_init(returned)) shader_colour_known = 0;
  stack_value result = returned_value(unit);
  pop_frame();
  free_nested_insts(unit);
  return result;
}

// The binary operators (kinds 29..76).
[[gnu::noinline]] stack_value eval_binary(ast_node *node) {
  operands v = eval_operands(node);
  const stack_value &l = v.left, &r = v.right;
  switch (node->kind) {
    case and_op: return bool_value(l.byte_ && r.byte_);
    case or_op: return bool_value(l.byte_ || r.byte_);
    case boolean_equal:
    case char_equal: return bool_value(l.byte_ == r.byte_);
    case boolean_not_equal:
    case char_not_equal: return bool_value(l.byte_ != r.byte_);
    case integer_equal:
    case integer_not_equal:
    case integer_less_than:
    case integer_greater_than:
    case integer_less_equal:
    case integer_greater_equal:
      return bool_value(relation(int(node->kind) - int(integer_equal), l.integer, r.integer));
    case integer_add: return make_integer_value(wrap_add(l.integer, r.integer));
    case integer_subtract: return make_integer_value(wrap_sub(l.integer, r.integer));
    case integer_multiply: return make_integer_value(wrap_mul(l.integer, r.integer));
    case integer_divide: return make_integer_value(int_divide(l.integer, r.integer));
    case integer_mod: return make_integer_value(int_mod(l.integer, r.integer));
    case scalar_equal:
    case scalar_not_equal:
    case scalar_less_than:
    case scalar_greater_than:
    case scalar_less_equal:
    case scalar_greater_equal:
      return bool_value(relation(int(node->kind) - int(scalar_equal), l.scalar, r.scalar));
    case scalar_add: return make_scalar_value(l.scalar + r.scalar);
    case scalar_subtract: return make_scalar_value(l.scalar - r.scalar);
    case scalar_multiply: return make_scalar_value(l.scalar * r.scalar);
    case scalar_divide: return make_scalar_value(l.scalar / r.scalar);
    case exponent: return make_scalar_value(scalar_power(l.scalar, r.scalar));
    case complex_equal: return bool_value(cplx_equal(l.complex_, r.complex_));
    case complex_not_equal: return bool_value(!cplx_equal(l.complex_, r.complex_));
    case complex_add:
    case complex_subtract:
    case complex_multiply:
    case complex_divide: {
      complex_num z = node->kind == complex_add        ? cplx_add(l.complex_, r.complex_)
                      : node->kind == complex_subtract ? cplx_sub(l.complex_, r.complex_)
                      : node->kind == complex_multiply ? cplx_mul(l.complex_, r.complex_)
                                                       : cplx_div(l.complex_, r.complex_);
      return make_complex_value(z.real, z.imag);
    }
    case vector_equal: return bool_value(vec3_equal(l.vector_, r.vector_));
    case vector_not_equal: return bool_value(!vec3_equal(l.vector_, r.vector_));
    case vector_add: return make_vector_value(vec3_add(l.vector_, r.vector_));
    case vector_subtract: return make_vector_value(vec3_subtract(l.vector_, r.vector_));
    case vector_vector_multiply: return make_vector_value(vec3_multiply(l.vector_, r.vector_));
    case vector_vector_divide:
      return make_vector_value(vector_reciprocal_multiply(l.vector_, r.vector_));
    case dot_product: return make_scalar_value(vec3_dot(l.vector_, r.vector_));
    case cross_product: return make_vector_value(vec3_cross(l.vector_, r.vector_));
    case vector_parallel: return make_vector_value(vec3_parallel(l.vector_, r.vector_));
    case vector_perpendicular:
      return make_vector_value(vec3_perpendicular(l.vector_, r.vector_));
    case vector_scalar_multiply: return make_vector_value(vec3_scale(l.vector_, r.scalar));
    case vector_scalar_divide:
      return make_vector_value(vec3_scale(l.vector_, 1.0 / double(r.scalar)));
    default: CASE_NOT_HANDLED();  // scalar_mod, vector_mod
  }
}

// The functions, conversions and negations of one operand.
[[gnu::noinline]] stack_value eval_unary(ast_node *node) {
  stack_value v = eval_exp(exp_operand(node));
  double x = v.scalar;
  switch (node->kind) {
    case sin_fn: return make_scalar_value(std::sin(x * radians_per_degree));
    case cos_fn: return make_scalar_value(std::cos(x * radians_per_degree));
    case tan_fn:
      return make_scalar_value(std::sin(x * radians_per_degree) / std::cos(x * radians_per_degree));
    case asin_fn: return make_scalar_value(arc_sin(x) * degrees_per_radian);
    case acos_fn: return make_scalar_value(arc_cos(x) * degrees_per_radian);
    case atan_fn: return make_scalar_value(std::atan(x) * degrees_per_radian);
    case ln_fn: return make_scalar_value(std::log(x));
    case log_fn: return make_scalar_value(std::log(x) / std::log(10.0));
    case exp_fn: return make_scalar_value(std::exp(x));
    case integer_sqr_fn: return make_integer_value(wrap_mul(v.integer, v.integer));
    case scalar_sqr_fn: return make_scalar_value(x * x);
    case complex_sqr_fn: {
      complex_num z = cplx_mul(v.complex_, v.complex_);
      return make_complex_value(z.real, z.imag);
    }
    case scalar_sqrt_fn: return make_scalar_value(std::sqrt(x));
    case complex_sqrt_fn: {
      complex_num z = cplx_sqrt(v.complex_);
      return make_complex_value(z.real, z.imag);
    }
    case integer_abs_fn: return make_integer_value(v.integer < 0 ? wrap_neg(v.integer) : v.integer);
    case scalar_abs_fn: return make_scalar_value(std::fabs(x));
    case complex_abs_fn: return make_scalar_value(cplx_abs(v.complex_));
    case integer_sign_fn: return make_integer_value(v.integer >= 0 ? 1 : -1);
    case scalar_sign_fn: return make_integer_value(v.scalar >= 0 ? 1 : -1);
    case not_op: return bool_value(!v.byte_);
    case integer_negate: return make_integer_value(wrap_neg(v.integer));
    case scalar_negate: return make_scalar_value(-v.scalar);
    case complex_negate: return make_complex_value(-v.complex_.real, -v.complex_.imag);
    case vector_negate: return make_vector_value(vec3_negate(v.vector_));
    case real_fn: return make_scalar_value(v.complex_.real);
    case imag_fn: return make_scalar_value(v.complex_.imag);
    case noise1_fn: return make_scalar_value(noise1(x));
    case noise2_fn: return make_scalar_value(noise2(v.complex_.real, v.complex_.imag));
    case noise3_fn: return make_scalar_value(noise3(v.vector_.x, v.vector_.y, v.vector_.z));
    case vnoise1_fn: return make_vector_value(vnoise1(x));
    case vnoise2_fn: return make_vector_value(vnoise2(v.complex_.real, v.complex_.imag));
    case vnoise3_fn: return make_vector_value(vnoise3(v.vector_.x, v.vector_.y, v.vector_.z));
    case trunc_fn: return make_integer_value(scalar_to_int(x));
    case round_fn: return make_integer_value(round_scalar(x));
    case chr_fn: return make_char_value(char(v.integer & 0xff));
    case ord_fn: return make_integer_value(int32_t(static_cast<signed char>(v.byte_)));
    case integer_to_scalar: return make_scalar_value(double(v.integer));
    case scalar_to_complex: return make_complex_value(x, 0);
    default: CASE_NOT_HANDLED();
  }
}

// smaller, larger, clamp, arctan: arguments from left to right.
[[gnu::noinline]] float eval_scalar_function(ast_node *node) {
  float a = scalar_operand(exp_arg1(node));
  float b = scalar_operand(exp_arg2(node));
  switch (node->kind) {
    case smaller_fn: return smaller_of(a, b);
    case larger_fn: return larger_of(a, b);
    case arctan_fn: return float(arc_tan2(a, b) * degrees_per_radian);
    case clamp_fn: return clamp_of(a, b, scalar_operand(exp_arg3(node)));
    default: CASE_NOT_HANDLED();
  }
}

// The bound of the dimension selected by the "[]" pairs written after
// the array's name.
[[gnu::noinline]] stack_value eval_array_bound(ast_node *node) {
  ast_node *var = bound_array(node);
  int m = ident_attrs(var)->form->dimensions - ident_dims(var);
  return make_integer_value(node->kind == min_fn ? array_low_bound(var, m)
                                                 : array_high_bound(var, m));
}

// The slot that a reference parameter's stack index points at; an
// indexed array parameter selects an element of the array it shares.
stack_value eval_deref(ast_node *node) {
  ast_node *param = deref_param(node);
  if (ident_indexes(param)) return eval_element(param);
  return get_slot_value(
      get_var_index(ident_offset(param), ident_static_hops(param), ident_dynamic_hops(param)));
}

// Apart from eval_scalar, so that its frame keeps no room for vectors.
[[gnu::noinline]] float eval_dot_product(ast_node *node) {
  vec3 r = vector_operand(exp_right(node));
  vec3 l = vector_operand(exp_left(node));
  return vec3_dot(l, r);
}

// Apart from eval_exp, whose frame every nested call passes through.
[[gnu::noinline]] stack_value vector_value(ast_node *node) {
  return make_vector_value(eval_vector(node));
}

vec3 eval_triplet(ast_node *node) {
  float x = scalar_operand(triplet_x(node));
  float y = scalar_operand(triplet_y(node));
  float z = scalar_operand(triplet_z(node));
  return vec3{x, y, z};
}
}  // namespace

stack_value eval_exp(ast_node *node) {
  switch (node->kind) {
    case identifier:
      if (ident_indexes(node)) return eval_element(node);
      return get_var(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
    case integer_lit: return make_integer_value(lit_integer(node));
    case scalar_lit: return make_scalar_value(lit_scalar(node));
    case boolean_lit: return make_boolean_value(lit_byte(node) != 0);
    case char_lit: return make_char_value(char(lit_byte(node)));
    case complex_lit: return make_complex_value(lit_real(node), lit_imag(node));
    case vector_lit: return make_vector_value(vec3{lit_x(node), lit_y(node), lit_z(node)});
    case function_stmt: return eval_function_call(node);
    case shader_stmt: return eval_shader_call(node);
    case address_op: return make_index_value(eval_var_address(address_var(node)));
    case deref_op: return eval_deref(node);
    case complex_pair: {
      float re = eval_scalar(pair_real(node));
      float im = eval_scalar(pair_imag(node));
      return make_complex_value(re, im);
    }
    case vector_triplet: return make_vector_value(eval_triplet(node));
    case min_fn:
    case max_fn: return eval_array_bound(node);
    case fopen_fn: return make_integer_value(eval_fopen(node));
    case feof_fn: return make_boolean_value(eval_feof(node));
    default: break;
  }
  switch (typed_exp_tag(node)) {
    case integer_tag: return make_integer_value(eval_integer(node));
    case scalar_tag: return make_scalar_value(eval_scalar(node));
    case boolean_tag: return make_boolean_value(eval_boolean(node));
    case vector_tag: return vector_value(node);
    default: break;
  }
  int kind = int(node->kind);
  if (kind >= int(and_op) && kind <= int(vector_scalar_divide)) return eval_binary(node);
  if (kind >= int(sin_fn) && kind <= int(scalar_to_complex)) return eval_unary(node);
  CASE_NOT_HANDLED();
}

// The typed evaluators compute the common integer, scalar and boolean
// kinds without building a whole value; every other kind goes through
// eval_exp. Operands are evaluated right first, as in eval_binary.
int32_t eval_integer(ast_node *node) {
  switch (node->kind) {
    case identifier:
      if (ident_indexes(node)) break;
      return get_var_integer(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
    case integer_lit: return lit_integer(node);
    case function_stmt: return eval_function_call(node).integer;  // one native frame less
    case trunc_fn: return scalar_to_int(scalar_operand(exp_operand(node)));
    case round_fn: return round_scalar(scalar_operand(exp_operand(node)));
    case integer_add:
    case integer_subtract:
    case integer_multiply:
    case integer_divide:
    case integer_mod: {
      int32_t r = integer_operand(exp_right(node));
      int32_t l = integer_operand(exp_left(node));
      switch (node->kind) {
        case integer_add: return wrap_add(l, r);
        case integer_subtract: return wrap_sub(l, r);
        case integer_multiply: return wrap_mul(l, r);
        case integer_divide: return int_divide(l, r);
        default: return int_mod(l, r);
      }
    }
    default: break;
  }
  return eval_exp(node).integer;
}

float eval_scalar(ast_node *node) {
  switch (node->kind) {
    case identifier:
      if (ident_indexes(node)) break;
      return get_var_scalar(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
    case scalar_lit: return float(lit_scalar(node));
    case function_stmt: return eval_function_call(node).scalar;
    case integer_to_scalar: return float(double(integer_operand(exp_operand(node))));
    case scalar_negate: return -scalar_operand(exp_operand(node));
    case smaller_fn:
    case larger_fn:
    case clamp_fn:
    case arctan_fn: return eval_scalar_function(node);
    case exponent: {
      float r = scalar_operand(exp_right(node));
      float l = scalar_operand(exp_left(node));
      return scalar_power(l, r);
    }
    case dot_product: return eval_dot_product(node);
    case scalar_add:
    case scalar_subtract:
    case scalar_multiply:
    case scalar_divide: {
      float r = scalar_operand(exp_right(node));
      float l = scalar_operand(exp_left(node));
      switch (node->kind) {
        case scalar_add: return l + r;
        case scalar_subtract: return l - r;
        case scalar_multiply: return l * r;
        default: return l / r;
      }
    }
    default: break;
  }
  return eval_exp(node).scalar;
}

bool eval_boolean(ast_node *node) {
  switch (node->kind) {
    case identifier:
      if (ident_indexes(node)) break;
      return get_var_boolean(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
    case boolean_lit: return lit_byte(node) != 0;
    case function_stmt: return eval_function_call(node).byte_ != 0;
    case and_op:
    case or_op: {
      bool r = eval_boolean(exp_right(node));
      bool l = eval_boolean(exp_left(node));
      return node->kind == and_op ? l && r : l || r;
    }
    case integer_equal:
    case integer_not_equal:
    case integer_less_than:
    case integer_greater_than:
    case integer_less_equal:
    case integer_greater_equal: {
      int32_t r = integer_operand(exp_right(node));
      int32_t l = integer_operand(exp_left(node));
      return relation(int(node->kind) - int(integer_equal), l, r);
    }
    case scalar_equal:
    case scalar_not_equal:
    case scalar_less_than:
    case scalar_greater_than:
    case scalar_less_equal:
    case scalar_greater_equal: {
      float r = scalar_operand(exp_right(node));
      float l = scalar_operand(exp_left(node));
      return relation(int(node->kind) - int(scalar_equal), l, r);
    }
    default: break;
  }
  return eval_exp(node).byte_ != 0;
}

char eval_char(ast_node *node) { return char(eval_exp(node).byte_); }

vec3 eval_vector(ast_node *node) {
  switch (node->kind) {
    case identifier:
      if (ident_indexes(node)) break;
      return get_var_vector(ident_offset(node), ident_static_hops(node), ident_dynamic_hops(node));
    case vector_lit: return vec3{lit_x(node), lit_y(node), lit_z(node)};
    case function_stmt: return eval_function_call(node).vector_;
    case vector_triplet: return eval_triplet(node);
    case vector_negate: return vec3_negate(vector_operand(exp_operand(node)));
    case vector_scalar_multiply:
    case vector_scalar_divide: {
      float r = scalar_operand(exp_right(node));
      vec3 l = vector_operand(exp_left(node));
      return node->kind == vector_scalar_multiply ? vec3_scale(l, r)
                                                  : vec3_scale(l, 1.0 / double(r));
    }
    case vector_add:
    case vector_subtract:
    case vector_vector_multiply:
    case vector_vector_divide:
    case cross_product:
    case vector_parallel:
    case vector_perpendicular: {
      vec3 r = vector_operand(exp_right(node));
      vec3 l = vector_operand(exp_left(node));
      switch (node->kind) {
        case vector_add: return vec3_add(l, r);
        case vector_subtract: return vec3_subtract(l, r);
        case vector_vector_multiply: return vec3_multiply(l, r);
        case vector_vector_divide: return vector_reciprocal_multiply(l, r);
        case cross_product: return vec3_cross(l, r);
        case vector_parallel: return vec3_parallel(l, r);
        default: return vec3_perpendicular(l, r);
      }
    }
    default: break;
  }
  return eval_exp(node).vector_;
}

int32_t eval_fopen(ast_node *node) {
  std::string name = string_value_to_text(literal_string(fopen_name(node)));
  char mode = char(eval_exp(fopen_mode(node)).byte_);
  char kind = char(eval_exp(fopen_kind(node)).byte_);
  return platform_open_file(name, mode, kind);
}

bool eval_feof(ast_node *node) {
  int32_t n = eval_integer(file_number(node));
  if (n < 1 || n > max_files || !file_table[n].open) return true;
  return platform_end_of_file(file_table[n].stream);
}

void eval_index_list(array_index_exp *indexes) {
  if (!indexes) return;
  for (array_index_exp_node *x = indexes->first; x; x = x->next) x->value = eval_integer(x->index_exp);
}

void eval_array_bounds(bounds_exp *bounds) {
  if (!bounds) return;
  for (array_bounds_exp_node *b = bounds->first; b; b = b->next) {
    if (b->low_exp) b->low = eval_integer(b->low_exp);
    if (b->high_exp) b->high = eval_integer(b->high_exp);
    // A high bound of low - 1 gives an empty dimension; below that the
    // bounds give no element count at all.
    if (int64_t(b->high) < int64_t(b->low) - 1) {
      console_printf("Error - array bounds %d..%d are reversed\n", b->low, b->high);
      fatal_exit();
    }
  }
}

int eval_var_address(ast_node *var) {
  if (!ident_indexes(var)) return ident_var_index(var);
  eval_index_list(ident_indexes(var));
  int size;
  return array_element_address(var, &size);
}

int32_t scalar_to_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

int32_t round_scalar(double x) { return scalar_to_int(std::floor(x + 0.5)); }

float scalar_power(double a, double b) {
  if (a == 0) return 0;
  if (b != std::trunc(b)) return float(std::exp(b * std::log(a)));
  if (a >= 0) return float(std::exp(b * std::log(a)));
  double p = std::exp(b * std::log(-a));
  return float(std::fmod(b, 2.0) != 0 ? -p : p);
}
