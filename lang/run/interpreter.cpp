// The interpreter: run start and statement execution.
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
#include "lang/run/params.h"
#include "lang/run/platform_ops.h"
#include "lang/run/prim_calls.h"
#include "lang/run/string_values.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int current_frame_number = 0;
unsigned char animating = 0;
void (*run_resets_hook)() = nullptr;
void (*object_stmt_hook)(ast_node *call) = nullptr;
void (*picture_stmt_hook)(ast_node *call) = nullptr;

namespace {
using enum node_kind;

// ---- variables ----

decl_attributes *attrs_of(const ast_node *var) {
  return var->kind == deref_op ? ident_attrs(deref_param(var)) : ident_attrs(var);
}

bool is_unit_kind(type_kind kind) {
  return kind >= type_kind::procedure && kind <= type_kind::anim;
}

// An array reference wrapped as a reference parameter is addressed
// through its own slot, which holds the array's descriptor.
ast_node *array_ref(ast_node *var) {
  return var->kind == deref_op ? deref_param(var) : var;
}

bool is_array_ref(const ast_node *var) {
  const ast_node *v = var->kind == deref_op ? deref_param(var) : var;
  return v->kind == identifier && (ident_indexes(v) || ident_dims(v) > 0);
}

// A variable that is neither indexed nor an array nor a unit: an
// assignment stores into its slot.
bool is_simple_target(const ast_node *var) {
  if (var->kind != identifier || ident_indexes(var) || ident_dims(var) > 0) return false;
  const decl_attributes *attrs = ident_attrs(var);
  return !(attrs && attrs->form && is_unit_kind(attrs->form->kind));
}

// The global offset that a simple (not whole-array) reference selects:
// an element, a variable, or what a reference parameter refers to.
int target_address(ast_node *var) {
  if (is_array_ref(var)) {
    ast_node *v = array_ref(var);
    if (ident_indexes(v)) eval_index_list(ident_indexes(v));
    int size;
    return array_element_address(v, &size);
  }
  if (var->kind == deref_op) {
    const ast_node *p = deref_param(var);
    return get_var_index(ident_offset(p), ident_static_hops(p), ident_dynamic_hops(p));
  }
  return ident_var_index(var);
}

// Whether a store at g (through var) must be handed to the render state.
// The built-in variables hold the global offsets 1 .. prim_index_count,
// so a store into a frame's slot is told apart without its declaration.
bool is_builtin_store(const ast_node *var, int g) {
  if (g < 1 || g > prim_index_count) return false;
  if (var->kind == deref_op) return true;
  const decl_attributes *attrs = attrs_of(var);
  return attrs && attrs->builtin;
}

[[gnu::always_inline]] inline void store_value(ast_node *var, int g, const stack_value &value) {
  set_slot_value(g, value);
  if (value.value_tag != unit_tag && is_builtin_store(var, g)) assign_prim_variable(g);
}

// The stores of a payload, in frames of their own: a store's value then
// takes no room in the frame of store_exp, which nested calls pass
// through.
[[gnu::noinline]] void store_integer(ast_node *var, int g, int32_t n) {
  store_value(var, g, make_integer_value(n));
}
[[gnu::noinline]] void store_scalar(ast_node *var, int g, float x) {
  store_value(var, g, make_scalar_value(x));
}
[[gnu::noinline]] void store_boolean(ast_node *var, int g, bool b) {
  store_value(var, g, make_boolean_value(b));
}
[[gnu::noinline]] void store_vector(ast_node *var, int g, vec3 v) {
  store_value(var, g, make_vector_value(v));
}

// Stores the value of an expression at g (through var). Variables and
// literals, the most common values, are stored without an evaluator; the
// kinds with a typed evaluator are stored from their payload, so the
// value is not copied through memory.
void store_exp(ast_node *var, int g, ast_node *exp) {
  switch (exp->kind) {
    case identifier:
      if (ident_indexes(exp)) break;
      store_value(var, g,
                  get_var(ident_offset(exp), ident_static_hops(exp), ident_dynamic_hops(exp)));
      return;
    case integer_lit: store_integer(var, g, lit_integer(exp)); return;
    case scalar_lit: store_scalar(var, g, lit_scalar(exp)); return;
    case vector_lit: store_vector(var, g, vec3{lit_x(exp), lit_y(exp), lit_z(exp)}); return;
    default: break;
  }
  switch (typed_exp_tag(exp)) {
    case integer_tag: store_integer(var, g, eval_integer(exp)); return;
    case scalar_tag: store_scalar(var, g, eval_scalar(exp)); return;
    case boolean_tag: store_boolean(var, g, eval_boolean(exp)); return;
    case vector_tag: store_vector(var, g, eval_vector(exp)); return;
    default: store_value(var, g, eval_exp(exp)); return;
  }
}

// The elements of an array expression from global offset g onward,
// nested lists depth first: row-major order. Returns the next offset.
int store_array_exp(ast_node *elements, int g) {
  for (ast_node *e = elements; e; e = e->next) {
    if (e->kind == array_exp) {
      g = store_array_exp(array_exp_elements(e), g);
    } else {
      stack_value v = eval_exp(e);
      set_slot_value(g++, v);
    }
  }
  return g;
}

void assign_whole_array(ast_node *target, ast_node *source) {
  target = array_ref(target);
  if (ident_indexes(target)) eval_index_list(ident_indexes(target));
  if (source->kind != array_exp) {
    source = array_ref(source);
    if (ident_indexes(source)) eval_index_list(ident_indexes(source));
  }
  int g = assign_array(target, source);
  if (source->kind == array_exp) store_array_exp(array_exp_elements(source), g);
}

// ---- declarations ----

void exec_data_decl(ast_node *decl) {
  ast_node *name = data_ident(decl);
  if (data_bounds(decl)) {
    eval_array_bounds(data_bounds(decl));
    allocate_array(decl);
    if (data_init(decl)) assign_whole_array(name, data_init(decl));
    return;
  }
  if (!data_init(decl)) return;
  // The slot is found first: evaluation leaves the current frame as it was.
  store_exp(name, ident_var_index(name), data_init(decl));
}

void exec_unit_decl(ast_node *decl) {
  const ast_node *name = unit_ident(decl);
  int g = ident_var_index(name);
  set_slot_value(g, make_unit_value(decl));
  unit_base(decl) = stack_base();
  set_unit_binding(g, declared_unit_binding(decl, stack_base()));
}

// The global frame: reserved once, before static arrays are placed
// above it.
void reserve_global_frame(const ast_node *root) {
  int wanted = 3 + root_frame_size(root);  // the links in slots 1 and 2, then the globals
  if (stack_top() < wanted) reserve_slots(wanted - stack_top());
}

// ---- console and file output ----

// A writer of text: the console or a file stream.
struct text_sink {
  FILE *stream;  // null for the console
  void put(const char *text) const {
    if (stream) {
      std::fputs(text, stream);
    } else {
      console_printf("%s", text);
    }
  }
};

void put_scalar(const text_sink &out, double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%4.4f", x);
  out.put(text);
}

void write_item(const text_sink &out, ast_node *item) {
  if (item->kind == string_lit) {
    string_value s = literal_string(item);
    if (out.stream) {
      write_string_value(out.stream, s);
    } else {
      print_string_value(s);
    }
    return;
  }
  stack_value v = eval_exp(item);
  char text[32];
  switch (v.value_tag) {
    case boolean_tag: out.put(v.byte_ ? "true" : "false"); return;
    case char_tag:
      if (out.stream) {
        std::fputc(v.byte_, out.stream);
      } else {
        console_putc(char(v.byte_));
      }
      return;
    case integer_tag:
      std::snprintf(text, sizeof text, "%ld", long(v.integer));
      out.put(text);
      return;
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

void write_items(const text_sink &out, ast_node *items, bool line_end) {
  for (ast_node *item = items; item; item = item->next) write_item(out, item);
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

void read_vars(value_source &in, ast_node *vars, bool line) {
  for (ast_node *var = vars; var; var = var->next) {
    const decl_attributes *attrs = attrs_of(var);
    type_kind kind = attrs->form->kind == type_kind::array ? attrs->form->base_element->kind
                                                           : attrs->form->kind;
    int g = target_address(var);
    store_value(var, g, read_value(in, kind));
  }
  if (line && !(in.file && platform_end_of_file(in.stream))) skip_line(in);
}

// The slot of a file number, or a stop with the statement's message.
file_slot &valid_file(ast_node *number, bool reading) {
  int32_t n = eval_integer(number);
  if (n >= 1 && n <= max_files) {
    file_slot &slot = file_table[n];
    if (slot.open && (reading ? slot.readable : slot.writable)) return slot;
  }
  console_printf(reading ? "Error - tried to read from invalid file\n"
                         : "Error - tried to write to invalid file\n");
  fatal_exit();
}

// ---- statements ----

[[gnu::noinline]] void exec_switch(ast_node *node) {
  stack_value v = eval_exp(switch_var(node));
  int index;
  switch (v.value_tag) {
    case char_tag: index = v.byte_; break;
    case integer_tag: index = v.integer; break;
    default: CASE_NOT_HANDLED();
  }
  ast_node *chosen =
      index >= 0 && index < switch_array_size ? switch_cases(node)->cases[index] : nullptr;
  exec_stmts(chosen ? chosen : switch_else(node));
}

void exec_for(ast_node *node) {
  int64_t first = eval_integer(for_first(node));
  int64_t last = eval_integer(for_last(node));
  ast_node *counter = for_counter(node);
  for (int64_t i = first; i <= last; i++) {
    store_value(counter, target_address(counter), make_integer_value(int32_t(i)));
    exec_stmts(for_body(node));
  }
}

[[gnu::noinline]] void exec_for_each(ast_node *node) {
  ast_node *counter = for_each_counter(node);
  ast_node *array = array_ref(for_each_array(node));
  bool array_counter = is_array_ref(counter);
  if (ident_indexes(array)) eval_index_list(ident_indexes(array));
  if (array_counter && ident_indexes(array_ref(counter)))
    eval_index_list(ident_indexes(array_ref(counter)));
  int d = array_counter ? ident_dims(array_ref(counter)) : 0;
  int ia = index_count(array);
  for (int k = 0; k < d; k++) {
    ast_node *c = array_ref(counter);
    int ic = index_count(c);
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
  int s = 1, c_address;
  if (array_counter) {
    c_address = array_element_address(array_ref(counter), &s);
  } else {
    c_address = target_address(counter);
  }
  int size;
  int a_address = array_element_address(array, &size);
  for (int64_t i = 0; i < n; i++) {
    int block = a_address + int(i * s);
    copy_slots(block, c_address, s);
    exec_stmts(for_each_body(node));
    copy_slots(c_address, block, s);
  }
}

[[gnu::noinline]] void exec_read(ast_node *vars, bool line) {
  poll_events();
  value_source in{stdin, false};
  read_vars(in, vars, line);
}

[[gnu::noinline]] void exec_fread(ast_node *node, bool line) {
  poll_events();
  file_slot &slot = valid_file(file_number(node), true);
  value_source in{slot.stream, true};
  read_vars(in, file_items(node), line);
}

[[gnu::noinline]] void exec_write(ast_node *node) {
  poll_events();
  write_items(text_sink{nullptr}, io_items(node), node->kind == writeln_stmt);
}

[[gnu::noinline]] void exec_fwrite(ast_node *node) {
  poll_events();
  file_slot &slot = valid_file(file_number(node), false);
  write_items(text_sink{slot.stream}, file_items(node), node->kind == fwriteln_stmt);
}

[[gnu::noinline]] void exec_fclose(ast_node *node) {
  int32_t n = eval_integer(file_number(node));
  if (n < 1 || n > max_files || !file_table[n].open) return;
  platform_close_file(file_table[n].stream);
  file_table[n] = file_slot{};
}

// The end of a call: the return block, the frame, the cached instances
// of the units declared inside.
void end_call(ast_node *call, ast_node *unit) {
  exec_stmts(call_returns(call));
  pop_frame();
  free_nested_insts(unit);
}

void exec_procedure_call(ast_node *call) {
  ast_node *unit = bind_call_args(call);
  exec_stmts(unit_decls(unit));
  if (int g = builtin_unit_offset(unit)) {
    call_prim_unit(g);
  } else {
    exec_stmts(unit_body(unit));
  }
  end_call(call, unit);
}

// Objects and the shape and light statements run through the scene
// layer's hook; without one they stop.
[[gnu::noinline]] void exec_object_call(ast_node *call) {
  if (object_stmt_hook) {
    object_stmt_hook(call);
    return;
  }
  ast_node *unit = called_unit(call_callee(call));
  if (int g = builtin_unit_offset(unit)) prim_not_available(g);
  unit_not_available("object", unit);
}

// The picture runs through the scene layer's hook; afterwards an anim
// moves on to its next frame.
[[gnu::noinline]] void exec_picture_call(ast_node *call) {
  ast_node *unit = called_unit(call_callee(call));
  if (!picture_stmt_hook) unit_not_available("picture", unit);
  picture_stmt_hook(call);
  if (animating) {
    if (current_frame_number == INT32_MAX) error_stop("Error - frame number too large\n");
    current_frame_number++;
  }
  set_slot_value(prim_offset(frame_number_index), make_integer_value(current_frame_number));
  free_nested_insts(unit);
}

[[gnu::noinline]] void exec_anim_call(ast_node *call) {
  current_frame_number = starting_frame;
  set_slot_value(prim_offset(frame_number_index), make_integer_value(current_frame_number));
  animating = 1;
  ast_node *unit = bind_call_args(call);
  exec_stmts(unit_decls(unit));
  exec_stmts(unit_body(unit));
  end_call(call, unit);
  animating = 0;
}

void exec_stmt(ast_node *node) {
  switch (node->kind) {
    case root:
      reserve_global_frame(node);
      exec_stmts(root_decls(node));
      exec_stmts(root_calls(node));
      return;
    case data_decl: {
      // A simple declaration without an initial value keeps its slot.
      // Those of the parameter and return sections of every call go
      // straight to their store.
      ast_node *name = data_ident(node);
      if (ident_attrs(name)->static_) return;
      if (data_bounds(node)) {
        exec_data_decl(node);
      } else if (ast_node *init = data_init(node)) {
        store_exp(name, ident_var_index(name), init);
      }
      return;
    }
    case procedure_decl:
    case function_decl:
    case shader_decl:
    case object_decl:
    case picture_decl:
    case anim_decl: exec_unit_decl(node); return;
    case assignment: {
      ast_node *target = assign_target(node);
      if (is_simple_target(target)) {
        store_exp(target, ident_var_index(target), assign_value(node));
      } else {
        exec_assignment(target, assign_value(node));
      }
      return;
    }
    case if_then_else:
      exec_stmts(eval_boolean(if_cond(node)) ? if_then(node) : if_else(node));
      return;
    case switch_: exec_switch(node); return;
    case while_loop:
      while (eval_boolean(while_cond(node))) exec_stmts(while_body(node));
      return;
    case for_loop: exec_for(node); return;
    case for_each: exec_for_each(node); return;
    case read_stmt:
    case readln_stmt: exec_read(io_items(node), node->kind == readln_stmt); return;
    case write_stmt:
    case writeln_stmt: exec_write(node); return;
    case fread_stmt:
    case freadln_stmt: exec_fread(node, node->kind == freadln_stmt); return;
    case fwrite_stmt:
    case fwriteln_stmt: exec_fwrite(node); return;
    case fclose_stmt: exec_fclose(node); return;
    case procedure_stmt: exec_procedure_call(node); return;
    case object_stmt: exec_object_call(node); return;
    case picture_stmt: exec_picture_call(node); return;
    case anim_stmt: exec_anim_call(node); return;
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

void set_run_resets_hook(void (*hook)()) { run_resets_hook = hook; }

void set_unit_stmt_hooks(void (*object_stmt)(ast_node *call),
                         void (*picture_stmt)(ast_node *call)) {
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
  if (run_resets_hook) run_resets_hook();
  reserve_global_frame(root);
  zero_declared_slots(root_decls(root));
  init_static_vars(root);
  exec_stmts(root);
}

void init_static_vars(ast_node *list) {
  for (ast_node *node = list; node; node = node->next) {
    switch (node->kind) {
      case root: init_static_vars(root_decls(node)); break;
      case procedure_decl:
      case function_decl:
      case shader_decl:
      case object_decl:
      case picture_decl:
      case anim_decl:
        init_static_vars(unit_params(node));
        init_static_vars(unit_decls(node));
        init_static_vars(unit_returns(node));
        break;
      case data_decl:
        if (ident_attrs(data_ident(node))->static_) {
          int tag = zero_value_tag(ident_attrs(data_ident(node))->form);
          if (tag >= 0) set_slot_value(ident_var_index(data_ident(node)), tagged_value(tag));
          exec_data_decl(node);
        }
        break;
      default: break;
    }
  }
}

void zero_declared_slots(const ast_node *decls) {
  for (const ast_node *d = decls; d; d = d->next) {
    if (d->kind != node_kind::data_decl || data_init(d)) continue;
    const ast_node *name = data_ident(d);
    const decl_attributes *attrs = ident_attrs(name);
    if (attrs->static_) continue;
    int tag = zero_value_tag(attrs->form);
    if (tag >= 0) set_slot_value(ident_var_index(name), tagged_value(tag));
  }
}

void exec_stmts(ast_node *list) {
  for (ast_node *node = list; node; node = node->next) exec_stmt(node);
}

void exec_assignment(ast_node *target, ast_node *exp) {
  const decl_attributes *attrs = attrs_of(target);
  bool unit_target = attrs && attrs->form && is_unit_kind(attrs->form->kind);
  bool whole_array = array_ref(target)->kind == identifier && ident_dims(array_ref(target)) > 0;
  if (whole_array) {
    assign_whole_array(target, exp);
    return;
  }
  int g = target_address(target);
  if (unit_target) {
    // A call through the target runs the unit stored here, in the frame
    // that declared it.
    stack_value v = eval_exp(exp);
    set_slot_value(g, v);
    if (v.value_tag == unit_tag && v.unit) {
      int from = exp->kind == identifier ? ident_var_index(exp) : -1;
      set_unit_binding(g, unit_value_binding(from, v.unit));
    }
    return;
  }
  store_exp(target, g, exp);
}
