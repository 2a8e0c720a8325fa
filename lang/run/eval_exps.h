// Expression evaluation: the closures of compiled expressions and the
// translation of expression nodes into them.
//
// The parser has fixed each operator's node kind by its operand types and
// inserted the conversions, so every kind has one meaning, and the
// translation picks one closure per kind and per way of reading it. A
// two-operand operator evaluates its right operand first, then its left;
// both are always evaluated (and, or do not short-circuit). Functions of
// several arguments evaluate them from left to right.
//
// Integer arithmetic wraps; div and mod by zero, and the most negative
// integer divided by -1, stop with an "Error - " message. Conversions of
// scalars to integers saturate (NaN gives 0). Scalar and complex
// arithmetic never stops.
#pragma once

#include "lang/core/stacks.h"
#include "lang/run/arrays.h"
#include "lang/run/compiled.h"

#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct ast_node;

// The flags of the shader being run or bound (renderer_active,
// shader_binding_only, shader_colour_known) and the bound shader's frozen
// values lie in the thread's record (lang/core/lang_thread_state.h): a
// worker thread that runs shaders sets and clears its own.

// The translation of one expression node. A kind that is no expression
// gets not_an_expression, which stops with a case not handled when it is
// evaluated, not before.
cexp *translate_exp_node(ast_node *node);
stack_value not_an_expression(const cexp *e);

// Set while a bound shader's call translates: the arguments' leaves that
// binding freezes (variables, array bounds, dereferences) read
// frozen_values, numbered in the order binding evaluates them, and each
// adds a step; calls inside them are bound calls too.
struct freeze_state {
  int count = 0;
  std::vector<freeze_step> steps;
};
extern freeze_state *translating_frozen;

// Whole values and payloads of compiled expressions.
inline stack_value run_exp(const cexp *e) { return e->value(e); }
inline int32_t run_integer(const cexp *e) { return e->integer(e); }
inline float run_scalar(const cexp *e) { return e->scalar(e); }
inline bool run_boolean(const cexp *e) { return e->boolean(e); }
inline vec3 run_vector(const cexp *e) { return e->vector(e); }
inline complex_lanes run_complex(const cexp *e) { return e->complex(e); }

// The array reference of a compiled reference: its indices evaluated in
// order (into room of the caller's), then its slot found.
struct index_room {
  int32_t small[8];
  std::vector<int32_t> large;
};
array_ref run_array_ref(const cref *ref, index_room &room);

// How an element of a reference is addressed directly: an array of the
// current frame (0), of the global frame (1) or reached through hops (2),
// one- or two-dimensional with every dimension indexed; -1 when the
// reference goes the general way (run_array_ref, array_element_address).
int direct_element_shape(const cref *r);

// The global offset that a variable reference selects, its indices
// evaluated and tested: an element, a sub-array or the variable.
int ref_address(const cref *ref);

// Scalar to integer conversions: toward zero, and floor(x + 0.5);
// values beyond the int32 range saturate and NaN gives 0.
// The processor's truncation gives INT32_MIN for NaN and for every value
// beyond the range (and for INT32_MIN itself): only those take the
// tests.
// A float is truncated as it is: widening it to a double first changes
// no value.
int32_t scalar_to_int_tested(double x);
template <class F>
  requires std::is_floating_point_v<F>
inline int32_t scalar_to_int(F x) {
#if defined(__SSE2__)
  int32_t i;
  if constexpr (std::is_same_v<F, float>)
    i = _mm_cvttss_si32(_mm_set_ss(x));
  else
    i = _mm_cvttsd_si32(_mm_set_sd(double(x)));
  return i != INT32_MIN ? i : scalar_to_int_tested(double(x));
#else
  return scalar_to_int_tested(double(x));
#endif
}
int32_t round_scalar(double x);

