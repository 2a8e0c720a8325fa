// Unit calls and parameter binding.
#include "lang/run/params.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/call_plans.h"
#include "lang/core/data_types.h"
#include "lang/core/identifiers.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/core/var_refs.h"
#include "lang/run/eval_exps.h"
#include "lang/run/inst_cache.h"
#include "lang/run/interpreter.h"

#include <cstdint>
#include <sys/resource.h>
#include <vector>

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

// ---- plans of calls that bind constants ----

// The value that storing a literal gives its slot, as the statement
// would store it; false for anything but a literal.
bool literal_value(ast_node *exp, stack_value &v) {
  using enum node_kind;
  switch (exp->kind) {
    case integer_lit: v = make_integer_value(lit_integer(exp)); return true;
    case scalar_lit: v = make_scalar_value(lit_scalar(exp)); return true;
    case vector_lit: v = make_vector_value(vec3{lit_x(exp), lit_y(exp), lit_z(exp)}); return true;
    case boolean_lit: v = make_boolean_value(eval_boolean(exp)); return true;
    case char_lit:
    case complex_lit: v = eval_exp(exp); return true;
    default: return false;
  }
}

// The local of the new frame that a name stores into: a plain variable
// of the frame itself, neither static, built-in, array nor unit.
bool frame_local(const ast_node *name, int &local) {
  if (name->kind != node_kind::identifier || ident_indexes(name) || ident_dims(name) > 0)
    return false;
  if (ident_static_hops(name) != 0 || ident_dynamic_hops(name) != 0) return false;
  const decl_attributes *attrs = ident_attrs(name);
  if (!attrs || attrs->static_ || attrs->builtin || !attrs->form) return false;
  type_kind kind = attrs->form->kind;
  if (kind == type_kind::array || (kind >= type_kind::procedure && kind <= type_kind::anim))
    return false;
  local = ident_offset(name);
  return true;
}

// The stores of one statement of a section; false when it is not a
// store of a literal into the frame.
bool add_constant_store(ast_node *stmt, std::vector<plan_store> &stores) {
  int local;
  stack_value v;
  if (stmt->kind == node_kind::data_decl) {
    if (data_bounds(stmt) || !frame_local(data_ident(stmt), local)) return false;
    if (!data_init(stmt)) return true;  // keeps its slot
    if (!literal_value(data_init(stmt), v)) return false;
  } else if (stmt->kind == node_kind::assignment) {
    if (!frame_local(assign_target(stmt), local) || !literal_value(assign_value(stmt), v))
      return false;
  } else {
    return false;
  }
  stores.push_back(plan_store{local, v});
  return true;
}

// The clearing of the declared slots without an initial value.
bool add_cleared_stores(const ast_node *decls, std::vector<plan_store> &stores) {
  for (const ast_node *d = decls; d; d = d->next) {
    if (d->kind != node_kind::data_decl || data_init(d)) continue;
    const ast_node *name = data_ident(d);
    const decl_attributes *attrs = ident_attrs(name);
    if (attrs->static_) continue;
    int tag = zero_value_tag(attrs->form);
    if (tag < 0) continue;
    if (ident_static_hops(name) != 0 || ident_dynamic_hops(name) != 0) return false;
    stores.push_back(plan_store{ident_offset(name), tagged_value(tag)});
  }
  return true;
}

void add_section(call_plan &plan, int section, ast_node *list) {
  plan.first[section] = int(plan.stores.size());
  bool constant = true;
  if (section == cleared_slots) {
    constant = add_cleared_stores(list, plan.stores);
  } else {
    for (ast_node *s = list; s && constant; s = s->next)
      constant = add_constant_store(s, plan.stores);
  }
  if (!constant) plan.stores.resize(size_t(plan.first[section]));
  plan.constant[section] = constant;
  plan.last[section] = int(plan.stores.size());
}

call_plan *make_call_plan(ast_node *call, ast_node *unit) {
  call_plan *plan = new call_plan;
  plan->unit = unit;
  plan->decls = unit_decls(unit);
  plan->args = call_args(call);
  add_section(*plan, cleared_slots, unit_decls(unit));
  add_section(*plan, param_section, unit_params(unit));
  add_section(*plan, with_section, unit_with_stmts(unit));
  add_section(*plan, arg_section, call_args(call));
  add_section(*plan, return_section, unit_returns(unit));
  return plan;
}

// The plan of a call of a fixed callee, made at its first call; null
// when the call does not match what its plan was made from.
const call_plan *plan_of_call(ast_node *call, ast_node *unit) {
  const call_plan *plan = call_binding_plan(call);
  if (!plan) {
    set_call_binding_plan(call, make_call_plan(call, unit));
    plan = call_binding_plan(call);
  }
  if (plan->unit != unit || plan->decls != unit_decls(unit) || plan->args != call_args(call))
    return nullptr;
  return plan;
}

// One section of the binding: its constant stores, or its statements.
inline void bind_section(const call_plan &plan, int section, ast_node *list) {
  if (!plan.constant[section]) {
    if (section == cleared_slots) {
      zero_declared_slots(list);
    } else {
      exec_stmts(list);
    }
    return;
  }
  for (int i = plan.first[section]; i < plan.last[section]; i++)
    set_local(plan.stores[size_t(i)].local, plan.stores[size_t(i)].value);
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
  // A call of a fixed callee binds through its plan: the same sections
  // in the same order, the constant ones copied.
  if (unit == callee && call_callee(call)) {
    if (const call_plan *plan = plan_of_call(call, unit)) {
      bind_section(*plan, cleared_slots, unit_decls(unit));
      bind_section(*plan, param_section, unit_params(unit));
      bind_section(*plan, with_section, unit_with_stmts(unit));
      bind_section(*plan, arg_section, call_args(call));
      bind_section(*plan, return_section, unit_returns(unit));
      return unit;
    }
  }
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
