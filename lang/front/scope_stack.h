// The parser's scope stack: where a name is declared and how it is
// reached at run time.
//
// Static levels (1..16, level 1 the global scope) hold the symbol tables
// of the units being declared. Dynamic levels sit above them while a call
// is parsed: they hold the called unit's table, so its parameters can be
// named in the call's arguments, "with" block and "return" block. A name
// resolves into an address: its offset in a frame, the static links to
// follow, and the dynamic links to follow first.
#pragma once

#include "lang/core/data_types.h"

#include <string>

constexpr int scope_stack_size = 16;  // static plus dynamic levels

struct id_address {
  int offset;
  int static_hops;
  int dynamic_hops;
};

// Lookup flags set by the parsers. skip_innermost: resolve outside the
// innermost dynamic level, searching it (parameters only) as a last
// resort. no_dynamic: search no dynamic level.
extern bool scope_skip_innermost;
extern bool scope_no_dynamic;

// Static level 1 with a new global table and next offset 1, no dynamic
// level, both flags clear. Runs before each parse.
void init_scope_stack();
// Back to static level 1 and no dynamic level.
void reset_scope_stack();

// Declares name in the current static level and registers attrs: a
// variable gets storage (in level 1 when static). Stops while a dynamic
// level is open.
id_address store_id(const std::string &name, decl_attributes *attrs);
// Resolves a use of name.
bool lookup_id(const std::string &name, decl_attributes **attrs, id_address *address);
// Resolves name in the current static level only.
bool lookup_local_id(const std::string &name, decl_attributes **attrs, id_address *address);

// The unit's own table becomes the next static level (next offset 1).
void push_static_scope(const decl_attributes *unit);
void pop_static_scope();
// The called unit's table becomes the next dynamic level.
void push_dynamic_scope(const decl_attributes *unit);
void pop_dynamic_scope();

int static_scope_level();
int dynamic_scope_level();

// Writes the listed names of each level, innermost first, to standard
// output (a debugging aid).
void print_scope_stack();  // kept without a caller: a debugging aid
