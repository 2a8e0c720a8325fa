/*
 * Holds the built-ins' rows, variable readers and store hook, entered by registration and then
 * found by global offset. An offset that belongs to no built-in has a negative index and gives
 * null or false. A call of a built-in unit needs both its row and the declaration in its slot; the
 * row's form then decides whether the handler reads the frame itself or a copy of its locals.
 */
#include "lang/run/prim_calls.h"

#include "lang/core/stacks.h"
#include "lang/run/purity.h"
#include "lang/run/unit_names.h"

namespace {
prim_reg rows[prim_index_count];
prim_variable_reader readers[prim_index_count];
void (*variable_hook)(int) = nullptr;

// The built-in unit's declaration in its slot, or null.
const ast_node *prim_unit(int global_offset) {
  stack_value v = get_slot_value(global_offset);
  return v.value_tag == unit_tag ? v.unit : nullptr;
}

// The row of the built-in at the global offset, or null.
const prim_reg *row_at(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 ? &rows[index] : nullptr;
}
}  // namespace

void register_prim_table(std::span<const prim_reg> table) {
  for (const prim_reg &row : table) {
    rows[row.index] = row;
    if (row.threads == prim_threads::any) mark_prim_thread_safe(row.index);
  }
}

prim_handler prim_function_at(int g) {
  const prim_reg *row = row_at(g);
  // A row never registered is all zero, so its form reads as in_frame and the result is null.
  return row && row->form != prim_form::in_frame ? row->handler : nullptr;
}

bool prim_function_runs_units(int g) {
  const prim_reg *row = row_at(g);
  return row && row->form == prim_form::values_running_units;
}

prim_handler prim_frame_handler_at(int g) {
  const prim_reg *row = row_at(g);
  return row && row->form == prim_form::in_frame ? row->handler : nullptr;
}

void call_prim_frame_handler(prim_handler handler, int g, int result_local) {
  // Locals count from 1, so the handler's first argument is local 1.
  stack_value result = handler(lang_thread.run_frame_locals + 1, g);
  if (result_local >= 1) set_local(result_local, result);
}

void call_prim_function_in_frame(prim_handler handler, int g, int locals, int result_local) {
  stack_value args[max_prim_function_locals];
  // With 3 locals, locals 1 to 3 go to args[0] to args[2]; a larger count than the array holds
  // must be refused beforehand, as call_prim_unit does.
  for (int k = 1; k <= locals; k++) args[k - 1] = get_local(k);
  stack_value result = handler(args, g);
  set_local(result_local, result);
}

void call_prim_unit(int g) {
  const prim_reg *row = row_at(g);
  const ast_node *unit = prim_unit(g);
  const cunit *u = unit ? unit_of(unit) : nullptr;
  if (!row || !row->handler || !u) prim_not_available(g);
  if (row->form == prim_form::in_frame) {
    call_prim_frame_handler(row->handler, g, u->result_local);
    return;
  }
  // Checked before the handler runs: its result needs a return variable, and its locals must fit
  // the fixed array.
  if (u->result_local < 1 || u->frame_size > max_prim_function_locals) prim_not_available(g);
  call_prim_function_in_frame(row->handler, g, u->frame_size, u->result_local);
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
  // Until a hook is set, a store has no further effect.
  if (variable_hook) variable_hook(g);
}

std::string prim_unit_name(int g) { return unit_name(prim_unit(g)); }

void prim_not_available(int g) { unit_not_available("built-in", prim_unit(g)); }
