// The interpreter: run start, and the closures of statements and
// declarations.
#include "lang/run/interpreter.h"

#include "platform/frame_pump.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/run_options.h"
#include "lang/core/data_types.h"
#include "lang/core/stacks.h"
#include "lang/core/strings.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/arrays.h"
#include "lang/run/eval_exps.h"
#include "lang/run/operands.h"
#include "lang/run/params.h"
#include "lang/run/platform_ops.h"
#include "lang/run/prim_calls.h"
#include "lang/run/string_values.h"
#include "lang/run/unit_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

int current_frame_number = 0;
unsigned char animating = 0;
void (*run_resets_hook)() = nullptr;
void (*object_stmt_hook)(const ccall *call) = nullptr;
void (*picture_stmt_hook)(const ccall *call) = nullptr;

namespace {
using enum node_kind;

// ---- stores ----

// Whether a store at g (through var) must be handed to the render state.
// The built-in variables hold the global offsets 1 .. prim_index_count,
// so a store into a frame's slot is told apart without its declaration.
inline bool is_builtin_store(const cref *var, int g) {
  if (g < 1 || g > prim_index_count) return false;
  return var->deref || var->builtin;
}

[[gnu::always_inline]] inline void store_value(const cref *var, int g, const stack_value &value) {
  copy_value(lang_thread.run_stack_slots[g + 2], value);
  if (value.value_tag != unit_tag && is_builtin_store(var, g)) assign_prim_variable(g);
}

// The global offset that a simple (not whole-array) reference selects:
// an element, a variable, or what a reference parameter refers to.
int target_address(const cref *var) {
  if (var->is_array) {
    index_room room;
    array_ref r = run_array_ref(var, room);
    int size;
    return array_element_address(r, &size);
  }
  if (var->deref) return get_var_index(var->offset, var->static_hops, var->dynamic_hops);
  return var_index(var->offset, var->static_hops, var->dynamic_hops);
}
}  // namespace

// ---- assignments ----

// Stores into a local of the current frame, with no built-in to tell:
// the commonest statement, one closure per type of value.
void store_local_constant(const cstmt *s) { set_local(s->local, s->k); }
void store_local_constants(const cstmt *s) {
  stack_value *frame = lang_thread.run_frame_locals;
  for (const auto &[local, value] : s->constants) frame[local] = value;
}
// The same for locals that follow one another from s->local: one copy.
void store_local_constant_run(const cstmt *s) {
  stack_value *frame = lang_thread.run_frame_locals;
  std::memcpy(static_cast<void *>(frame + s->local), s->run_values.data(),
              s->run_values.size() * sizeof(stack_value));
}
void store_local_value(const cstmt *s) {
  stack_value v = run_exp(s->value);
  copy_value(local_at(s->at), v);
}
void store_local_copy(const cstmt *s) { copy_value(local_at(s->at), local_at(s->value->at)); }
void store_caller_copy(const cstmt *s) { copy_value(local_at(s->at), caller_slot(s->value)); }

namespace {
// A typed value into a local: computed by `read`, made a whole value by
// `make`, as the expression's own closure computes it.
template <auto read, auto make>
[[gnu::always_inline]] inline void store_local(const cstmt *s) {
  auto x = read(s->value);
  local_at(s->at) = make(x);
}
}  // namespace

constexpr stmt_closure store_local_integer = &store_local<run_integer, make_integer_value>;
constexpr stmt_closure store_local_scalar = &store_local<run_scalar, make_scalar_value>;
constexpr stmt_closure store_local_boolean = &store_local<run_boolean, make_boolean_value>;
constexpr stmt_closure store_local_vector = &store_local<run_vector, make_vector_value>;

namespace {
// A complex value is stored by its parts' words (kepl_math.h).
template <complex_lanes (*read)(const cexp *)>
void store_local_complex(const cstmt *s) {
  complex_lanes z = read(s->value);
  store_complex(local_at(s->at), z);
}
}  // namespace

constexpr stmt_closure store_local_complex_value = &store_local_complex<run_complex>;

namespace {
// The same for a value computed by a typed operator, computed in place
// by the operator's own code (operands.h) for its operands' shapes.
template <node_kind K, int L, int R>
void store_local_op(const cstmt *s) {
  if constexpr (K >= integer_add && K <= integer_mod)
    store_local<integer_binary<K, L, R>, make_integer_value>(s);
  else if constexpr (K >= scalar_add && K <= exponent)
    store_local<scalar_binary<K, L, R>, make_scalar_value>(s);
  else if constexpr (K == dot_product)
    store_local<dot_product_of<K, L, R>, make_scalar_value>(s);
  else if constexpr (K == vector_scalar_multiply || K == vector_scalar_divide)
    store_local<vector_scalar_binary<K, L, R>, make_vector_value>(s);
  else if constexpr (K >= complex_add && K <= complex_divide)
    store_local_complex<complex_binary<K, L, R>>(s);
  else
    store_local<vector_binary<K, L, R>, make_vector_value>(s);
}

// The store closure computing the value's typed operator in place, with
// the shapes the expression's own closure was chosen for; null for any
// other value.
// The stores of fused functions (operands.h).
template <vec3 (*F)(const cexp *)>
struct fused_store {
  static constexpr stmt_closure fn = &store_local<F, make_vector_value>;
};
template <float (*F)(const cexp *)>
struct fused_scalar_store {
  static constexpr stmt_closure fn = &store_local<F, make_scalar_value>;
};

// A vector triplet into a local: its three scalars in their shapes, in
// order, as the triplet's own closure reads them.
template <int X, int Y, int Z>
void store_local_triplet(const cstmt *s) {
  const cexp *v = s->value;
  float x = float_of<X>(v->a);
  float y = float_of<Y>(v->b);
  float z = float_of<Z>(v->c);
  local_at(s->at) = make_vector_value(vec3{x, y, z});
}
template <int X, int Y>
constexpr stmt_closure triplet_stores_of[shape_count] = {
    store_local_triplet<X, Y, 0>, store_local_triplet<X, Y, 1>, store_local_triplet<X, Y, 2>,
    store_local_triplet<X, Y, 3>, store_local_triplet<X, Y, 4>, store_local_triplet<X, Y, 5>};
template <int X>
constexpr const stmt_closure *triplet_stores_by_y[shape_count] = {
    triplet_stores_of<X, 0>, triplet_stores_of<X, 1>, triplet_stores_of<X, 2>,
    triplet_stores_of<X, 3>, triplet_stores_of<X, 4>, triplet_stores_of<X, 5>};
constexpr const stmt_closure *const *triplet_stores[shape_count] = {
    triplet_stores_by_y<0>, triplet_stores_by_y<1>, triplet_stores_by_y<2>, triplet_stores_by_y<3>,
    triplet_stores_by_y<4>, triplet_stores_by_y<5>};

stmt_closure triplet_store(const cexp *v) {
  if (!v->node || v->node->kind != vector_triplet || !v->a || !v->b || !v->c) return nullptr;
  return triplet_stores[operand_shape(v->a, scalar_tag)][operand_shape(v->b, scalar_tag)]
                       [operand_shape(v->c, scalar_tag)];
}
}  // namespace

#define STORE_OP_CASE(K, tag, right_tag) \
  case K: return SHAPED(store_local_op, K, operand_shape(v->a, tag), operand_shape(v->b, right_tag));

stmt_closure operator_store(const cexp *v) {
  if (stmt_closure f = fused_conversion<fused_scalar_store>(v)) return f;
  if (stmt_closure f = triplet_store(v)) return f;
  if (!v->node || !v->a || !v->b || v->typed < 0) return nullptr;
  if (stmt_closure f = fused_sum<fused_store>(v)) return f;
  if (stmt_closure f = fused_dot_sum<fused_scalar_store>(v)) return f;
  switch (v->node->kind) {
    STORE_OP_CASE(integer_add, integer_tag, integer_tag)
    STORE_OP_CASE(integer_subtract, integer_tag, integer_tag)
    STORE_OP_CASE(integer_multiply, integer_tag, integer_tag)
    STORE_OP_CASE(integer_divide, integer_tag, integer_tag)
    STORE_OP_CASE(integer_mod, integer_tag, integer_tag)
    STORE_OP_CASE(scalar_add, scalar_tag, scalar_tag)
    STORE_OP_CASE(scalar_subtract, scalar_tag, scalar_tag)
    STORE_OP_CASE(scalar_multiply, scalar_tag, scalar_tag)
    STORE_OP_CASE(scalar_divide, scalar_tag, scalar_tag)
    STORE_OP_CASE(exponent, scalar_tag, scalar_tag)
    STORE_OP_CASE(complex_add, complex_tag, complex_tag)
    STORE_OP_CASE(complex_subtract, complex_tag, complex_tag)
    STORE_OP_CASE(complex_multiply, complex_tag, complex_tag)
    STORE_OP_CASE(complex_divide, complex_tag, complex_tag)
    STORE_OP_CASE(dot_product, vector_tag, vector_tag)
    STORE_OP_CASE(vector_add, vector_tag, vector_tag)
    STORE_OP_CASE(vector_subtract, vector_tag, vector_tag)
    STORE_OP_CASE(vector_vector_multiply, vector_tag, vector_tag)
    STORE_OP_CASE(vector_vector_divide, vector_tag, vector_tag)
    STORE_OP_CASE(cross_product, vector_tag, vector_tag)
    STORE_OP_CASE(vector_parallel, vector_tag, vector_tag)
    STORE_OP_CASE(vector_perpendicular, vector_tag, vector_tag)
    STORE_OP_CASE(vector_scalar_multiply, vector_tag, scalar_tag)
    STORE_OP_CASE(vector_scalar_divide, vector_tag, scalar_tag)
    default: return nullptr;
  }
}
#undef STORE_OP_CASE

// A variable reached through hops (or a built-in): the slot is found
// first, then the value evaluated.
void store_variable(const cstmt *s) {
  const cref *t = s->target;
  int g = var_index(t->offset, t->static_hops, t->dynamic_hops);
  store_value(t, g, run_exp(s->value));
}

// The zero of a type into a declared slot.
void store_tagged(const cstmt *s) {
  const cref *t = s->target;
  set_slot_value(var_index(t->offset, t->static_hops, t->dynamic_hops), tagged_value(s->tag));
}

namespace {
// The elements of an array expression from global offset g onward, in
// row-major order (nested lists depth first, as translated).
void store_array_elements(const std::vector<const cexp *> &elements, int g) {
  for (const cexp *e : elements) {
    stack_value v = run_exp(e);
    set_slot_value(g++, v);
  }
}
}  // namespace

// Whole-array assignment: the target's indices first, then the source's.
void assign_whole_array(const cstmt *s) {
  index_room target_room, source_room;
  array_ref target = run_array_ref(s->target, target_room);
  if (s->node) {  // an array expression
    int g = assign_array_from_exp(target, s->node);
    store_array_elements(s->items, g);
    return;
  }
  array_ref source = run_array_ref(s->vars[0], source_room);
  assign_array(target, source);
}

// A unit variable: a call through it runs the unit stored here, in the
// frame that declared it.
void assign_unit(const cstmt *s) {
  int g = target_address(s->target);
  stack_value v = run_exp(s->value);
  set_slot_value(g, v);
  if (v.value_tag == unit_tag && v.unit) {
    const cexp *e = s->value;
    int from = e->node->kind == identifier ? var_index(e->offset, e->static_hops, e->dynamic_hops)
                                           : -1;
    set_unit_binding(g, unit_value_binding(from, v.unit));
  }
}

// An element, a reference parameter's target, or a built-in reached
// through one: the address first, then the value.
void assign_addressed(const cstmt *s) {
  int g = target_address(s->target);
  store_value(s->target, g, run_exp(s->value));
}

namespace {
// An element of a one- or two-dimensional array addressed directly (see
// direct_element_shape): the indices in their shapes, the bounds tested,
// then the value evaluated (`read`, made whole by `make`) and stored.
template <int A>
[[gnu::always_inline]] inline int array_var_slot(const cref *t) {
  return ::array_var_slot<A>(t->offset, t->static_hops, t->dynamic_hops);
}

inline stack_value whole_value(const stack_value &v) { return v; }

template <int A, int I, int J, auto read, auto make>
void assign_element(const cstmt *s) {
  int32_t i = int_of<I>(s->a);
  int at;
  if constexpr (J < 0) {
    at = element_slot_1(array_var_slot<A>(s->target), i);
  } else {
    int32_t j = int_of<J>(s->b);
    at = element_slot_2(array_var_slot<A>(s->target), i, j);
  }
  auto x = read(s->value);
  if constexpr (std::is_same_v<decltype(x), stack_value>)
    copy_value(lang_thread.run_stack_slots[at], x);
  else
    lang_thread.run_stack_slots[at] = make(x);
}

// The closures by the array's shape, the indices' shapes (the second's
// -1 for none) and the value's type: whole, integer or scalar.
template <int A, int I, int J>
stmt_closure element_store_of(int32_t typed) {
  if (typed == integer_tag) return assign_element<A, I, J, run_integer, make_integer_value>;
  if (typed == scalar_tag) return assign_element<A, I, J, run_scalar, make_scalar_value>;
  return assign_element<A, I, J, run_exp, whole_value>;
}
template <int A, int I>
stmt_closure element_store_by_j(int j, int32_t typed) {
  switch (j) {
    case 0: return element_store_of<A, I, -1>(typed);
    case 1: return element_store_of<A, I, 0>(typed);
    case 2: return element_store_of<A, I, 1>(typed);
    case 3: return element_store_of<A, I, 2>(typed);
    default: return element_store_of<A, I, 3>(typed);
  }
}
template <int A>
stmt_closure element_store_by_i(int i, int j, int32_t typed) {
  switch (i) {
    case 0: return element_store_by_j<A, 0>(j, typed);
    case 1: return element_store_by_j<A, 1>(j, typed);
    case 2: return element_store_by_j<A, 2>(j, typed);
    default: return element_store_by_j<A, 3>(j, typed);
  }
}
}  // namespace

stmt_closure element_store(int shape, int i, int j, int32_t typed) {
  switch (shape) {
    case local_array: return element_store_by_i<local_array>(i, j, typed);
    case global_array: return element_store_by_i<global_array>(i, j, typed);
    case enclosing_array: return element_store_by_i<enclosing_array>(i, j, typed);
    default: return element_store_by_i<hops_array>(i, j, typed);
  }
}

// ---- declarations ----

namespace {
// An array declaration: each dimension's bounds (items 2i and 2i + 1,
// values where they have no expression), low then high, then its storage.
void allocate_declared_array(const cstmt *s) {
  std::vector<dimension_bounds> bounds;
  size_t n = s->items.size() / 2;
  bounds.reserve(n);
  for (size_t i = 0; i < n; i++) {
    const cexp *low_exp = s->items[2 * i], *high_exp = s->items[2 * i + 1];
    int low = low_exp ? run_integer(low_exp) : s->values[2 * i];
    int high = high_exp ? run_integer(high_exp) : s->values[2 * i + 1];
    // A high bound of low - 1 gives an empty dimension; below that the
    // bounds give no element count at all.
    if (int64_t(high) < int64_t(low) - 1) {
      console_printf("Error - array bounds %d..%d are reversed\n", low, high);
      fatal_exit();
    }
    bounds.push_back({low, high});
  }
  const cref *t = s->target;
  allocate_array(var_index(t->offset, t->static_hops, t->dynamic_hops), bounds, s->local != 0,
                 s->tag);
}
}  // namespace

void declare_array(const cstmt *s) {
  allocate_declared_array(s);
  if (s->body) s->body->run(s->body);  // the initial value, a whole-array assignment
}

void declare_unit(const cstmt *s) {
  const cref *t = s->target;
  int g = var_index(t->offset, t->static_hops, t->dynamic_hops);
  set_slot_value(g, make_unit_value(const_cast<ast_node *>(s->node)));
  s->unit->latest_base = stack_base();
  set_unit_binding(g, declared_unit_binding(const_cast<ast_node *>(s->node), stack_base()));
}

// A static: the zero of its type, then its declaration.
void init_static(const cstmt *s) {
  if (s->tag >= 0) store_tagged(s);
  if (s->body) s->body->run(s->body);
}

// The global frame: reserved once, before static arrays are placed
// above it.
int global_frame_size = 0;

namespace {
void reserve_global_frame() {
  int wanted = 3 + global_frame_size;  // the links in slots 1 and 2, then the globals
  if (stack_top() < wanted) reserve_slots(wanted - stack_top());
}
}  // namespace

void run_root(const cstmt *s) {
  reserve_global_frame();
  run_stmts(s->body);
  run_stmts(s->else_body);
}

// ---- console and file output ----

namespace {
// A writer of text: the console or a file stream.
struct text_sink {
  FILE *stream;  // null for the console
  void put(const char *text, size_t length) const {
    if (stream) {
      std::fwrite(text, 1, length, stream);
    } else {
      console_put_text(text, length);
    }
  }
  template <size_t n>
  void put(const char (&text)[n]) const {
    put(text, n - 1);
  }
};

// Room for the widest "%4.4f" text of a double: a sign, the integer
// digits of the largest double, the point, four decimals and the NUL.
constexpr size_t widest_scalar_text = 1 + (DBL_MAX_10_EXP + 1) + 1 + 4 + 1;

void put_scalar(const text_sink &out, double x) {
  char text[widest_scalar_text];
  int length = std::snprintf(text, sizeof text, "%4.4f", x);
  if (length < 0) return;
  out.put(text, std::min(size_t(length), sizeof text - 1));
}

// The decimal text of n, as "%ld" prints it, at the end of text[0 .. 11];
// gives its first character.
char *integer_text(int32_t n, char (&text)[12]) {
  char *p = text + sizeof text;
  uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (n < 0) *--p = '-';
  return p;
}

void write_item(const text_sink &out, const cexp *item, const ast_node *string) {
  if (string) {
    string_value s = literal_string(string);
    if (out.stream) {
      write_string_value(out.stream, s);
    } else {
      print_string_value(s);
    }
    return;
  }
  stack_value v = run_exp(item);
  switch (v.value_tag) {
    case boolean_tag:
      if (v.byte_) {
        out.put("true");
      } else {
        out.put("false");
      }
      return;
    case char_tag:
      if (out.stream) {
        std::fputc(v.byte_, out.stream);
      } else {
        console_putc(char(v.byte_));
      }
      return;
    case integer_tag: {
      char text[12];
      const char *first = integer_text(v.integer, text);
      out.put(first, size_t(text + sizeof text - first));
      return;
    }
    case scalar_tag: put_scalar(out, v.scalar); return;
    case complex_tag:
      put_scalar(out, v.complex_.real);
      out.put(" ");
      put_scalar(out, v.complex_.imag);
      return;
    case vector_tag:
      put_scalar(out, v.vector_.x);
      out.put(" ");
      put_scalar(out, v.vector_.y);
      out.put(" ");
      put_scalar(out, v.vector_.z);
      return;
    default: CASE_NOT_HANDLED();
  }
}

void write_items(const text_sink &out, const cstmt *s, bool line_end) {
  for (size_t i = 0; i < s->items.size(); i++) write_item(out, s->items[i], s->strings[i]);
  if (line_end) out.put("\n");
}

// ---- console and file input ----

[[noreturn]] void end_of_input() {
  console_printf("Error - unexpected end of file\n");
  tsl_exit(1);
}

// A source of values: standard input or a file slot's stream.
struct value_source {
  FILE *stream;
  bool file;              // a file statement: eof tested, chars untranslated
  bool line_end_read = false;  // the last item read took the line end
};

// The end-of-file test of the file statements, before each number.
void check_file_end(const value_source &in) {
  if (in.file && platform_end_of_file(in.stream)) end_of_input();
}

int32_t read_integer(value_source &in) {
  check_file_end(in);
  int c;
  do c = std::fgetc(in.stream);
  while (c != EOF && std::isspace(c));
  std::string text;
  if (c == '-' || c == '+') {
    text += char(c);
    c = std::fgetc(in.stream);
  }
  while (c != EOF && std::isdigit(c)) {
    text += char(c);
    c = std::fgetc(in.stream);
  }
  if (c != EOF) std::ungetc(c, in.stream);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back()))) end_of_input();
  errno = 0;
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
    console_printf("Error - integer value read is out of range\n");
    fatal_exit();
  }
  return int32_t(n);
}

float read_float(value_source &in) {
  check_file_end(in);
  float x;
  if (std::fscanf(in.stream, "%g", &x) != 1) end_of_input();
  return x;
}

double read_double(value_source &in) {
  check_file_end(in);
  double x;
  if (std::fscanf(in.stream, "%lg", &x) != 1) end_of_input();
  return x;
}

char read_char(value_source &in) {
  int c = std::fgetc(in.stream);
  if (c == EOF) end_of_input();
  in.line_end_read = c == '\n';
  if (c == '\n' && !in.file) return ' ';
  return char(c);
}

stack_value read_value(value_source &in, type_kind kind) {
  in.line_end_read = false;
  switch (kind) {
    case type_kind::char_: return make_char_value(read_char(in));
    case type_kind::integer: return make_integer_value(read_integer(in));
    case type_kind::scalar: return make_scalar_value(read_float(in));
    case type_kind::complex: {
      double re = read_double(in);
      double im = read_double(in);
      return make_complex_value(re, im);
    }
    case type_kind::vector: {
      float x = read_float(in);
      float y = read_float(in);
      float z = read_float(in);
      return make_vector_value(vec3_make(x, y, z));
    }
    default: CASE_NOT_HANDLED();
  }
}

// Skips the rest of the line and its end, unless the last char read was
// the line end itself.
void skip_line(value_source &in) {
  if (in.line_end_read) return;
  int c;
  do c = std::fgetc(in.stream);
  while (c != EOF && c != '\n');
}

void read_vars(value_source &in, const cstmt *s, bool line) {
  for (const cref *var : s->vars) {
    const decl_attributes *attrs = var->attrs;
    type_kind kind = attrs->form->kind == type_kind::array ? attrs->form->base_element->kind
                                                           : attrs->form->kind;
    int g = target_address(var);
    store_value(var, g, read_value(in, kind));
  }
  if (line && !(in.file && platform_end_of_file(in.stream))) skip_line(in);
}

// The slot of a file number, or a stop with the statement's message.
file_slot &valid_file(const cexp *number, bool reading) {
  int32_t n = run_integer(number);
  if (n >= 1 && n <= max_files) {
    file_slot &slot = file_table[n];
    if (slot.open && (reading ? slot.readable : slot.writable)) return slot;
  }
  console_printf(reading ? "Error - tried to read from invalid file\n"
                         : "Error - tried to write to invalid file\n");
  fatal_exit();
}
}  // namespace

// ---- statements ----

// An if statement's body when the condition holds, else its else part,
// chosen by a branch on the condition. Were the list chosen by a
// conditional move, the jump into its first statement would be guessed
// from the jumps before it, which guess it far worse than the branch is
// guessed (recursion: fib's test of its argument); the empty instruction
// in one arm keeps the compiler from making the move.
[[gnu::always_inline]] inline void run_branch(bool holds, const cstmt *s) {
  if (holds) {
    asm("");
    run_stmts(s->body);
  } else {
    run_stmts(s->else_body);
  }
}

void run_if(const cstmt *s) { run_branch(run_boolean(s->value), s); }

namespace {
// Loops poll when the poll clock asks (poll_when_asked): a while loop at
// each iteration, a counted loop after each stretch of poll_stretch
// iterations, which costs its iterations nothing.
constexpr int64_t poll_stretch = 64;

// step(i) for i from first to last: a loop longer than a stretch polls
// after each stretch, apart from the short loop's own code.
template <class Step>
[[gnu::noinline]] void count_in_stretches(int64_t first, int64_t last, Step step) {
  for (int64_t i = first; i <= last;) {
    for (int64_t stop = std::min(last, i + poll_stretch - 1); i <= stop; i++) step(i);
    poll_when_asked();
  }
}
template <class Step>
[[gnu::always_inline]] inline void count_from(int64_t first, int64_t last, Step step) {
  if (last - first >= poll_stretch) [[unlikely]]
    return count_in_stretches(first, last, step);
  for (int64_t i = first; i <= last; i++) step(i);
}
}  // namespace

void run_while(const cstmt *s) {
  while (run_boolean(s->value)) {
    run_stmts(s->body);
    poll_when_asked();
  }
}

namespace {
// The same with a comparison of integers or scalars for a condition,
// its operands read in place.
template <node_kind K, int L, int R>
void run_if_integer(const cstmt *s) {
  run_branch(integer_relation<K, L, R>(s->value), s);
}
template <node_kind K, int L, int R>
void run_if_scalar(const cstmt *s) {
  run_branch(scalar_relation<K, L, R>(s->value), s);
}
template <node_kind K, int L, int R>
void run_while_integer(const cstmt *s) {
  while (integer_relation<K, L, R>(s->value)) {
    run_stmts(s->body);
    poll_when_asked();
  }
}
template <node_kind K, int L, int R>
void run_while_scalar(const cstmt *s) {
  while (scalar_relation<K, L, R>(s->value)) {
    run_stmts(s->body);
    poll_when_asked();
  }
}
}  // namespace

// The closure of fn for the relation k of the six from `first`, for the
// shapes of the condition's operands.
#define RELATION_CASE(fn, first, i, tag)                                                 \
  case i:                                                                               \
    return SHAPED(fn, node_kind(int(first) + i), operand_shape(c->a, tag), operand_shape(c->b, tag));
#define RELATION_CLOSURE(fn, first, tag)                                                 \
  switch (int(k) - int(first)) {                                                        \
    RELATION_CASE(fn, first, 0, tag)                                                    \
    RELATION_CASE(fn, first, 1, tag)                                                    \
    RELATION_CASE(fn, first, 2, tag)                                                    \
    RELATION_CASE(fn, first, 3, tag)                                                    \
    RELATION_CASE(fn, first, 4, tag)                                                    \
    RELATION_CASE(fn, first, 5, tag)                                                    \
    default: break;                                                                     \
  }

// The closure of an if (or while) statement for its condition.
stmt_closure conditional_closure(const cexp *c, bool loop) {
  node_kind k = c->node->kind;
  if (c->typed != boolean_tag || !c->a || !c->b) return loop ? run_while : run_if;
  if (k >= integer_equal && k <= integer_greater_equal) {
    if (loop) RELATION_CLOSURE(run_while_integer, integer_equal, integer_tag)
    RELATION_CLOSURE(run_if_integer, integer_equal, integer_tag)
  }
  if (k >= scalar_equal && k <= scalar_greater_equal) {
    if (loop) RELATION_CLOSURE(run_while_scalar, scalar_equal, scalar_tag)
    RELATION_CLOSURE(run_if_scalar, scalar_equal, scalar_tag)
  }
  return loop ? run_while : run_if;
}
#undef RELATION_CLOSURE
#undef RELATION_CASE

[[gnu::noinline]] void run_switch(const cstmt *s) {
  stack_value v = run_exp(s->value);
  int index;
  switch (v.value_tag) {
    case char_tag: index = v.byte_; break;
    case integer_tag: index = v.integer; break;
    default: CASE_NOT_HANDLED();
  }
  const cstmt *chosen = index >= 0 && index < switch_array_size ? s->cases[size_t(index)] : nullptr;
  run_stmts(chosen ? chosen : s->else_body);
}

void run_for(const cstmt *s) {
  int64_t first = run_integer(s->a);
  int64_t last = run_integer(s->b);
  const cref *counter = s->target;
  count_from(first, last, [&](int64_t i) {
    store_value(counter, target_address(counter), make_integer_value(int32_t(i)));
    run_stmts(s->body);
  });
}

namespace {
// A counter that is a plain variable of the current frame (C 0) or of
// the global frame (C 1), not a built-in: its slot is written in place
// at each iteration, the bounds read in their shapes, the first first.
// A body of one statement (one) is run by its closure straight.
template <int C, int A, int B, bool one>
void run_for_counter(const cstmt *s) {
  int64_t first = int_of<A>(s->a);
  int64_t last = int_of<B>(s->b);
  count_from(first, last, [s](int64_t i) {
    stack_value *at = C == 0 ? &local_at(s->at) : lang_thread.run_stack_slots + s->local + 2;
    *at = make_integer_value(int32_t(i));
    if constexpr (one)
      s->body->run(s->body);
    else
      run_stmts(s->body);
  });
}

template <int C, int A, bool one>
stmt_closure for_counter_by_last(int last) {
  switch (last) {
    case 0: return run_for_counter<C, A, 0, one>;
    case 1: return run_for_counter<C, A, 1, one>;
    case 2: return run_for_counter<C, A, 2, one>;
    default: return run_for_counter<C, A, 3, one>;
  }
}
template <int C, bool one>
stmt_closure for_counter_by_first(int first, int last) {
  switch (first) {
    case 0: return for_counter_by_last<C, 0, one>(last);
    case 1: return for_counter_by_last<C, 1, one>(last);
    case 2: return for_counter_by_last<C, 2, one>(last);
    default: return for_counter_by_last<C, 3, one>(last);
  }
}
}  // namespace

// The closure for the counter's frame (C) and the bounds' shapes, for a
// body of one statement or of any number.
template <int C>
stmt_closure for_counter_closure(const cstmt *body, int first, int last) {
  if (body && !body->next) return for_counter_by_first<C, true>(first, last);
  return for_counter_by_first<C, false>(first, last);
}
template stmt_closure for_counter_closure<0>(const cstmt *body, int first, int last);
template stmt_closure for_counter_closure<1>(const cstmt *body, int first, int last);

[[gnu::noinline]] void run_for_each(const cstmt *s) {
  const cref *counter = s->target;
  const cref *array_var = s->vars[0];
  bool array_counter = counter->is_array;
  index_room array_room, counter_room;
  array_ref array = run_array_ref(array_var, array_room);
  array_ref c{};
  if (array_counter) c = run_array_ref(counter, counter_room);
  int d = array_counter ? counter->dims : 0;
  int ia = array.index_count;
  for (int k = 0; k < d; k++) {
    int ic = c.index_count;
    int64_t a_extent = int64_t(array_high_bound(array, ia + k)) - array_low_bound(array, ia + k);
    int64_t c_extent = int64_t(array_high_bound(c, ic + k)) - array_low_bound(c, ic + k);
    if (a_extent != c_extent) {
      console_printf("Error - index in for each stmt does not match the\n");
      console_printf("        size of the array element that it matches\n");
      tsl_exit(1);
    }
  }
  int64_t n = int64_t(array_high_bound(array, ia + d)) - array_low_bound(array, ia + d) + 1;
  if (n <= 0) return;
  int size = 1, c_address;
  if (array_counter) {
    c_address = array_element_address(c, &size);
  } else {
    c_address = target_address(counter);
  }
  int s_count = size;
  int array_size;
  int a_address = array_element_address(array, &array_size);
  for (int64_t i = 0; i < n; i++) {
    int block = a_address + int(i * s_count);
    copy_slots(block, c_address, s_count);
    run_stmts(s->body);
    copy_slots(c_address, block, s_count);
    poll_when_asked();
  }
}

[[gnu::noinline]] void run_read(const cstmt *s) {
  poll_events_before_input();
  value_source in{stdin, false};
  read_vars(in, s, s->node->kind == readln_stmt);
}

[[gnu::noinline]] void run_fread(const cstmt *s) {
  poll_events();
  file_slot &slot = valid_file(s->a, true);
  value_source in{slot.stream, true};
  read_vars(in, s, s->node->kind == freadln_stmt);
}

[[gnu::noinline]] void run_write(const cstmt *s) {
  poll_events();
  write_items(text_sink{nullptr}, s, s->node->kind == writeln_stmt);
}

[[gnu::noinline]] void run_fwrite(const cstmt *s) {
  poll_events();
  file_slot &slot = valid_file(s->a, false);
  write_items(text_sink{slot.stream}, s, s->node->kind == fwriteln_stmt);
}

[[gnu::noinline]] void run_fclose(const cstmt *s) {
  int32_t n = run_integer(s->a);
  if (n < 1 || n > max_files || !file_table[n].open) return;
  platform_close_file(file_table[n].stream);
  file_table[n] = file_slot{};
}

// ---- calls ----

namespace {
// The end of a call: the return block, the frame, the cached instances
// of the units declared inside.
void end_call(const ccall *call, const cunit *unit) {
  run_stmts(call->returns);
  pop_frame();
  free_nested_insts(unit);
}
}  // namespace

void run_procedure_call(const cstmt *s) {
  const ccall *call = s->call;
  const cunit *unit = run_call(call);
  end_call(call, unit);
}

// Objects and the shape and light statements run through the scene
// layer's hook; without one they stop.
[[gnu::noinline]] void run_object_call(const cstmt *s) {
  if (object_stmt_hook) {
    object_stmt_hook(s->call);
    return;
  }
  const cunit *unit = called_unit(s->call);
  if (int g = unit->builtin_offset) prim_not_available(g);
  unit_not_available("object", unit->node);
}

// The picture runs through the scene layer's hook; afterwards an anim
// moves on to its next frame.
[[gnu::noinline]] void run_picture_call(const cstmt *s) {
  const cunit *unit = called_unit(s->call);
  if (!picture_stmt_hook) unit_not_available("picture", unit->node);
  picture_stmt_hook(s->call);
  if (animating) {
    if (current_frame_number == INT32_MAX) error_stop("Error - frame number too large\n");
    current_frame_number++;
  }
  set_slot_value(prim_offset(frame_number_index), make_integer_value(current_frame_number));
  free_nested_insts(unit);
}

[[gnu::noinline]] void run_anim_call(const cstmt *s) {
  current_frame_number = starting_frame;
  set_slot_value(prim_offset(frame_number_index), make_integer_value(current_frame_number));
  animating = 1;
  const cunit *unit = bind_call(s->call);
  run_unit_decls(unit);
  run_unit_body(unit);
  end_call(s->call, unit);
  animating = 0;
}

void run_nothing(const cstmt *) {}

// A kind that is no statement stops when it runs, not before.
void not_a_statement(const cstmt *) { CASE_NOT_HANDLED(); }

void set_run_resets_hook(void (*hook)()) { run_resets_hook = hook; }

void set_unit_stmt_hooks(void (*object_stmt)(const ccall *call),
                         void (*picture_stmt)(const ccall *call)) {
  object_stmt_hook = object_stmt;
  picture_stmt_hook = picture_stmt;
}

void interpret(ast_node *root) {
  animating = 0;
  current_frame_number = starting_frame;
  if (!root || root->kind != node_kind::root) {
    console_printf("Error - interpreter error\n");
    fatal_exit();
  }
  reset_compiled_form();
  if (run_resets_hook) run_resets_hook();
  const cstmt *program = translate_program(root);
  reserve_global_frame();
  run_stmts(translate_cleared_slots(root_decls(root)));
  run_stmts(translate_static_vars(root));
  run_stmts(program);
}
