// Variable references of the syntax tree on the run-time stack.
#pragma once

#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"

// The global offset of the slot that an identifier node's address
// reaches from the current frame.
inline int ident_var_index(const ast_node *ref) {
  return var_index(ident_offset(ref), ident_static_hops(ref), ident_dynamic_hops(ref));
}
