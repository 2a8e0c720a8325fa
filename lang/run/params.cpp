// Unit calls and parameter binding.
#include "lang/run/params.h"

#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "base/console.h"
#include "lang/core/data_types.h"
#include "base/error_stops.h"
#include "lang/core/identifiers.h"
#include "lang/run/inst_cache.h"
#include "lang/run/interpreter.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"

namespace {
// The native stack: where the run started and how much of it calls may
// use. Each nested KEPL call takes a few native frames of the statement
// and expression walkers.
uintptr_t native_stack_start = 0;
uintptr_t native_stack_budget = 0;

constexpr uintptr_t largest_budget = uintptr_t(256) << 20;

uintptr_t stack_budget() {
  rlimit limit{};
  uintptr_t size = uintptr_t(8) << 20;
  if (getrlimit(RLIMIT_STACK, &limit) == 0)
    size = limit.rlim_cur == RLIM_INFINITY ? largest_budget : uintptr_t(limit.rlim_cur);
  if (size > largest_budget) size = largest_budget;
  return size / 4 * 3;  // the rest for the built-ins and the renderers
}

void check_call_depth() {
  uintptr_t here = uintptr_t(__builtin_frame_address(0));
  if (native_stack_start > here && native_stack_start - here > native_stack_budget) {
    console_printf("Error - unit calls nested too deeply\n");
    fatal_exit();
  }
}

// The declaring frame of each unit value stored, by the global offset of
// its slot: a unit declared in a recursive unit has one declaring frame
// per level, so the base recorded in its declaration is only the latest.
// The frame's serial tells whether that frame still lives: a frame pushed
// later at the same base has another.
std::vector<unit_binding> unit_bindings;

// A call through a unit value whose declaring frame has ended would run
// in slots that other frames now own.
void check_declaring_frame(const unit_binding &binding) {
  if (binding.serial != 0 && frame_serial(binding.base) == binding.serial) return;
  console_printf("Error - the unit %s was called through a unit value\n",
                 unit_name(binding.unit).c_str());
  console_printf("        after the call that declared it had returned.\n");
  fatal_exit();
}

// The base of the frame that holds the callee's name: the new frame's
// static link (the callee's reference may reach it through dynamic hops).
// g is the global offset of that name.
int callee_scope_base(const ast_node *ref, int g) { return g - ident_offset(ref) + 1; }

// The unit a call runs, read from the callee's slot: a unit variable or
// parameter holds the unit it was given at this level of the run.
ast_node *unit_of_call(const ast_node *call, int g) {
  ast_node *callee = call_callee(call);
  stack_value v = get_slot_value(g);
  ast_node *unit = v.value_tag == unit_tag && v.unit ? v.unit : callee;
  if (unit == callee && callee && unit_stands_for(callee)) unit = unit_stands_for(callee);
  return unit;
}

bool is_unit_decl(const ast_node *node) {
  return node->kind >= node_kind::procedure_decl && node->kind <= node_kind::anim_decl;
}
}  // namespace

ast_node *called_unit(ast_node *callee) {
  return unit_stands_for(callee) ? unit_stands_for(callee) : callee;
}

std::string unit_name(const ast_node *unit) {
  const ast_node *name = unit ? unit_ident(unit) : nullptr;
  const decl_attributes *attrs = name ? ident_attrs(name) : nullptr;
  return attrs && attrs->ident ? copy_id_name(attrs->ident) : std::string("?");
}

void unit_not_available(const char *what, const ast_node *unit) {
  console_printf("Error - the %s %s can not run\n", what, unit_name(unit).c_str());
  console_printf("        in this version of tsl.\n");
  fatal_exit();
}

int builtin_unit_offset(const ast_node *unit) {
  const ast_node *name = unit_ident(unit);
  if (!name || !ident_attrs(name) || !ident_attrs(name)->builtin) return 0;
  return ident_offset(name);
}

void copy_unit_value(ast_node *target, ast_node *source) {
  unit_frame_size(target) = unit_frame_size(source);
  unit_decls(target) = unit_decls(source);
  unit_body(target) = unit_body(source);
  unit_stands_for(target) = source;
}

ast_node *bind_call_args(ast_node *call) {
  check_call_depth();
  const ast_node *ref = call_ref(call);
  int g = ident_var_index(ref);
  ast_node *unit = unit_of_call(call, g);
  ast_node *callee = call_callee(call) ? call_callee(call) : unit;
  if (unit != callee && unit_stands_for(callee) != unit) copy_unit_value(callee, unit);
  int size = unit_frame_size(callee) > unit_frame_size(unit) ? unit_frame_size(callee)
                                                             : unit_frame_size(unit);
  push_call_frame(callee_scope_base(ref, g), size);
  // Parameters and returned values are always given a value by the call
  // (an argument or their required initial value); the declarations
  // after "is" may have none.
  if (unit_decls(unit)) zero_declared_slots(unit_decls(unit));
  if (unit == callee) {
    exec_stmts(unit_params(callee));
    exec_stmts(unit_with_stmts(callee));
    exec_stmts(call_args(call));
    exec_stmts(unit_returns(callee));
    return unit;
  }
  // Through a unit value: the unit's own sections see its declaring
  // frame, the callee's sections and the arguments the caller's.
  int c = stack_slot(stack_base()).integer;
  unit_binding binding = unit_value_binding(g, unit);
  check_declaring_frame(binding);
  int d = binding.base;
  set_static_link(d);
  exec_stmts(unit_params(unit));
  exec_stmts(unit_with_stmts(unit));
  set_static_link(c);
  exec_stmts(unit_params(callee));
  exec_stmts(unit_with_stmts(callee));
  exec_stmts(call_args(call));
  set_static_link(d);
  exec_stmts(unit_returns(unit));
  set_static_link(c);
  exec_stmts(unit_returns(callee));
  set_static_link(d);
  return unit;
}

void set_unit_binding(int g, const unit_binding &binding) {
  if (g < 0) return;
  if (size_t(g) >= unit_bindings.size())
    unit_bindings.resize(size_t(g) + 1 + unit_bindings.size() / 2);
  unit_bindings[size_t(g)] = binding;
}

unit_binding declared_unit_binding(ast_node *unit, int base) {
  return unit_binding{unit, base, frame_serial(base)};
}

unit_binding unit_value_binding(int g, ast_node *unit) {
  if (g >= 0 && size_t(g) < unit_bindings.size() && unit_bindings[size_t(g)].unit == unit)
    return unit_bindings[size_t(g)];
  return declared_unit_binding(unit, unit_base(unit));
}

void free_nested_insts(ast_node *unit) {
  for (const ast_node *d = unit_decls(unit); d; d = d->next) {
    if (is_unit_decl(d) && unit_data(d)) free_unit_insts(unit_data(d)->serial);
  }
}

void reset_params() {
  init_inst_cache();
  unit_bindings.clear();
  native_stack_start = uintptr_t(__builtin_frame_address(0));
  native_stack_budget = stack_budget();
}
