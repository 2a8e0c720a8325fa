#include "lang/run/shadow_black.h"

#include "lang/core/data_types.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {
using enum node_kind;

prim_in_shadow prim_answers[prim_index_count];

std::unordered_map<const ast_node *, bool> answers_by_call;

constexpr double inf = HUGE_VAL;

// The values an expression may have: every component of a vector, the
// value of a scalar, integer, boolean (0 or 1) or char, lies between lo
// and hi (bounds that may be infinite), or is NaN where nan says so.
struct range {
  double lo, hi;
  bool nan;
};

constexpr range unknown{-inf, inf, true};
constexpr range any_integer{double(INT32_MIN), double(INT32_MAX), false};
constexpr range any_boolean{0, 1, false};

range exactly(double x) { return {x, x, false}; }

range joined(range a, range b) { return {std::min(a.lo, b.lo), std::max(a.hi, b.hi), a.nan || b.nan}; }

bool holds_zero(range a) { return a.lo <= 0 && a.hi >= 0; }
bool may_be_infinite(range a) { return a.lo == -inf || a.hi == inf; }
bool is_zero(range a) { return a.lo == 0 && a.hi == 0 && !a.nan; }

// A float result of exact value within r: widened for the rounding of
// the bounds and of the result (which keeps the sign and zero), and
// infinite past the largest float.
range float_result(range r) {
  if (std::isnan(r.lo)) r.lo = -inf;
  if (std::isnan(r.hi)) r.hi = inf;
  r.lo -= std::fabs(r.lo) * 1e-6;
  r.hi += std::fabs(r.hi) * 1e-6;
  if (r.lo < -FLT_MAX) r.lo = -inf;
  if (r.hi > FLT_MAX) r.hi = inf;
  return r;
}

// An integer result: one that may overflow may be any integer.
range integer_result(range r) {
  if (r.lo < double(INT32_MIN) || r.hi > double(INT32_MAX)) return any_integer;
  return r;
}

range negated(range a) { return {-a.hi, -a.lo, a.nan}; }

range sum(range a, range b) {
  bool nan = a.nan || b.nan || (a.hi == inf && b.lo == -inf) || (a.lo == -inf && b.hi == inf);
  return {a.lo + b.lo, a.hi + b.hi, nan};
}

// A product of bounds, zero when either is (the NaN of zero times an
// infinity is flagged apart).
double bound_product(double x, double y) { return x == 0 || y == 0 ? 0 : x * y; }

range product(range a, range b) {
  double p[] = {bound_product(a.lo, b.lo), bound_product(a.lo, b.hi), bound_product(a.hi, b.lo),
                bound_product(a.hi, b.hi)};
  bool nan = a.nan || b.nan || (holds_zero(a) && may_be_infinite(b)) ||
             (holds_zero(b) && may_be_infinite(a));
  return {*std::min_element(p, p + 4), *std::max_element(p, p + 4), nan};
}

range quotient(range a, range b) {
  if (holds_zero(b) || may_be_infinite(b) || may_be_infinite(a)) return unknown;
  double q[] = {a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi};
  return {*std::min_element(q, q + 4), *std::max_element(q, q + 4), a.nan || b.nan};
}

// larger and smaller: one of the two, or NaN.
range larger(range a, range b) {
  if (a.nan || b.nan) return joined(a, b);
  return {std::max(a.lo, b.lo), std::max(a.hi, b.hi), false};
}
range smaller(range a, range b) {
  if (a.nan || b.nan) return joined(a, b);
  return {std::min(a.lo, b.lo), std::min(a.hi, b.hi), false};
}

range magnitude(range a) {
  double m = std::max(std::fabs(a.lo), std::fabs(a.hi));
  double least = holds_zero(a) ? 0 : std::min(std::fabs(a.lo), std::fabs(a.hi));
  return {least, m, a.nan};
}

// a times itself: never below zero.
range square(range a) {
  range p = product(a, a);
  p.lo = std::max(p.lo, 0.0);
  return p;
}

range square_root(range a) {
  return {std::sqrt(std::max(a.lo, 0.0)), std::sqrt(std::max(a.hi, 0.0)), a.nan || a.lo < 0};
}

// trunc and round: the integers about the bounds; 0 for NaN.
range to_integer(range a) {
  auto clamp_int = [](double x) {
    return std::clamp(x, double(INT32_MIN), double(INT32_MAX));
  };
  range r{clamp_int(std::floor(a.lo) - 1), clamp_int(std::ceil(a.hi) + 1), false};
  if (a.nan) r = joined(r, exactly(0));
  return r;
}

// The booleans of both operands, when both are known.
range logical(range a, range b, bool is_and) {
  if (a.lo != a.hi || b.lo != b.hi) return any_boolean;
  bool x = a.lo != 0, y = b.lo != 0;
  return exactly(is_and ? (x && y) : (x || y));
}

bool is_array_or_record(const decl_attributes *attrs) {
  return attrs->form && (attrs->form->kind == type_kind::array ||
                         attrs->form->kind == type_kind::record ||
                         attrs->form->kind >= type_kind::procedure);
}

// The built-in a declaration names, or -1.
int builtin_index(const ast_node *decl) {
  const ast_node *name = decl ? unit_ident(decl) : nullptr;
  if (!name || !ident_attrs(name) || !ident_attrs(name)->builtin) return -1;
  return prim_index_of_offset(ident_offset(name));
}

// The values of the locals stored so far, by their declaration.
using locals = std::unordered_map<const decl_attributes *, range>;

// Follows a shader's text as it runs inside a shadow ray; followed
// turns false at the first thing not followed.
struct shadow_walk {
  locals values;
  bool followed = true;
  // While the arguments of the bound call are followed: their variables
  // were frozen as the shader was bound, to values not known here.
  bool frozen_leaves = false;

  range refuse() {
    followed = false;
    return unknown;
  }

  // A plain variable of the frames followed, with no index.
  const decl_attributes *plain_variable(const ast_node *var) {
    if (!var || var->kind != identifier || ident_indexes(var)) return nullptr;
    const decl_attributes *attrs = ident_attrs(var);
    if (!attrs || attrs->builtin || attrs->reference || attrs->static_ || is_array_or_record(attrs))
      return nullptr;
    return attrs;
  }

  range read(const ast_node *var) {
    if (frozen_leaves) return unknown;
    if (ident_indexes(var)) return refuse();
    const decl_attributes *attrs = ident_attrs(var);
    if (!attrs || attrs->reference || is_array_or_record(attrs)) return refuse();
    if (attrs->builtin) {
      int index = prim_index_of_offset(ident_offset(var));
      if (index < 0) return refuse();
      return prim_answers[index] == prim_in_shadow::zero ? exactly(0) : unknown;
    }
    auto found = values.find(attrs);
    return found == values.end() ? unknown : found->second;
  }

  // A built-in function's call: its arguments are followed, its answer
  // is the one marked.
  range builtin_call(const ast_node *call) {
    int index = builtin_index(call_callee(call));
    if (index < 0 || call_returns(call)) return refuse();
    for (const ast_node *arg = call_args(call); arg; arg = arg->next) {
      if (arg->kind != assignment) return refuse();
      exp(assign_value(arg));
    }
    switch (prim_answers[index]) {
      case prim_in_shadow::zero: return exactly(0);
      case prim_in_shadow::true_value: return exactly(1);
      case prim_in_shadow::any_value: return unknown;
      case prim_in_shadow::any_value_by_defaults:
        return call_args(call) ? refuse() : unknown;
      default: return refuse();
    }
  }

  range exp(const ast_node *e) {
    if (!followed || !e) return refuse();
    switch (e->kind) {
      case boolean_lit:
      case char_lit: return exactly(lit_byte(e));
      case integer_lit: return exactly(lit_integer(e));
      case scalar_lit: return exactly(lit_scalar(e));
      case vector_lit:
        return joined(joined(exactly(lit_x(e)), exactly(lit_y(e))), exactly(lit_z(e)));
      case vector_triplet:
        return joined(joined(exp(triplet_x(e)), exp(triplet_y(e))), exp(triplet_z(e)));
      case identifier: return read(e);
      case function_stmt: return builtin_call(e);
      default: break;
    }
    if (e->kind >= and_op && e->kind <= vector_scalar_divide) return binary(e);
    if (e->kind >= sin_fn && e->kind <= integer_to_scalar) return unary(e);
    return refuse();
  }

  range binary(const ast_node *e) {
    range b = exp(exp_right(e));
    range a = exp(exp_left(e));
    if (!followed) return unknown;
    switch (e->kind) {
      case and_op: return logical(a, b, true);
      case or_op: return logical(a, b, false);
      case boolean_equal:
      case boolean_not_equal:
      case char_equal:
      case char_not_equal:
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
      case scalar_greater_equal:
      case vector_equal:
      case vector_not_equal: return any_boolean;
      case integer_add: return integer_result(sum(a, b));
      case integer_subtract: return integer_result(sum(a, negated(b)));
      case integer_multiply: return integer_result(product(a, b));
      case integer_divide: {
        // Division by zero, and the one overflow, stop the run.
        if (holds_zero(b) || (b.lo <= -1 && b.hi >= -1 && a.lo <= double(INT32_MIN)))
          return refuse();
        double m = std::max(std::fabs(a.lo), std::fabs(a.hi));
        return {-m, m, false};
      }
      case integer_mod: {
        if (holds_zero(b)) return refuse();
        double m = std::max(std::fabs(b.lo), std::fabs(b.hi)) - 1;
        return {a.lo >= 0 ? 0 : -m, a.hi <= 0 ? 0 : m, false};
      }
      case scalar_add:
      case vector_add: return float_result(sum(a, b));
      case scalar_subtract:
      case vector_subtract: return float_result(sum(a, negated(b)));
      case scalar_multiply:
      case vector_vector_multiply:
      case vector_scalar_multiply: return float_result(product(a, b));
      case scalar_divide:
      case vector_vector_divide:
      case vector_scalar_divide: return float_result(quotient(a, b));
      case dot_product: {
        range p = product(a, b);
        return float_result(sum(float_result(sum(p, p)), p));
      }
      case cross_product: {
        range p = product(a, b);
        return float_result(sum(p, negated(p)));
      }
      case scalar_mod:
      case exponent:
      case vector_mod:
      case vector_parallel:
      case vector_perpendicular: return unknown;
      default: return refuse();  // complex values
    }
  }

  range unary(const ast_node *e) {
    if (e->kind >= noise1_fn && e->kind <= vnoise3_fn) return refuse();
    if (e->kind == smaller_fn || e->kind == larger_fn) {
      range b = exp(exp_arg2(e));
      range a = exp(exp_arg1(e));
      return e->kind == larger_fn ? larger(a, b) : smaller(a, b);
    }
    if (e->kind == clamp_fn) {
      range a = exp(exp_arg1(e));
      range low = exp(exp_arg2(e));
      range high = exp(exp_arg3(e));
      return joined(joined(a, low), high);
    }
    if (e->kind == arctan_fn) {
      exp(exp_arg2(e));
      exp(exp_arg1(e));
      return unknown;
    }
    range a = exp(exp_operand(e));
    if (!followed) return unknown;
    switch (e->kind) {
      case sin_fn:
      case cos_fn: return {-1, 1, a.nan || may_be_infinite(a)};
      case tan_fn:
      case asin_fn:
      case acos_fn:
      case atan_fn:
      case ln_fn:
      case log_fn:
      case exp_fn: return unknown;
      case integer_sqr_fn: return integer_result(square(a));
      case scalar_sqr_fn: return float_result(square(a));
      case scalar_sqrt_fn: return float_result(square_root(a));
      case integer_abs_fn: return integer_result(magnitude(a));
      case scalar_abs_fn: return magnitude(a);
      case integer_sign_fn: return {-1, 1, false};
      case scalar_sign_fn: return unknown;
      case not_op: return a.lo == a.hi ? exactly(a.lo == 0) : any_boolean;
      case integer_negate: return integer_result(negated(a));
      case scalar_negate:
      case vector_negate: return negated(a);
      case trunc_fn:
      case round_fn: return to_integer(a);
      case integer_to_scalar: return float_result({a.lo, a.hi, false});
      default: return refuse();  // complex values, chars
    }
  }

  void list(const ast_node *stmts) {
    for (const ast_node *s = stmts; s && followed; s = s->next) stmt(s);
  }

  void store(const ast_node *var, range value) {
    const decl_attributes *attrs = plain_variable(var);
    if (!attrs) {
      refuse();
      return;
    }
    values[attrs] = value;
  }

  // Every local that the statements store into, loops and branches
  // included.
  void stored_in(const ast_node *stmts, std::vector<const decl_attributes *> &out) {
    for (const ast_node *s = stmts; s; s = s->next) {
      switch (s->kind) {
        case assignment:
          if (const decl_attributes *a = plain_variable(assign_target(s))) out.push_back(a);
          break;
        case if_then_else:
          stored_in(if_then(s), out);
          stored_in(if_else(s), out);
          break;
        case for_loop:
          if (const decl_attributes *a = plain_variable(for_counter(s))) out.push_back(a);
          stored_in(for_body(s), out);
          break;
        default: break;
      }
    }
  }

  void stmt(const ast_node *s) {
    switch (s->kind) {
      case data_decl: {
        const decl_attributes *attrs = ident_attrs(data_ident(s));
        if (!attrs || data_bounds(s) || is_array_or_record(attrs)) {
          refuse();
          return;
        }
        if (attrs->static_) return;  // set once, at the run's start; read as unknown
        values[attrs] = data_init(s) ? exp(data_init(s)) : unknown;
        return;
      }
      case assignment: {
        range value = exp(assign_value(s));
        store(assign_target(s), value);
        return;
      }
      case if_then_else: {
        range cond = exp(if_cond(s));
        if (!followed) return;
        if (cond.lo == cond.hi) {
          list(cond.lo != 0 ? if_then(s) : if_else(s));
          return;
        }
        locals before = values;
        list(if_then(s));
        locals after_then = std::move(values);
        values = std::move(before);
        list(if_else(s));
        for (auto &[attrs, value] : values) {
          auto other = after_then.find(attrs);
          value = other == after_then.end() ? unknown : joined(value, other->second);
        }
        for (auto &[attrs, value] : after_then)
          if (!values.count(attrs)) values[attrs] = unknown;
        return;
      }
      case for_loop: {
        range last = exp(for_last(s));
        range first = exp(for_first(s));
        if (!followed || !plain_variable(for_counter(s))) {
          refuse();
          return;
        }
        // The counter runs from first to last: not at all when first lies
        // above last.
        if (first.lo > last.hi) return;
        std::vector<const decl_attributes *> stored{plain_variable(for_counter(s))};
        stored_in(for_body(s), stored);
        for (const decl_attributes *a : stored) values[a] = unknown;
        list(for_body(s));
        for (const decl_attributes *a : stored) values[a] = unknown;
        return;
      }
      default: refuse(); return;  // calls, while loops, switches, input and output
    }
  }

  // The bound call of a shader: its parameters' defaults, the arguments
  // given (unknown leaves, frozen when bound), its sections and body;
  // the result is its return variable's.
  range shader_call(const ast_node *call) {
    const ast_node *decl = call_callee(call);
    if (!decl || decl->kind != shader_decl || builtin_index(decl) >= 0 || call_returns(call) ||
        unit_with_stmts(decl))
      return refuse();
    list(unit_params(decl));
    for (const ast_node *arg = call_args(call); arg && followed; arg = arg->next) {
      if (arg->kind != assignment) return refuse();
      const decl_attributes *param = plain_variable(assign_target(arg));
      if (!param || !values.count(param)) return refuse();
      frozen_leaves = true;
      range value = exp(assign_value(arg));
      frozen_leaves = false;
      values[param] = value;
    }
    list(unit_returns(decl));
    list(unit_decls(decl));
    list(unit_body(decl));
    const ast_node *result = unit_returns(decl);
    if (!followed || !result || result->kind != data_decl) return refuse();
    auto found = values.find(ident_attrs(data_ident(result)));
    return found == values.end() ? unknown : found->second;
  }
};
}  // namespace

void mark_prim_in_shadow(prim_index index, prim_in_shadow answer) { prim_answers[index] = answer; }

bool black_in_shadow_call(const ast_node *call) {
  if (!call) return false;
  auto found = answers_by_call.find(call);
  if (found != answers_by_call.end()) return found->second;
  shadow_walk walk;
  range result = walk.shader_call(call);
  bool black = walk.followed && is_zero(result);
  answers_by_call.emplace(call, black);
  return black;
}

void reset_shadow_black() { answers_by_call.clear(); }
