/*
 * Resets the expected entry count and maps global offsets 1 to 137 to indexes 0 to 136.
 */
#include "lang/core/prim_binding.h"

int prims_entry_count = 0;

void init_prim_tables() { prims_entry_count = prim_index_count; }

int prim_index_of_offset(int global_offset) {
  if (global_offset < 1 || global_offset > prim_index_count) return -1;
  return global_offset - 1;
}
