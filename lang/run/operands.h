// The operands of typed closures: how a closure reads an operand (through
// its closure, or in place as a local, a caller's local or a constant),
// and the six relations. Shared by the expression and statement closures
// that read their operands in place.
#pragma once

#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

// The six relations in the order of their node kinds: =, <>, <, >, <=, >=.
template <class T>
inline bool relation(int which, T a, T b) {
  switch (which) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    default: return a >= b;
  }
}

// ---- operand shapes ----

// How a typed closure reads an operand: through its closure, as a local
// of the current frame, as a constant, as a local of the caller's frame
// (an argument's value, read from the callee's new frame), or, for a
// scalar, as an integer local of the current frame or of the caller's
// frame converted.
enum shape : int {
  any_shape,
  local_shape,
  constant_shape,
  caller_shape,
  converted_shape,
  converted_caller_shape
};
constexpr int shape_count = 6;
// The shapes an integer operand can take: the first four.
constexpr int integer_shape_count = 4;

// The shape an operand of the given value tag is read in.
inline int operand_shape(const cexp *x, int32_t tag) {
  if (x->local) return local_shape;
  if (x->caller) return caller_shape;
  if (x->constant && x->k.value_tag == tag) return constant_shape;
  if (tag == scalar_tag && x->node && x->node->kind == node_kind::integer_to_scalar && x->a) {
    if (x->a->local) return converted_shape;
    if (x->a->caller) return converted_caller_shape;
  }
  return any_shape;
}

inline const stack_value &local_slot(const cexp *x) {
  return local_at(x->at);
}
inline const stack_value &caller_slot(const cexp *x) {
  return lang_thread.run_stack_slots[lang_thread.run_frame_locals[0].integer + x->offset + 1];
}

template <int S>
[[gnu::always_inline]] inline int32_t int_of(const cexp *x) {
  if constexpr (S == local_shape) return local_slot(x).integer;
  else if constexpr (S == caller_shape) return caller_slot(x).integer;
  else if constexpr (S == constant_shape) return x->k.integer;
  else return x->integer(x);
}
template <int S>
[[gnu::always_inline]] inline float float_of(const cexp *x) {
  if constexpr (S == local_shape) return local_slot(x).scalar;
  else if constexpr (S == caller_shape) return caller_slot(x).scalar;
  else if constexpr (S == constant_shape) return x->k.scalar;
  else if constexpr (S == converted_shape) return float(double(local_slot(x->a).integer));
  else if constexpr (S == converted_caller_shape) return float(double(caller_slot(x->a).integer));
  else return x->scalar(x);
}
template <int S>
[[gnu::always_inline]] inline vec3 vec_of(const cexp *x) {
  if constexpr (S == local_shape) return local_slot(x).vector_;
  else if constexpr (S == caller_shape) return caller_slot(x).vector_;
  else if constexpr (S == constant_shape) return x->k.vector_;
  else return x->vector(x);
}
template <int S>
[[gnu::always_inline]] inline complex_lanes cplx_of(const cexp *x) {
  if constexpr (S == local_shape) return cplx_of_slot(local_slot(x));
  else if constexpr (S == caller_shape) return cplx_of_slot(caller_slot(x));
  else if constexpr (S == constant_shape) return cplx_of_slot(x->k);
  else return x->complex(x);
}
// The shapes a complex operand can take: the first four.
constexpr int complex_shape_count = 4;

// The closure of a two-operand template for the shapes of its operands.
template <class F>
F shaped(std::initializer_list<F> table, int left, int right) {
  return table.begin()[left * shape_count + right];
}
#define SHAPED_ROW(fn, K, l) \
  &fn<K, l, 0>, &fn<K, l, 1>, &fn<K, l, 2>, &fn<K, l, 3>, &fn<K, l, 4>, &fn<K, l, 5>
#define SHAPED(fn, K, l, r)                                                                    \
  shaped<decltype(&fn<K, 0, 0>)>({SHAPED_ROW(fn, K, 0), SHAPED_ROW(fn, K, 1), SHAPED_ROW(fn, K, 2), \
                                  SHAPED_ROW(fn, K, 3), SHAPED_ROW(fn, K, 4), SHAPED_ROW(fn, K, 5)}, \
                                 l, r)

// The comparisons of integers and of scalars, operands read right first.
template <node_kind K, int L, int R>
inline bool integer_relation(const cexp *e) {
  int32_t r = int_of<R>(e->b);
  int32_t l = int_of<L>(e->a);
  return relation(int(K) - int(node_kind::integer_equal), l, r);
}
template <node_kind K, int L, int R>
inline bool scalar_relation(const cexp *e) {
  float r = float_of<R>(e->b);
  float l = float_of<L>(e->a);
  return relation(int(K) - int(node_kind::scalar_equal), l, r);
}

// Complex equality, exact in both parts: = and <>.
template <node_kind K, int L, int R>
inline bool complex_relation(const cexp *e) {
  complex_lanes r = cplx_of<R>(e->b);
  complex_lanes l = cplx_of<L>(e->a);
  return lanes_equal(l, r) == (K == node_kind::complex_equal);
}

// ---- typed operators ----

// Wrapping int32 arithmetic, done on the unsigned words.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// Truncated quotient and the remainder with the sign of the left operand;
// the cases the processor traps on stop instead. (A quotient or a
// remainder by a positive divisor, which never traps, is taken in place.)
[[gnu::noinline]] int32_t int_divide(int32_t a, int32_t b);
[[gnu::noinline]] int32_t int_mod(int32_t a, int32_t b);

// a ^ b in doubles, narrowed to a float: 0 for a = 0; for a < 0 and a
// whole b, |a| ^ b negated for an odd b; NaN for a < 0 and a fractional b.
float scalar_power(double a, double b);

inline vec3 vector_reciprocal_multiply(vec3 a, vec3 b) {
  return vec3_make(a.x * (1.0 / b.x), a.y * (1.0 / b.y), a.z * (1.0 / b.z));
}

// The operators that have typed closures, operands read right first: an
// expression's closure, and a store's that computes its value in place
// (the same code).
template <node_kind K, int L, int R>
[[gnu::always_inline]] inline int32_t integer_binary(const cexp *e) {
  int32_t r = int_of<R>(e->b);
  int32_t l = int_of<L>(e->a);
  if constexpr (K == node_kind::integer_add) return wrap_add(l, r);
  else if constexpr (K == node_kind::integer_subtract) return wrap_sub(l, r);
  else if constexpr (K == node_kind::integer_multiply) return wrap_mul(l, r);
  else if constexpr (K == node_kind::integer_divide) return r > 0 ? l / r : int_divide(l, r);
  else return r > 0 ? l % r : int_mod(l, r);
}

template <node_kind K, int L, int R>
[[gnu::always_inline]] inline float scalar_binary(const cexp *e) {
  float r = float_of<R>(e->b);
  float l = float_of<L>(e->a);
  if constexpr (K == node_kind::scalar_add) return l + r;
  else if constexpr (K == node_kind::scalar_subtract) return l - r;
  else if constexpr (K == node_kind::scalar_multiply) return l * r;
  else if constexpr (K == node_kind::scalar_divide) return l / r;
  else return scalar_power(l, r);
}

template <node_kind K, int L, int R>
[[gnu::always_inline]] inline complex_lanes complex_binary(const cexp *e) {
  complex_lanes r = cplx_of<R>(e->b);
  complex_lanes l = cplx_of<L>(e->a);
  if constexpr (K == node_kind::complex_add) return lanes_add(l, r);
  else if constexpr (K == node_kind::complex_subtract) return lanes_sub(l, r);
  else if constexpr (K == node_kind::complex_multiply) return lanes_mul(l, r);
  else return lanes_div(l, r);
}

template <node_kind K, int L, int R>
[[gnu::always_inline]] inline vec3 vector_binary(const cexp *e) {
  vec3 r = vec_of<R>(e->b);
  vec3 l = vec_of<L>(e->a);
  if constexpr (K == node_kind::vector_add) return vec3_add(l, r);
  else if constexpr (K == node_kind::vector_subtract) return vec3_subtract(l, r);
  else if constexpr (K == node_kind::vector_vector_multiply) return vec3_multiply(l, r);
  else if constexpr (K == node_kind::vector_vector_divide) return vector_reciprocal_multiply(l, r);
  else if constexpr (K == node_kind::cross_product) return vec3_cross(l, r);
  else if constexpr (K == node_kind::vector_parallel) return vec3_parallel(l, r);
  else return vec3_perpendicular(l, r);
}

template <node_kind K, int L, int R>
[[gnu::always_inline]] inline vec3 vector_scalar_binary(const cexp *e) {
  float r = float_of<R>(e->b);
  vec3 l = vec_of<L>(e->a);
  if constexpr (K == node_kind::vector_scalar_multiply) return vec3_scale(l, r);
  else return vec3_scale(l, 1.0 / double(r));
}

template <node_kind K, int L, int R>
[[gnu::always_inline]] inline float dot_product_of(const cexp *e) {
  vec3 r = vec_of<R>(e->b);
  vec3 l = vec_of<L>(e->a);
  return vec3_dot(l, r);
}


// ---- fused vector shapes ----

// The shapes read in place without a closure, numbered 0 .. 2 in the
// fused tables below: a local, a constant, a caller's local.
constexpr int in_place_count = 3;
inline int in_place_index(const cexp *x, int32_t tag) {
  int s = operand_shape(x, tag);
  return s == local_shape || s == constant_shape || s == caller_shape ? s - 1 : -1;
}
// The typed node of kind k, or null.
inline const cexp *typed_node(const cexp *x, node_kind k) {
  return x && x->node && x->node->kind == k && x->typed >= 0 ? x : nullptr;
}

// `a + b * s` and `a + (b - c) * s`, the vectors read in place, the scalar
// in its shape: the same operations in the same order as the closures of
// the three (or two) nodes, the scalar first as they read it, in one.
// (The order of reading matters only when s is computed by a closure.)
template <int A, int B, int S>
[[gnu::always_inline]] inline vec3 add_scaled(const cexp *e) {
  const cexp *m = e->b;
  float s = float_of<S>(m->b);
  vec3 b = vec_of<B>(m->a);
  vec3 a = vec_of<A>(e->a);
  return vec3_add(a, vec3_scale(b, s));
}
template <int A, int B, int C, int S>
[[gnu::always_inline]] inline vec3 add_scaled_difference(const cexp *e) {
  const cexp *m = e->b, *d = m->a;
  float s = float_of<S>(m->b);
  vec3 c = vec_of<C>(d->b);
  vec3 b = vec_of<B>(d->a);
  vec3 a = vec_of<A>(e->a);
  return vec3_add(a, vec3_scale(vec3_subtract(b, c), s));
}

// `a * s + b` and `a / s + b`: b first, then s, then a.
template <node_kind K, int A, int S, int B>
[[gnu::always_inline]] inline vec3 scaled_plus(const cexp *e) {
  const cexp *m = e->a;
  vec3 b = vec_of<B>(e->b);
  float s = float_of<S>(m->b);
  vec3 a = vec_of<A>(m->a);
  if constexpr (K == node_kind::vector_scalar_multiply) return vec3_add(vec3_scale(a, s), b);
  else return vec3_add(vec3_scale(a, 1.0 / double(s)), b);
}

// The fused shapes of a vector sum.
enum class fused_sum_kind { none, scaled, scaled_difference, multiplied_plus, divided_plus };

// The kind of a vector sum and its index into the fused tables below.
inline fused_sum_kind fused_sum_index(const cexp *e, int &index) {
  using enum fused_sum_kind;
  if (!typed_node(e, node_kind::vector_add)) return none;
  const cexp *m = typed_node(e->b, node_kind::vector_scalar_multiply);
  int a = in_place_index(e->a, vector_tag);
  if (m && a >= 0) {
    int s = operand_shape(m->b, scalar_tag);
    if (const cexp *d = typed_node(m->a, node_kind::vector_subtract)) {
      int b = in_place_index(d->a, vector_tag), c = in_place_index(d->b, vector_tag);
      if (b < 0 || c < 0) return none;
      index = ((a * in_place_count + b) * in_place_count + c) * shape_count + s;
      return scaled_difference;
    }
    int b = in_place_index(m->a, vector_tag);
    if (b < 0) return none;
    index = (a * in_place_count + b) * shape_count + s;
    return scaled;
  }
  int b = in_place_index(e->b, vector_tag);
  const cexp *l = typed_node(e->a, node_kind::vector_scalar_multiply);
  fused_sum_kind kind = multiplied_plus;
  if (!l) {
    l = typed_node(e->a, node_kind::vector_scalar_divide);
    kind = divided_plus;
  }
  if (!l || b < 0) return none;
  int v = in_place_index(l->a, vector_tag);
  if (v < 0) return none;
  index = (v * shape_count + operand_shape(l->b, scalar_tag)) * in_place_count + b;
  return kind;
}

// The tables of the two shapes' functions as W<function>::fn (a closure
// or a store of its value), by the index above.
template <template <vec3 (*)(const cexp *)> class W, int... I>
constexpr auto scaled_sum_table(std::integer_sequence<int, I...>) {
  return std::array{W<&add_scaled<1 + I / (in_place_count * shape_count),
                                  1 + I / shape_count % in_place_count, I % shape_count>>::fn...};
}
template <template <vec3 (*)(const cexp *)> class W, int... I>
constexpr auto scaled_difference_table(std::integer_sequence<int, I...>) {
  constexpr int n = in_place_count;
  return std::array{W<&add_scaled_difference<
      1 + I / (n * n * shape_count), 1 + I / (n * shape_count) % n, 1 + I / shape_count % n,
      I % shape_count>>::fn...};
}
template <template <vec3 (*)(const cexp *)> class W, node_kind K, int... I>
constexpr auto scaled_plus_table(std::integer_sequence<int, I...>) {
  constexpr int n = in_place_count;
  return std::array{W<&scaled_plus<K, 1 + I / (shape_count * n), I / n % shape_count,
                                   1 + I % n>>::fn...};
}
template <template <vec3 (*)(const cexp *)> class W>
constexpr auto scaled_sums =
    scaled_sum_table<W>(std::make_integer_sequence<int, in_place_count * in_place_count * shape_count>());
template <template <vec3 (*)(const cexp *)> class W>
constexpr auto scaled_differences = scaled_difference_table<W>(
    std::make_integer_sequence<int, in_place_count * in_place_count * in_place_count * shape_count>());
template <template <vec3 (*)(const cexp *)> class W, node_kind K>
constexpr auto scaled_pluses = scaled_plus_table<W, K>(
    std::make_integer_sequence<int, in_place_count * shape_count * in_place_count>());

// The fused function of a vector sum as W makes it, or null.
template <template <vec3 (*)(const cexp *)> class W>
auto fused_sum(const cexp *e) -> std::decay_t<decltype(scaled_sums<W>[0])> {
  int i = 0;
  switch (fused_sum_index(e, i)) {
    case fused_sum_kind::scaled: return scaled_sums<W>[size_t(i)];
    case fused_sum_kind::scaled_difference: return scaled_differences<W>[size_t(i)];
    case fused_sum_kind::multiplied_plus:
      return scaled_pluses<W, node_kind::vector_scalar_multiply>[size_t(i)];
    case fused_sum_kind::divided_plus:
      return scaled_pluses<W, node_kind::vector_scalar_divide>[size_t(i)];
    default: return nullptr;
  }
}

// The index of a dot product of two vectors read in place (their shapes'
// indexes, a * in_place_count + b), or -1.
inline int in_place_dot(const cexp *x) {
  if (!typed_node(x, node_kind::dot_product)) return -1;
  int a = in_place_index(x->a, vector_tag), b = in_place_index(x->b, vector_tag);
  return a < 0 || b < 0 ? -1 : a * in_place_count + b;
}

// `s + a dot b`, the two vectors read in place (D: their index above),
// the scalar in its shape: the dot product first, as the sum's own
// closure reads its right operand first, then their sum.
template <int L, int D>
[[gnu::always_inline]] inline float plus_dot(const cexp *e) {
  float r = dot_product_of<node_kind::dot_product, 1 + D / in_place_count,
                           1 + D % in_place_count>(e->b);
  float l = float_of<L>(e->a);
  return l + r;
}
template <template <float (*)(const cexp *)> class W, int... I>
constexpr auto plus_dot_table(std::integer_sequence<int, I...>) {
  constexpr int n = in_place_count * in_place_count;
  return std::array{W<&plus_dot<I / n, I % n>>::fn...};
}
template <template <float (*)(const cexp *)> class W>
constexpr auto plus_dots =
    plus_dot_table<W>(std::make_integer_sequence<int, shape_count * in_place_count * in_place_count>());

// The fused function of a scalar sum whose right operand is such a dot
// product as W makes it, or null.
template <template <float (*)(const cexp *)> class W>
auto fused_dot_sum(const cexp *e) -> std::decay_t<decltype(plus_dots<W>[0])> {
  if (!typed_node(e, node_kind::scalar_add)) return nullptr;
  int d = in_place_dot(e->b);
  if (d < 0) return nullptr;
  return plus_dots<W>[size_t(operand_shape(e->a, scalar_tag) * in_place_count * in_place_count + d)];
}

// An integer operator's value made a scalar, the operator computed in
// place for its operands' shapes: `float(double(...))` as the
// conversion's own closure does.
template <node_kind K, int L, int R>
[[gnu::always_inline]] inline float converted_integer_op(const cexp *e) {
  return float(double(integer_binary<K, L, R>(e->a)));
}
template <template <float (*)(const cexp *)> class W, node_kind K, int... I>
constexpr auto converted_op_table(std::integer_sequence<int, I...>) {
  return std::array{W<&converted_integer_op<K, I / integer_shape_count, I % integer_shape_count>>::fn...};
}
template <template <float (*)(const cexp *)> class W, node_kind K>
constexpr auto converted_ops = converted_op_table<W, K>(
    std::make_integer_sequence<int, integer_shape_count * integer_shape_count>());

// The fused function of a conversion of an integer operator's value as
// W makes it, or null.
template <template <float (*)(const cexp *)> class W>
auto fused_conversion(const cexp *e)
    -> std::decay_t<decltype(converted_ops<W, node_kind::integer_add>[0])> {
  const cexp *x = typed_node(e, node_kind::integer_to_scalar) ? e->a : nullptr;
  if (!x || !x->node || x->typed != integer_tag || !x->a || !x->b) return nullptr;
  size_t i = size_t(operand_shape(x->a, integer_tag) * integer_shape_count +
                    operand_shape(x->b, integer_tag));
  switch (x->node->kind) {
    case node_kind::integer_add: return converted_ops<W, node_kind::integer_add>[i];
    case node_kind::integer_subtract: return converted_ops<W, node_kind::integer_subtract>[i];
    case node_kind::integer_multiply: return converted_ops<W, node_kind::integer_multiply>[i];
    case node_kind::integer_divide: return converted_ops<W, node_kind::integer_divide>[i];
    case node_kind::integer_mod: return converted_ops<W, node_kind::integer_mod>[i];
    default: return nullptr;
  }
}
