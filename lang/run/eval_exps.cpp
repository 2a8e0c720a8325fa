// Expression evaluation: the closures of compiled expressions.
#include "lang/run/eval_exps.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "base/noise.h"
#include "lang/core/data_types.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/arrays.h"
#include "lang/run/kepl_math.h"
#include "lang/run/operands.h"
#include "lang/run/platform_ops.h"
#include "lang/run/string_values.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace {
using enum node_kind;

// ---- arithmetic ----

float smaller_of(float a, float b) { return b <= a ? b : a; }
// A NaN on either side makes the comparison false, so larger_of then returns b, while smaller_of
// in the same case returns a.
float larger_of(float a, float b) { return b < a ? a : b; }
// The lower bound is applied first and the upper bound last, so the upper one wins when they
// cross: x 5 with lo 7 and hi 3 becomes 7, then 3. A NaN x fails both tests and comes back
// unchanged.
float clamp_of(float x, float lo, float hi) {
  if (lo > x) x = lo;
  if (hi < x) x = hi;
  return x;
}

// ---- the default readings ----

int32_t integer_of_value(const cexp *e) { return e->value(e).integer; }
// These readings run the whole-value closure and pick out one field without a test or a
// conversion, so the caller must ask for the type that the expression really has.
float scalar_of_value(const cexp *e) { return e->value(e).scalar; }
bool boolean_of_value(const cexp *e) { return e->value(e).byte_ != 0; }
vec3 vector_of_value(const cexp *e) { return e->value(e).vector_; }
complex_lanes complex_of_value(const cexp *e) { return cplx_of_slot(e->value(e)); }

// The opposite direction: the whole value is built from the typed closure. One side must be a real
// closure, because value_of_integer paired with integer_of_value would call each other without
// end; set_integer_closure and its siblings avoid this by replacing the typed reading after the
// defaults are set.
stack_value value_of_integer(const cexp *e) { return make_integer_value(e->integer(e)); }
stack_value value_of_scalar(const cexp *e) { return make_scalar_value(e->scalar(e)); }
stack_value value_of_boolean(const cexp *e) { return make_boolean_value(e->boolean(e)); }
stack_value value_of_complex(const cexp *e) { return complex_value_of(e->complex(e)); }
// Apart from the callers' frames, which nested calls pass through.
[[gnu::noinline]] stack_value value_of_vector(const cexp *e) {
  return make_vector_value(e->vector(e));
}

// ---- leaves ----

// The leaves that read one value in place: a constant, a variable of the
// current frame, of the caller's, of the global frame or reached through
// hops, and a bound shader's frozen argument. Each reading of a leaf is
// that value's payload.
inline const stack_value &constant_slot(const cexp *e) { return e->k; }
// A variable of the global frame (base 1), however many hops reach it.
inline const stack_value &global_slot(const cexp *e) {
  // No hops are followed here: the slot depends on the offset alone, so offset 3 is slot 5.
  return lang_thread.run_stack_slots[e->offset + 2];
}
inline const stack_value &var_slot_of(const cexp *e) {
  // The slot is worked out again at each reading from the offset and both hop counts; nothing is
  // cached in the expression.
  return lang_thread.run_stack_slots[var_slot(e->offset, e->static_hops, e->dynamic_hops)];
}
inline const stack_value &frozen_slot(const cexp *e) { return lang_thread.frozen_values[e->which]; }

// The slot function is a template argument rather than a pointer kept in the expression, so each
// instance calls its own directly. It returns a reference, which lets the typed readings load a
// single field while value copies the whole slot.
template <const stack_value &(*slot)(const cexp *)>
struct leaf_reads {
  static stack_value value(const cexp *e) {
    stack_value v;
    copy_value(v, slot(e));
    return v;
  }
  static int32_t integer(const cexp *e) { return slot(e).integer; }
  static float scalar(const cexp *e) { return slot(e).scalar; }
  static bool boolean(const cexp *e) { return slot(e).byte_ != 0; }
  static vec3 vector(const cexp *e) { return slot(e).vector_; }
  static complex_lanes complex(const cexp *e) { return cplx_of_slot(slot(e)); }
};
using constant_reads = leaf_reads<constant_slot>;
using local_reads = leaf_reads<local_slot>;
using caller_reads = leaf_reads<caller_slot>;
using global_reads = leaf_reads<global_slot>;
using var_reads = leaf_reads<var_slot_of>;
using frozen_reads = leaf_reads<frozen_slot>;
}  // namespace

// A built-in variable read through the built-ins layer's reader.
stack_value read_by_reader(const cexp *e) { return e->reader(e->offset); }

namespace {
// Replaces all six readings, so none goes through the defaults that call e->value. It leaves
// e->typed alone, unlike set_integer_closure and the other typed setters.
template <class reads>
void set_leaf_reads(cexp *e) {
  e->value = reads::value;
  e->integer = reads::integer;
  e->scalar = reads::scalar;
  e->boolean = reads::boolean;
  e->vector = reads::vector;
  e->complex = reads::complex;
}
}  // namespace

// The element that an indexed reference selects.
stack_value element_value(const cexp *e) { return get_slot_value(ref_address(e->ref)); }

namespace {
// An element of a one- or two-dimensional array of the current frame,
// the global frame or one reached through hops, every dimension indexed
// (e->a, then e->b when there are two): the indices are read in their
// shapes, then the bounds tested and the slot addressed in one step.
template <int A>
[[gnu::always_inline]] inline int array_var_slot(const cexp *e) {
  // The leading :: names the function of the global namespace that takes an offset and hops, not
  // this wrapper of the same name.
  return ::array_var_slot<A>(e->offset, e->static_hops, e->dynamic_hops);
}

template <int A, int I, int J>
[[gnu::always_inline]] inline const stack_value &element_slot(const cexp *e) {
  // The first index is run before the second, and both before the array's own slot is looked up.
  // With J = -1 there is no second index and e->b is not touched.
  int32_t i = int_of<I>(e->a);
  if constexpr (J < 0) {
    return lang_thread.run_stack_slots[element_slot_1(array_var_slot<A>(e), i)];
  } else {
    int32_t j = int_of<J>(e->b);
    return lang_thread.run_stack_slots[element_slot_2(array_var_slot<A>(e), i, j)];
  }
}

template <int A, int I, int J>
void set_element_reads(cexp *e) {
  // With element_slot as the slot function, an element is read like a variable, and its index
  // expressions run again at each reading.
  set_leaf_reads<leaf_reads<element_slot<A, I, J>>>(e);
}

// The readers by the array's shape, the first index's and the second's
// (-1, none, first).
using element_setter = void (*)(cexp *);
// The second index's shape is stored one place up, because entry 0 stands for no second index:
// shape 2 is found at entry 3.
template <int A, int I>
constexpr element_setter element_setters_of[integer_shape_count + 1] = {
    set_element_reads<A, I, -1>, set_element_reads<A, I, 0>, set_element_reads<A, I, 1>,
    set_element_reads<A, I, 2>, set_element_reads<A, I, 3>};
// The entries are written out by hand. If integer_shape_count grew, the missing ones would be null
// pointers without a compile error, so a new shape must be added both here and in
// element_setters_of.
template <int A>
constexpr const element_setter *element_setters_by_index[integer_shape_count] = {
    element_setters_of<A, 0>, element_setters_of<A, 1>, element_setters_of<A, 2>,
    element_setters_of<A, 3>};
// The order of the rows has to match the numeric values of local_array, global_array, hops_array
// and enclosing_array, because set_direct_element_reads indexes this table by shape.
constexpr const element_setter *const *element_setters[array_shape_count] = {
    element_setters_by_index<local_array>, element_setters_by_index<global_array>,
    element_setters_by_index<hops_array>, element_setters_by_index<enclosing_array>};
}  // namespace

void set_constant_reads(cexp *e) { set_leaf_reads<constant_reads>(e); }
void set_local_reads(cexp *e) { set_leaf_reads<local_reads>(e); }
void set_caller_reads(cexp *e) { set_leaf_reads<caller_reads>(e); }
void set_global_reads(cexp *e) { set_leaf_reads<global_reads>(e); }
void set_var_reads(cexp *e) { set_leaf_reads<var_reads>(e); }
void set_frozen_reads(cexp *e) { set_leaf_reads<frozen_reads>(e); }
// The three numbers index the tables without a test. j is the second index's shape plus one: 0
// when there is no second index, 1 when its shape is 0.
void set_direct_element_reads(cexp *e, int shape, int i, int j) { element_setters[shape][i][j](e); }

// Yields the stack index of the variable or element itself, not its contents. Any index
// expressions in the reference are run to find it.
stack_value address_value(const cexp *e) { return make_index_value(ref_address(e->ref)); }

// The slot that a reference parameter's stack index points at; an
// indexed array parameter selects an element of the array it shares.
stack_value deref_value(const cexp *e) {
  const cref *p = e->ref;
  // Both ways end in get_slot_value and differ in where the address comes from: ref_address, which
  // runs the indexes and passes on whether elements are shared, or get_var_index, which works from
  // the parameter's offset and hops.
  if (!p->indexes.empty()) return get_slot_value(ref_address(p));
  return get_slot_value(get_var_index(p->offset, p->static_hops, p->dynamic_hops));
}

// The bound of the dimension selected by the "[]" pairs written after
// the array's name: no index of the reference is evaluated.
template <bool low>
[[gnu::noinline]] stack_value array_bound_value(const cexp *e) {
  const cref *var = e->ref;
  // The reference carries the number of indexes but a null pointer for their values, so the bound
  // functions must not read an index value from it.
  array_ref r{var_index(var->offset, var->static_hops, var->dynamic_hops), var->declared_dims,
              int(var->indexes.size()), nullptr, false};
  // The dimension is the array's full count less var->dims: 3 dimensions with dims 2 give m = 1.
  int m = var->attrs->form->dimensions - var->dims;
  return make_integer_value(low ? array_low_bound(r, m) : array_high_bound(r, m));
}
// Instantiated here because the template's body is in this source file and not in a header; other
// modules can then link to both forms.
template stack_value array_bound_value<true>(const cexp *e);
template stack_value array_bound_value<false>(const cexp *e);

stack_value fopen_value(const cexp *e) {
  // The file name comes from a literal in the syntax tree, whereas mode and kind are operands, run
  // in that order before the file is opened.
  std::string name = string_value_to_text(literal_string(fopen_name(e->node)));
  char mode = char(run_exp(e->a).byte_);
  char kind = char(run_exp(e->b).byte_);
  return make_integer_value(platform_open_file(name, mode, kind));
}

stack_value feof_value(const cexp *e) {
  int32_t n = run_integer(e->a);
  // The range is tested first because n indexes file_table. Valid numbers start at 1, and a number
  // that is out of range or not open counts as being at its end, so n = 0 gives true and a loop
  // that reads until the end stops.
  if (n < 1 || n > max_files || !file_table[n].open) return make_boolean_value(true);
  return make_boolean_value(platform_end_of_file(file_table[n].stream));
}

complex_lanes complex_pair_of(const cexp *e) {
  // Separate statements fix the order, real part first. As arguments of one call the two operands
  // could be run in either order, which matters when running them has side effects.
  float re = run_scalar(e->a);
  float im = run_scalar(e->b);
  return cplx_lanes(re, im);
}

vec3 triplet_vector(const cexp *e) {
  // Run in the order x, y, z, for the same reason as in complex_pair_of.
  float x = run_scalar(e->a);
  float y = run_scalar(e->b);
  float z = run_scalar(e->c);
  return vec3{x, y, z};
}

// ---- typed operators ----

namespace {
template <node_kind K>
bool boolean_binary(const cexp *e) {
  // Both operands are run, the right one first, before either result is used. There is no short
  // circuit: a false left side of an and does not keep the right side from running, with its side
  // effects and errors.
  bool r = run_boolean(e->b);
  bool l = run_boolean(e->a);
  return K == and_op ? l && r : l || r;
}

int32_t trunc_integer(const cexp *e) { return scalar_to_int(run_scalar(e->a)); }
int32_t round_integer(const cexp *e) { return round_scalar(run_scalar(e->a)); }
// The integer is exact as a double, so rounding happens once, in the step to float: 16777217
// becomes 16777216.
float integer_to_scalar_of(const cexp *e) { return float(double(run_integer(e->a))); }
// Unlike its neighbours, this hands float_of the conversion expression itself and not e->a.
float integer_local_to_scalar(const cexp *e) { return float_of<converted_shape>(e); }
// The same for an integer of the caller's frame, read in place.
float integer_caller_to_scalar(const cexp *e) {
  return float(double(caller_slot(e->a).integer));
}
float scalar_negate_of(const cexp *e) { return -run_scalar(e->a); }
vec3 vector_negate_of(const cexp *e) { return vec3_negate(run_vector(e->a)); }

// The functions of one complex operand read in its shape, and a scalar
// made complex.
template <node_kind K, int S>
complex_lanes complex_unary(const cexp *e) {
  // The operand is run once and kept in z, so squaring does not evaluate it twice.
  complex_lanes z = cplx_of<S>(e->a);
  // The last branch takes whatever kind is left, which here is complex_negate. A new kind needs a
  // branch of its own, or it would be negated.
  if constexpr (K == complex_sqr_fn) return lanes_mul(z, z);
  else if constexpr (K == complex_sqrt_fn) return lanes_sqrt(z);
  else return lanes_negate(z);
}
template <node_kind K, int S>
float complex_part(const cexp *e) {
  complex_lanes z = cplx_of<S>(e->a);
  // Lane 0 holds the real part and lane 1 the imaginary part, which the last branch returns for
  // imag_fn.
  if constexpr (K == complex_abs_fn) return float(lanes_abs(z));
  else if constexpr (K == real_fn) return float(z[0]);
  else return float(z[1]);
}
template <template <node_kind, int> class F, node_kind K>
auto complex_shaped(const cexp *x) {
  // The shape is looked up once, when the closure is chosen, so evaluation does not test it. The
  // entries must stand in the numeric order of the shapes, and the assertion stops the build when
  // their count differs from complex_shape_count.
  constexpr std::array table{F<K, 0>::fn, F<K, 1>::fn, F<K, 2>::fn, F<K, 3>::fn};
  static_assert(table.size() == complex_shape_count);
  return table[size_t(operand_shape(x, complex_tag))];
}
// Wraps the function in a type, since a template can take a class template as its parameter but
// not a function template.
template <node_kind K, int S>
struct complex_unary_fn {
  static constexpr complex_closure fn = &complex_unary<K, S>;
};
template <node_kind K, int S>
struct complex_part_fn {
  static constexpr scalar_closure fn = &complex_part<K, S>;
};
complex_lanes scalar_to_complex_of(const cexp *e) { return cplx_lanes(run_scalar(e->a), 0); }

// smaller, larger, arctan, their arguments read in their shapes, and
// clamp: arguments from left to right.
template <node_kind K>
[[gnu::always_inline]] inline float scalar_function_of(float a, float b, const cexp *e) {
  // By now a and b have been run. Clamp alone runs a third operand here, which keeps its arguments
  // in order from left to right.
  if constexpr (K == smaller_fn) return smaller_of(a, b);
  else if constexpr (K == larger_fn) return larger_of(a, b);
  else if constexpr (K == arctan_fn) return float(arc_tan2(a, b) * degrees_per_radian);
  else return clamp_of(a, b, run_scalar(e->c));
}
template <node_kind K, int L, int R>
float scalar_function(const cexp *e) {
  // Two statements, so that the first argument is run before the second. The binary operators that
  // run whole values go the other way round.
  float a = float_of<L>(e->a);
  float b = float_of<R>(e->b);
  return scalar_function_of<K>(a, b, e);
}
// The same for smaller, larger and arctan whose second argument is the
// dot product of two vectors read in place (D: their indexes in the
// fused tables, operands.h), computed here.
template <node_kind K, int L, int D>
float scalar_function_dot(const cexp *e) {
  float a = float_of<L>(e->a);
  // D packs two indexes counted from 0, and adding 1 to each gives the shapes of the two vectors.
  // If in_place_count were 3, D = 5 would split into 1 and 2, hence shapes 2 and 3.
  float b = dot_product_of<dot_product, 1 + D / in_place_count, 1 + D % in_place_count>(e->b);
  return scalar_function_of<K>(a, b, e);
}
template <node_kind K, int... I>
constexpr auto scalar_function_dot_table(std::integer_sequence<int, I...>) {
  return std::array{&scalar_function_dot<K, I / (in_place_count * in_place_count),
                                         I % (in_place_count * in_place_count)>...};
}
template <node_kind K>
constexpr auto scalar_functions_dot = scalar_function_dot_table<K>(
    std::make_integer_sequence<int, shape_count * in_place_count * in_place_count>());

// trunc of such a dot product.
template <int D>
int32_t trunc_dot(const cexp *e) {
  // D unpacks as in scalar_function_dot, but there is no other operand, so the result of
  // in_place_dot indexes trunc_dots directly.
  return scalar_to_int(dot_product_of<dot_product, 1 + D / in_place_count, 1 + D % in_place_count>(e->a));
}
template <int... I>
constexpr auto trunc_dot_table(std::integer_sequence<int, I...>) {
  return std::array{&trunc_dot<I>...};
}
constexpr auto trunc_dots =
    trunc_dot_table(std::make_integer_sequence<int, in_place_count * in_place_count>());

// A fused function as an expression's closure.
template <vec3 (*F)(const cexp *)>
struct fused_closure {
  // This template is handed to fused_sum as an argument; fused_scalar_closure below plays the same
  // part for fused_dot_sum and fused_conversion.
  static constexpr vector_closure fn = F;
};
template <float (*F)(const cexp *)>
struct fused_scalar_closure {
  static constexpr scalar_closure fn = F;
};

// ---- the other operators, on whole values ----

stack_value bool_value(bool b) { return make_boolean_value(b); }

// The binary operators without a typed closure: right operand first.
template <node_kind K>
stack_value binary_value(const cexp *e) {
  // The names l and r keep each comparison in source order although r is run first. Booleans are
  // compared byte for byte, so equal truth values must be stored as equal bytes.
  stack_value r = run_exp(e->b);
  stack_value l = run_exp(e->a);
  if constexpr (K == boolean_equal || K == char_equal) return bool_value(l.byte_ == r.byte_);
  else if constexpr (K == boolean_not_equal || K == char_not_equal)
    return bool_value(l.byte_ != r.byte_);
  else if constexpr (K == vector_equal) return bool_value(vec3_equal(l.vector_, r.vector_));
  else if constexpr (K == vector_not_equal) return bool_value(!vec3_equal(l.vector_, r.vector_));
  else CASE_NOT_HANDLED();  // scalar_mod, vector_mod, and those with typed closures
}

// The functions, conversions and negations of one operand.
template <node_kind K>
stack_value unary_value(const cexp *e) {
  // Some results at the edges: the sign functions give 1 for zero, chr keeps the low 8 bits, so
  // 321 becomes character 65, and ord reads the byte as signed, so byte 0xE9 gives -23.
  stack_value v = run_exp(e->a);
  // Widened to double so that the math functions work in double precision. x has meaning just for
  // the kinds with a scalar operand; the others take their own field of v.
  double x = v.scalar;
  // Angles are degrees in the language and radians in the math library. The sine of 30 calls
  // std::sin with about 0.5236, and the inverse functions multiply their result by
  // degrees_per_radian.
  if constexpr (K == sin_fn) return make_scalar_value(std::sin(x * radians_per_degree));
  else if constexpr (K == cos_fn) return make_scalar_value(std::cos(x * radians_per_degree));
  else if constexpr (K == tan_fn)
    return make_scalar_value(std::sin(x * radians_per_degree) / std::cos(x * radians_per_degree));
  else if constexpr (K == asin_fn) return make_scalar_value(arc_sin(x) * degrees_per_radian);
  else if constexpr (K == acos_fn) return make_scalar_value(arc_cos(x) * degrees_per_radian);
  else if constexpr (K == atan_fn) return make_scalar_value(std::atan(x) * degrees_per_radian);
  else if constexpr (K == ln_fn) return make_scalar_value(std::log(x));
  else if constexpr (K == log_fn) return make_scalar_value(std::log(x) / std::log(10.0));
  else if constexpr (K == exp_fn) return make_scalar_value(std::exp(x));
  else if constexpr (K == integer_sqr_fn) return make_integer_value(wrap_mul(v.integer, v.integer));
  else if constexpr (K == scalar_sqr_fn) return make_scalar_value(x * x);
  else if constexpr (K == scalar_sqrt_fn) return make_scalar_value(std::sqrt(x));
  else if constexpr (K == integer_abs_fn)
    return make_integer_value(v.integer < 0 ? wrap_neg(v.integer) : v.integer);
  else if constexpr (K == scalar_abs_fn) return make_scalar_value(std::fabs(x));
  else if constexpr (K == integer_sign_fn) return make_integer_value(v.integer >= 0 ? 1 : -1);
  else if constexpr (K == scalar_sign_fn) return make_integer_value(v.scalar >= 0 ? 1 : -1);
  else if constexpr (K == not_op) return bool_value(!v.byte_);
  else if constexpr (K == integer_negate) return make_integer_value(wrap_neg(v.integer));
  else if constexpr (K == noise1_fn) return make_scalar_value(noise1(x));
  else if constexpr (K == noise2_fn) return make_scalar_value(noise2(v.complex_.real, v.complex_.imag));
  else if constexpr (K == noise3_fn)
    return make_scalar_value(noise3(v.vector_.x, v.vector_.y, v.vector_.z));
  else if constexpr (K == vnoise1_fn) return make_vector_value(vnoise1(x));
  else if constexpr (K == vnoise2_fn)
    return make_vector_value(vnoise2(v.complex_.real, v.complex_.imag));
  else if constexpr (K == vnoise3_fn)
    return make_vector_value(vnoise3(v.vector_.x, v.vector_.y, v.vector_.z));
  else if constexpr (K == chr_fn) return make_char_value(char(v.integer & 0xff));
  else if constexpr (K == ord_fn) return make_integer_value(int32_t(static_cast<signed char>(v.byte_)));
  else CASE_NOT_HANDLED();  // those with typed closures
}

// ---- the ranges of kinds ----

// The translation takes kinds by ranges of node_kind: the two-operand
// kinds and_op .. vector_scalar_divide, the one-operand kinds sin_fn ..
// scalar_to_complex (both indexing a table of whole-value closures), and
// inside the first the operators whose operands are integers, scalars or
// vectors. Each range is spelled out below, so that a kind inserted
// inside one, or an operator moved out of its place, fails to compile
// instead of taking its neighbour's closure or operand type.
constexpr bool consecutive(std::initializer_list<node_kind> kinds) {
  // The list must not be empty, since its first kind is read before the loop. Kinds numbered 10,
  // 11, 12 pass; 10, 12 fail because 12 is compared with the expected 11.
  int next = int(*kinds.begin());
  for (node_kind k : kinds)
    if (int(k) != next++) return false;
  return true;
}

// Integer operands: integer_equal .. integer_mod.
static_assert(consecutive({integer_equal, integer_not_equal, integer_less_than,
                           integer_greater_than, integer_less_equal, integer_greater_equal,
                           integer_add, integer_subtract, integer_multiply, integer_divide,
                           integer_mod}));
// Scalar operands: scalar_equal .. exponent.
static_assert(consecutive({scalar_equal, scalar_not_equal, scalar_less_than, scalar_greater_than,
                           scalar_less_equal, scalar_greater_equal, scalar_add, scalar_subtract,
                           scalar_multiply, scalar_divide, scalar_mod, exponent}));
// Vector operands: vector_add .. vector_vector_divide, dot_product ..
// vector_perpendicular.
static_assert(consecutive({vector_add, vector_subtract, vector_vector_multiply,
                           vector_vector_divide}));
// vector_mod lies between this range and the one above, which is why the vector operators form two
// ranges and set_binary_closures tests them separately.
static_assert(consecutive({dot_product, cross_product, vector_parallel, vector_perpendicular}));
// The two-operand kinds, and_op .. vector_scalar_divide: the ranges above
// and the kinds that join them.
static_assert(consecutive({and_op, or_op, boolean_equal, boolean_not_equal, char_equal,
                           char_not_equal, integer_equal}) &&
              consecutive({integer_mod, scalar_equal}) &&
              consecutive({exponent, complex_equal, complex_not_equal, complex_add,
                           complex_subtract, complex_multiply, complex_divide, vector_equal,
                           vector_not_equal, vector_add}) &&
              consecutive({vector_vector_divide, vector_mod, dot_product}) &&
              consecutive({vector_perpendicular, vector_scalar_multiply, vector_scalar_divide}));
// The one-operand kinds, sin_fn .. scalar_to_complex (with the functions
// of two and three arguments among them, which translate apart).
static_assert(consecutive({sin_fn, cos_fn, tan_fn, asin_fn, acos_fn, atan_fn, ln_fn, log_fn,
                           exp_fn, integer_sqr_fn, scalar_sqr_fn, complex_sqr_fn, scalar_sqrt_fn,
                           complex_sqrt_fn, integer_abs_fn, scalar_abs_fn, complex_abs_fn,
                           integer_sign_fn, scalar_sign_fn, not_op, integer_negate,
                           scalar_negate, complex_negate, vector_negate, real_fn, imag_fn,
                           smaller_fn, larger_fn, clamp_fn, arctan_fn, noise1_fn, noise2_fn,
                           noise3_fn, vnoise1_fn, vnoise2_fn, vnoise3_fn, trunc_fn, round_fn,
                           chr_fn, ord_fn, integer_to_scalar, scalar_to_complex}));

// The whole-value closures of the kinds from..to, indexed from `from`.
template <template <node_kind> class Maker, int from, int... i>
constexpr std::array<value_closure, sizeof...(i)> closure_table(std::integer_sequence<int, i...>) {
  // The pack counts from 0 and `from` is added to it, so entry 0 belongs to the first kind. An
  // instance is made for every kind in the range, even one with a typed closure, which is why
  // binary_value and unary_value end in a branch for unhandled kinds.
  return {Maker<node_kind(from + i)>::fn...};
}
template <node_kind K>
struct binary_maker {
  static constexpr value_closure fn = &binary_value<K>;
};
template <node_kind K>
struct unary_maker {
  static constexpr value_closure fn = &unary_value<K>;
};
// The range includes both ends, hence the + 1. Kinds with typed closures keep their entries, so
// that a kind's index is simply its distance from and_op: or_op is entry 1.
constexpr auto binary_values = closure_table<binary_maker, int(and_op)>(
    std::make_integer_sequence<int, int(vector_scalar_divide) - int(and_op) + 1>());
constexpr auto unary_values = closure_table<unary_maker, int(sin_fn)>(
    std::make_integer_sequence<int, int(scalar_to_complex) - int(sin_fn) + 1>());
}  // namespace

// ---- the closures that translation sets ----

// Sets the closures of an expression from its whole-value closure.
void set_value_closure(cexp *e, value_closure value) {
  // Replaces all six closures, with each typed reading going through the new value closure.
  // e->typed is not written, so an expression set by this function alone gets no type tag from it.
  e->value = value;
  e->integer = integer_of_value;
  e->scalar = scalar_of_value;
  e->boolean = boolean_of_value;
  e->vector = vector_of_value;
  e->complex = complex_of_value;
}
void set_integer_closure(cexp *e, integer_closure f) {
  // This must come first, because it overwrites all six closures and would otherwise discard f.
  // Afterwards e->value calls e->integer, which is f, while the other typed readings go through
  // e->value.
  set_value_closure(e, value_of_integer);
  e->integer = f;
  e->typed = integer_tag;
}
void set_scalar_closure(cexp *e, scalar_closure f) {
  set_value_closure(e, value_of_scalar);
  e->scalar = f;
  e->typed = scalar_tag;
}
void set_boolean_closure(cexp *e, boolean_closure f) {
  set_value_closure(e, value_of_boolean);
  e->boolean = f;
  e->typed = boolean_tag;
}
void set_vector_closure(cexp *e, vector_closure f) {
  set_value_closure(e, value_of_vector);
  e->vector = f;
  e->typed = vector_tag;
}
void set_complex_closure(cexp *e, complex_closure f) {
  set_value_closure(e, value_of_complex);
  e->complex = f;
  e->typed = complex_tag;
}

// The closures of a two-operand operator, of a function or conversion
// of one operand, and of smaller, larger, arctan and clamp, for the
// node's kind and its operands' shapes (the operands translated).
#define TYPED_CASE(setter, fn, K)                                             \
  case K:                                                                     \
    setter(e, SHAPED(fn, K, operand_shape(e->a, tag), operand_shape(e->b, right_tag))); \
    return;

void set_binary_closures(cexp *e) {
  // Kinds outside the ranges below keep -1. Those are the ones handled by and_op, or_op and the
  // default case, none of which uses the tags.
  int32_t tag = -1, right_tag = -1;
  node_kind k = e->node->kind;
  if (k >= integer_equal && k <= integer_mod) tag = right_tag = integer_tag;
  if (k >= scalar_equal && k <= exponent) tag = right_tag = scalar_tag;
  // The two parts leave out vector_mod, which stands between them and is handled by the default
  // case.
  if ((k >= vector_add && k <= vector_vector_divide) || (k >= dot_product && k <= vector_perpendicular))
    tag = right_tag = vector_tag;
  if (k >= complex_equal && k <= complex_divide) tag = right_tag = complex_tag;
  // The two kinds whose operands differ in type: a vector on the left and a scalar on the right.
  if (k == vector_scalar_multiply || k == vector_scalar_divide) {
    tag = vector_tag;
    right_tag = scalar_tag;
  }
  switch (k) {
    case and_op: set_boolean_closure(e, boolean_binary<and_op>); return;
    case or_op: set_boolean_closure(e, boolean_binary<or_op>); return;
    TYPED_CASE(set_boolean_closure, integer_relation, integer_equal)
    TYPED_CASE(set_boolean_closure, integer_relation, integer_not_equal)
    TYPED_CASE(set_boolean_closure, integer_relation, integer_less_than)
    TYPED_CASE(set_boolean_closure, integer_relation, integer_greater_than)
    TYPED_CASE(set_boolean_closure, integer_relation, integer_less_equal)
    TYPED_CASE(set_boolean_closure, integer_relation, integer_greater_equal)
    TYPED_CASE(set_integer_closure, integer_binary, integer_add)
    TYPED_CASE(set_integer_closure, integer_binary, integer_subtract)
    TYPED_CASE(set_integer_closure, integer_binary, integer_multiply)
    TYPED_CASE(set_integer_closure, integer_binary, integer_divide)
    TYPED_CASE(set_integer_closure, integer_binary, integer_mod)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_equal)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_not_equal)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_less_than)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_greater_than)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_less_equal)
    TYPED_CASE(set_boolean_closure, scalar_relation, scalar_greater_equal)
    case scalar_add:
      // The general closure is installed first, so the expression is complete even when no fused
      // form fits its operands.
      set_scalar_closure(e, SHAPED(scalar_binary, scalar_add, operand_shape(e->a, tag),
                                   operand_shape(e->b, right_tag)));
      // Replacing e->scalar alone is enough: e->value is value_of_scalar, which calls e->scalar
      // and so picks up the fused closure too.
      if (scalar_closure f = fused_dot_sum<fused_scalar_closure>(e)) e->scalar = f;
      return;
    TYPED_CASE(set_scalar_closure, scalar_binary, scalar_subtract)
    TYPED_CASE(set_scalar_closure, scalar_binary, scalar_multiply)
    TYPED_CASE(set_scalar_closure, scalar_binary, scalar_divide)
    TYPED_CASE(set_scalar_closure, scalar_binary, exponent)
    TYPED_CASE(set_boolean_closure, complex_relation, complex_equal)
    TYPED_CASE(set_boolean_closure, complex_relation, complex_not_equal)
    TYPED_CASE(set_complex_closure, complex_binary, complex_add)
    TYPED_CASE(set_complex_closure, complex_binary, complex_subtract)
    TYPED_CASE(set_complex_closure, complex_binary, complex_multiply)
    TYPED_CASE(set_complex_closure, complex_binary, complex_divide)
    case vector_add:
      set_vector_closure(e, SHAPED(vector_binary, vector_add, operand_shape(e->a, tag),
                                   operand_shape(e->b, right_tag)));
      // As for scalar_add, a null result keeps the general closure, and value_of_vector reaches
      // the fused one through e->vector.
      if (vector_closure f = fused_sum<fused_closure>(e)) e->vector = f;
      return;
    TYPED_CASE(set_vector_closure, vector_binary, vector_subtract)
    TYPED_CASE(set_vector_closure, vector_binary, vector_vector_multiply)
    TYPED_CASE(set_vector_closure, vector_binary, vector_vector_divide)
    TYPED_CASE(set_scalar_closure, dot_product_of, dot_product)
    TYPED_CASE(set_vector_closure, vector_binary, cross_product)
    TYPED_CASE(set_vector_closure, vector_binary, vector_parallel)
    TYPED_CASE(set_vector_closure, vector_binary, vector_perpendicular)
    TYPED_CASE(set_vector_closure, vector_scalar_binary, vector_scalar_multiply)
    TYPED_CASE(set_vector_closure, vector_scalar_binary, vector_scalar_divide)
    default:
      // Reached by the comparisons of booleans, characters and vectors and by the two mod kinds.
      // The subtraction needs a kind from and_op to vector_scalar_divide, as nothing else guards
      // the table index.
      set_value_closure(e, binary_values[size_t(int(k) - int(and_op))]);
      return;
  }
}
#undef TYPED_CASE

void set_unary_closures(cexp *e) {
  switch (e->node->kind) {
    case trunc_fn: {
      // A negative result means that the operand is not a dot product of two vectors readable in
      // place, so the general closure is used.
      int d = in_place_dot(e->a);
      set_integer_closure(e, d < 0 ? trunc_integer : trunc_dots[size_t(d)]);
      break;
    }
    case round_fn: set_integer_closure(e, round_integer); break;
    case integer_to_scalar:
      // An operand in the current or the caller's frame is read in place, without a call through
      // its integer closure; other operands take the general route.
      set_scalar_closure(e, e->a->local    ? integer_local_to_scalar
                            : e->a->caller ? integer_caller_to_scalar
                                           : integer_to_scalar_of);
      // Tried last, so that a fused form, when there is one, takes precedence over the three
      // choices above.
      if (scalar_closure f = fused_conversion<fused_scalar_closure>(e)) e->scalar = f;
      break;
    case scalar_negate: set_scalar_closure(e, scalar_negate_of); break;
    case vector_negate: set_vector_closure(e, vector_negate_of); break;
    case complex_sqr_fn:
      set_complex_closure(e, complex_shaped<complex_unary_fn, complex_sqr_fn>(e->a));
      break;
    case complex_sqrt_fn:
      set_complex_closure(e, complex_shaped<complex_unary_fn, complex_sqrt_fn>(e->a));
      break;
    case complex_negate:
      set_complex_closure(e, complex_shaped<complex_unary_fn, complex_negate>(e->a));
      break;
    case complex_abs_fn:
      set_scalar_closure(e, complex_shaped<complex_part_fn, complex_abs_fn>(e->a));
      break;
    case real_fn: set_scalar_closure(e, complex_shaped<complex_part_fn, real_fn>(e->a)); break;
    case imag_fn: set_scalar_closure(e, complex_shaped<complex_part_fn, imag_fn>(e->a)); break;
    case scalar_to_complex: set_complex_closure(e, scalar_to_complex_of); break;
    // The kind must lie between sin_fn and scalar_to_complex, because its distance from sin_fn is
    // used as the index without a test.
    default: set_value_closure(e, unary_values[size_t(int(e->node->kind) - int(sin_fn))]); break;
  }
}

void set_scalar_function_closures(cexp *e) {
  int a = operand_shape(e->a, scalar_tag), b = operand_shape(e->b, scalar_tag);
  int d = in_place_dot(e->b);
  // With in_place_count 3, a = 2 and d = 5 this gives 2 * 9 + 5 = 23, which the table's builder
  // splits back into 23 / 9 = 2 and 23 % 9 = 5. The number has no meaning when d is negative and
  // is not used then.
  size_t fused = size_t(a * in_place_count * in_place_count + d);
  // clamp_fn serves as the kind without a dot form: a negative d is turned into it, and both that
  // case and a real clamp fall through to the second switch.
  switch (d < 0 ? clamp_fn : e->node->kind) {
    case smaller_fn: set_scalar_closure(e, scalar_functions_dot<smaller_fn>[fused]); return;
    case larger_fn: set_scalar_closure(e, scalar_functions_dot<larger_fn>[fused]); return;
    case arctan_fn: set_scalar_closure(e, scalar_functions_dot<arctan_fn>[fused]); return;
    default: break;
  }
  switch (e->node->kind) {
    case smaller_fn: set_scalar_closure(e, SHAPED(scalar_function, smaller_fn, a, b)); break;
    case larger_fn: set_scalar_closure(e, SHAPED(scalar_function, larger_fn, a, b)); break;
    case arctan_fn: set_scalar_closure(e, SHAPED(scalar_function, arctan_fn, a, b)); break;
    default:
      // Clamp has one closure for all operands, which reads its first two arguments as any_shape
      // instead of choosing by a and b.
      set_scalar_closure(e, scalar_function<clamp_fn, any_shape, any_shape>);
      break;
  }
}

// Has the signature of a value closure, so it can be installed like one; running it is an error.
stack_value not_an_expression(const cexp *) { CASE_NOT_HANDLED(); }

int32_t int_divide(int32_t a, int32_t b) {
  // The code below relies on error_stop not returning, since the division would otherwise go ahead
  // with b = 0.
  if (b == 0) error_stop("Error - integer division by zero\n");
  // Dividing INT32_MIN by -1 would give 2147483648, which does not fit and is undefined in C++.
  // With that case stopped, negating a cannot overflow.
  if (b == -1) {
    if (a == INT32_MIN) error_stop("Error - integer overflow in division\n");
    return -a;
  }
  // Rounds toward zero: -7 / 2 is -3.
  return a / b;
}

int32_t int_mod(int32_t a, int32_t b) {
  if (b == 0) error_stop("Error - integer division by zero\n");
  // The remainder by -1 is 0 for every a, and answering it directly avoids INT32_MIN % -1, which
  // is undefined. Otherwise the sign follows a: -7 mod 3 is -1.
  return b == -1 ? 0 : a % b;
}

array_ref run_array_ref(const cref *ref, index_room &room) {
  int n = int(ref->indexes.size());
  // The values live in the caller's room, and the returned array_ref points into it, so the room
  // must outlive the reference and stay unchanged while it is used. Index lists that fit use the
  // fixed buffer and need no allocation.
  int32_t *values = room.small;
  if (n > int(std::size(room.small))) {
    room.large.resize(size_t(n));
    values = room.large.data();
  }
  // All indexes are run from left to right before the array's own slot is looked up. An index may
  // itself contain an array element, whose evaluation then uses a room of its own in ref_address.
  for (int i = 0; i < n; i++) values[i] = run_integer(ref->indexes[size_t(i)]);
  return array_ref{var_index(ref->offset, ref->static_hops, ref->dynamic_hops), ref->declared_dims,
                   n, values, ref->attrs && shares_elements(*ref->attrs)};
}

int ref_address(const cref *ref) {
  // Without indexes the reference is the variable itself, and its slot is the address.
  if (ref->indexes.empty()) return var_index(ref->offset, ref->static_hops, ref->dynamic_hops);
  // Declared in this function so that the index values last until the address has been computed.
  index_room room;
  array_ref r = run_array_ref(ref, room);
  // array_element_address also reports a size through this pointer, which is not needed here.
  int size;
  return array_element_address(r, &size);
}

int32_t scalar_to_int_tested(double x) {
  // NaN and values out of range are settled before the cast, which would be undefined for them in
  // C++. Thus 3e9 gives INT32_MAX and -3e9 gives INT32_MIN, while -2.9 passes the tests and is cut
  // to -2.
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return int32_t(x);
}

// Halves go upward, not away from zero: 2.5 becomes floor(3.0) = 3 and -2.5 becomes floor(-2.0) =
// -2.
int32_t round_scalar(double x) { return scalar_to_int(std::floor(x + 0.5)); }

float scalar_power(double a, double b) {
  // Answered before a logarithm is taken, so a zero base gives 0 whatever the exponent is.
  if (a == 0) return 0;
  // With a fractional exponent a negative base has no real power: std::log returns NaN, and so
  // does the function.
  if (b != std::trunc(b)) return float(std::exp(b * std::log(a)));
  if (a >= 0) return float(std::exp(b * std::log(a)));
  // For a negative base and a whole exponent the size comes from the logarithm of -a, and the sign
  // is added afterwards.
  double p = std::exp(b * std::log(-a));
  // An odd exponent makes the result negative: -2 to the power 3 computes about 8 and returns
  // about -8, while the power 2 returns about 4. The test is against 0 and not 1 because fmod(-3,
  // 2) is -1.
  return float(std::fmod(b, 2.0) != 0 ? -p : p);
}
