// Expression evaluation: the closures of compiled expressions, which the
// translation (translate.h) chooses for expression nodes.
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

// The closures of compiled expressions, as the translation (translate.h)
// sets them. An expression's closures from its whole-value closure, or
// from the typed closure of its own type (which also sets cexp::typed).
void set_value_closure(cexp *e, value_closure value);
void set_integer_closure(cexp *e, integer_closure f);
void set_scalar_closure(cexp *e, scalar_closure f);
void set_boolean_closure(cexp *e, boolean_closure f);
void set_vector_closure(cexp *e, vector_closure f);
void set_complex_closure(cexp *e, complex_closure f);

// The readings of a leaf that reads one value in place: a constant (k),
// a variable of the current frame, of the caller's, of the global frame
// or reached through hops, and a bound shader's frozen argument (which).
// An element of a one- or two-dimensional array addressed directly: by
// the array's shape (direct_element_shape), the first index's shape and
// the second's plus one (0 for none), the indices in a and b.
void set_constant_reads(cexp *e);
void set_local_reads(cexp *e);
void set_caller_reads(cexp *e);
void set_global_reads(cexp *e);
void set_var_reads(cexp *e);
void set_frozen_reads(cexp *e);
void set_direct_element_reads(cexp *e, int shape, int i, int j);

// The closures of the operators, functions and conversions, chosen by
// the node's kind and its operands' shapes once the operands are
// translated: of two operands, of one, and of smaller, larger, arctan
// and clamp (c translated for clamp only).
void set_binary_closures(cexp *e);
void set_unary_closures(cexp *e);
void set_scalar_function_closures(cexp *e);

// Whole-value closures: an indexed element (ref), a built-in variable
// read through its reader, an address, a reference parameter's target,
// an array's low or high bound, fopen and feof; a complex pair and a
// vector triplet. A kind that is no expression gets not_an_expression,
// which stops with a case not handled when it is evaluated, not before.
stack_value element_value(const cexp *e);
stack_value read_by_reader(const cexp *e);
stack_value address_value(const cexp *e);
stack_value deref_value(const cexp *e);
template <bool low>
stack_value array_bound_value(const cexp *e);
stack_value fopen_value(const cexp *e);
stack_value feof_value(const cexp *e);
complex_lanes complex_pair_of(const cexp *e);
vec3 triplet_vector(const cexp *e);
stack_value not_an_expression(const cexp *e);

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

