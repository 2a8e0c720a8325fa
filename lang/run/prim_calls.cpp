#include "lang/run/prim_calls.h"

#include "lang/core/stacks.h"
#include "lang/run/params.h"
#include "lang/run/purity.h"

namespace {
prim_handler handlers[prim_index_count];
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

prim_handler prim_handler_at(int g) {
  int index = prim_index_of_offset(g);
  return index >= 0 ? handlers[index] : nullptr;
}

void call_prim_unit(int g) {
  prim_handler handler = prim_handler_at(g);
  if (!handler) prim_not_available(g);
  handler(g);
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
