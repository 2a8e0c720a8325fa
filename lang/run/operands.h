// The operands of typed closures: how a closure reads an operand (through
// its closure, or in place as a local, a caller's local or a constant),
// and the six relations. Shared by the expression and statement closures
// that read their operands in place.
#pragma once

#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"

#include <cstdint>
#include <initializer_list>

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
// scalar, as an integer local of the current frame converted.
enum shape : int { any_shape, local_shape, constant_shape, caller_shape, converted_shape };
constexpr int shape_count = 5;
// The shapes an integer operand can take: the first four.
constexpr int integer_shape_count = 4;

// The shape an operand of the given value tag is read in.
inline int operand_shape(const cexp *x, int32_t tag) {
  if (x->local) return local_shape;
  if (x->caller) return caller_shape;
  if (x->constant && x->k.value_tag == tag) return constant_shape;
  if (tag == scalar_tag && x->node && x->node->kind == node_kind::integer_to_scalar && x->a &&
      x->a->local)
    return converted_shape;
  return any_shape;
}

inline const stack_value &local_slot(const cexp *x) {
  return lang_thread.run_stack_slots[lang_thread.run_stack_base + x->offset + 1];
}
inline const stack_value &caller_slot(const cexp *x) {
  const stack_value *s = lang_thread.run_stack_slots;
  return s[s[lang_thread.run_stack_base + 1].integer + x->offset + 1];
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
  else return x->scalar(x);
}
template <int S>
[[gnu::always_inline]] inline vec3 vec_of(const cexp *x) {
  if constexpr (S == local_shape) return local_slot(x).vector_;
  else if constexpr (S == caller_shape) return caller_slot(x).vector_;
  else if constexpr (S == constant_shape) return x->k.vector_;
  else return x->vector(x);
}

// The closure of a two-operand template for the shapes of its operands.
template <class F>
F shaped(std::initializer_list<F> table, int left, int right) {
  return table.begin()[left * shape_count + right];
}
#define SHAPED_ROW(fn, K, l) &fn<K, l, 0>, &fn<K, l, 1>, &fn<K, l, 2>, &fn<K, l, 3>, &fn<K, l, 4>
#define SHAPED(fn, K, l, r)                                                                    \
  shaped<decltype(&fn<K, 0, 0>)>({SHAPED_ROW(fn, K, 0), SHAPED_ROW(fn, K, 1), SHAPED_ROW(fn, K, 2), \
                                  SHAPED_ROW(fn, K, 3), SHAPED_ROW(fn, K, 4)},                 \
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

// ---- typed operators ----

// Wrapping int32 arithmetic, done on the unsigned words.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// Truncated quotient and the remainder with the sign of the left operand;
// the cases the processor traps on stop instead.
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
  else if constexpr (K == node_kind::integer_divide) return int_divide(l, r);
  else return int_mod(l, r);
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

