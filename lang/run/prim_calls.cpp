#include "lang/run/prim_calls.h"

#include "lang/core/stacks.h"
#include "lang/run/params.h"
#include "lang/run/purity.h"

namespace {
prim_handler handlers[prim_index_count];
prim_function functions[prim_index_count];
bool functions_run_units[prim_index_count];
prim_variable_reader readers[prim_index_count];
void (*variable_hook)(int) = nullptr;

// The built-in unit's declaration in its slot, or null.
const ast_node *prim_unit(int global_offset) {
  stack_value v = get_slot_value(global_offset);
  return v.value_tag == unit_tag ? v.unit : nullptr;
}
}  // namespace

void register_prim_handler(prim_index index, prim_handler handler) {
  handlers[index] = handler;
}

void register_thread_safe_prim(prim_index index, prim_handler handler) {
  register_prim_handler(index, handler);
  mark_prim_thread_safe(index);
}

void register_prim_function(prim_index index, prim_function function, prim_units units) {
  functions[index] = function;
  functions_run_units[index] = units == prim_units::runs_units;
}

void register_thread_safe_prim_function(prim_index index, prim_function function,
                                        prim_units units) {
  register_prim_function(index, function, units);
  mark_prim_thread_safe(index);
}

prim_handler prim_handler_at(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 ? handlers[index] : nullptr;
}

prim_function prim_function_at(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 ? functions[index] : nullptr;
}

bool prim_function_runs_units(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 && functions_run_units[index];
}

void call_prim_function_in_frame(prim_function function, int locals, int result_local) {
  stack_value args[max_prim_function_locals];
  for (int k = 1; k <= locals; k++) args[k - 1] = get_local(k);
  stack_value result = function(args);
  set_local(result_local, result);
}

void call_prim_unit(int g) {
  if (prim_handler handler = prim_handler_at(g)) {
    handler(g);
    return;
  }
  prim_function function = prim_function_at(g);
  const ast_node *unit = prim_unit(g);
  const cunit *u = unit ? unit_of(unit) : nullptr;
  if (!function || !u || u->result_local < 1 || u->frame_size > max_prim_function_locals)
    prim_not_available(g);
  call_prim_function_in_frame(function, u->frame_size, u->result_local);
}

void set_prim_variable_hook(void (*hook)(int)) { variable_hook = hook; }

void register_prim_variable_reader(prim_index index, prim_variable_reader reader) {
  readers[index] = reader;
}

prim_variable_reader prim_variable_reader_at(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 ? readers[index] : nullptr;
}

void assign_prim_variable(int g) {
  if (variable_hook) variable_hook(g);
}

std::string prim_unit_name(int g) { return unit_name(prim_unit(g)); }

void prim_not_available(int g) { unit_not_available("built-in", prim_unit(g)); }
