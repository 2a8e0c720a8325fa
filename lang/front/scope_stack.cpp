// The scope stack and the three parts of an identifier's address.
#include "lang/front/scope_stack.h"

#include "base/console.h"
#include "base/error_stops.h"

#include <cstdio>

// Both flags persist across lookups: lookup_id reads them without clearing them.
bool scope_skip_innermost = false;
bool scope_no_dynamic = false;

namespace {
struct scope_level {
  symbol_table *table;
  int value;  // static: next free offset; dynamic: the callee's static level
};

// Static levels fill slots 1 to static_count and dynamic levels follow directly, so with 2 static
// and 3 dynamic levels slot 5 is innermost. Slot 0 stays unused.
scope_level levels[scope_stack_size + 1];  // levels[1] is the global scope
int static_count = 0;
int dynamic_count = 0;

[[noreturn]] void scope_error(const char *line1, const char *line2) {
  console_printf("%s", line1);
  if (line2) console_printf("%s", line2);
  fatal_exit();
}

// The unit's own symbol table; stops when the name is no unit.
symbol_table *unit_table(const decl_attributes *unit, const char *name_format) {
  const data_form *form = unit->form;
  // The range test relies on the order of type_kind: each kind from procedure through anim must be
  // a unit. A null form is refused here too, before it is dereferenced.
  if (!form || form->kind < type_kind::procedure || form->kind > type_kind::anim) {
    console_printf("Error - can not push the scope of\n");
    console_printf(name_format, unit->ident ? unit->ident->name.c_str() : "");
    console_printf("        because it is of the wrong type\n");
    fatal_exit();
  }
  return form->symbols;
}

// Fills the slot above the top but leaves the counts alone; the caller must raise static_count or
// dynamic_count afterwards, or the level stays invisible.
void push_level(symbol_table *table, int value) {
  if (static_count + dynamic_count >= scope_stack_size) {
    scope_error("Error - scope stack overflow\n", nullptr);
  }
  scope_level &level = levels[static_count + dynamic_count + 1];
  level.table = table;
  level.value = value;
}

// Drops the table pointer without freeing the table, which the unit's form still refers to.
void clear_level(int n) { levels[n] = scope_level{}; }

// The attributes of name in a level, or null.
decl_attributes *find_in_level(int n, const std::string &name) {
  id *ident;
  if (!levels[n].table || !symbol_table_lookup(levels[n].table, name, &ident)) return nullptr;
  return get_decl_attributes(get_id_value(ident));
}

// A name in dynamic level n counts only when it is a parameter.
decl_attributes *find_parameter(int n, const std::string &name) {
  // A name that is no parameter counts as missing, so the search goes on to the next level instead
  // of stopping here.
  decl_attributes *attrs = find_in_level(n, name);
  return attrs && attrs->parameter ? attrs : nullptr;
}

id_address local_address(const decl_attributes *attrs) {
  // Static variables live in the global frame, static_count - 1 links away: 2 hops from level 3.
  if (attrs->static_) return {attrs->offset, static_count - 1, 0};
  return {attrs->offset, 0, 0};
}
}  // namespace

void init_scope_stack() {
  for (int n = 0; n <= scope_stack_size; n++) clear_level(n);
  static_count = 1;
  dynamic_count = 0;
  levels[1].table = new_symbol_table();
  levels[1].value = 1;
  scope_skip_innermost = false;
  scope_no_dynamic = false;
}

void reset_scope_stack() {
  // Level 1 keeps its table and next offset, so global declarations survive; the lookup flags are
  // untouched as well.
  for (int n = 2; n <= scope_stack_size; n++) clear_level(n);
  static_count = 1;
  dynamic_count = 0;
}

id_address store_id(const std::string &name, decl_attributes *attrs) {
  if (dynamic_count > 0) {
    scope_error("Error - can not store ids when dynamic \n", "        scope level <> 0\n");
  }
  id *ident = symbol_table_insert(levels[static_count].table, name);
  set_id_value(ident, register_decl_attributes(attrs));
  attrs->ident = ident;
  // Other kinds are registered under their name but take no storage, hence the zero address.
  if (attrs->kind != decl_kind::variable) return {0, 0, 0};
  int storage = attrs->static_ ? 1 : static_count;
  attrs->level = storage;
  attrs->offset = levels[storage].value;
  // With static_count 3 and next offset 5, a variable of size 3 gets {5, 0, 0} and the next offset
  // becomes 8. A static one draws on level 1 instead and gets 2 static hops. Without a form the
  // size counts as 1.
  levels[storage].value += attrs->form ? attrs->form->size : 1;
  return {attrs->offset, static_count - storage, 0};
}

bool lookup_id(const std::string &name, decl_attributes **attrs, id_address *address) {
  int innermost = static_count + dynamic_count;
  decl_attributes *found = nullptr;
  int found_level = 0;
  bool search_dynamic = dynamic_count > 0 && !scope_no_dynamic;
  if (search_dynamic) {
    // Dynamic levels come first, innermost outwards, so a called unit's parameter hides a static
    // name. With one dynamic level and the skip flag set, this loop does not run.
    for (int n = scope_skip_innermost ? innermost - 1 : innermost; n > static_count && !found; n--) {
      if ((found = find_parameter(n, name))) found_level = n;
    }
  }
  for (int n = static_count; n >= 1 && !found; n--) {
    if ((found = find_in_level(n, name))) found_level = n;
  }
  if (!found && search_dynamic && scope_skip_innermost) {
    if ((found = find_parameter(innermost, name))) found_level = innermost;
  }
  // On failure neither output is written.
  if (!found) return false;
  *attrs = found;
  // The order of the cases matters. A name at or outside the callee's static level is reached by
  // static links from the callee's frame: callee level 2 and name level 1 give 2 static hops, no
  // dynamic ones. A parameter in slot 4 with slot 5 innermost takes 1 dynamic hop. Otherwise all
  // dynamic links come first, then static_count - found_level static ones.
  if (found->static_) {
    *address = {found->offset, static_count - 1, dynamic_count};
  } else if (dynamic_count > 0 && found->level <= levels[innermost].value) {
    *address = {found->offset, levels[innermost].value - found->level + 1, 0};
  } else if (found_level > static_count) {
    *address = {found->offset, 0, innermost - found_level};
  } else {
    *address = {found->offset, static_count - found_level, dynamic_count};
  }
  return true;
}

bool lookup_local_id(const std::string &name, decl_attributes **attrs, id_address *address) {
  decl_attributes *found = find_in_level(static_count, name);
  if (!found) return false;
  *attrs = found;
  *address = local_address(found);
  return true;
}

void push_static_scope(const decl_attributes *unit) {
  // Dynamic levels sit right above the static ones, so raising static_count now would turn the
  // first of them into a static level.
  if (dynamic_count > 0) {
    scope_error("Error - can not push a new static scope until\n",
                "        all dynamic scopes have been popped. \n");
  }
  symbol_table *table = unit_table(unit, "       %s\n");
  push_level(table, 1);
  static_count++;
}

void pop_static_scope() {
  if (dynamic_count > 0) {
    scope_error("Error - can not pop a static scope until\n",
                "        all dynamic scopes are popped off\n");
  }
  // Level 1, the global scope, can't be popped.
  if (static_count <= 1) scope_error("Error - scope stack underflow\n", nullptr);
  clear_level(static_count--);
}

void push_dynamic_scope(const decl_attributes *unit) {
  symbol_table *table = unit_table(unit, "        %s\n");
  // Here value holds the unit's static level, not an offset; lookup_id compares it with the level
  // of the name found.
  push_level(table, unit->level);
  dynamic_count++;
}

void pop_dynamic_scope() {
  if (dynamic_count == 0) scope_error("Error - scope stack underflow\n", nullptr);
  // The index uses the count before the decrement: with 2 static levels and 1 dynamic, slot 3 is
  // cleared.
  clear_level(static_count + dynamic_count--);
}

int static_scope_level() { return static_count; }
int dynamic_scope_level() { return dynamic_count; }

void print_scope_stack() {
  const char *rule = "---------------------------\n";
  console_printf("scope_stack:\n");
  for (int n = static_count + dynamic_count; n >= 1; n--) {
    const symbol_table *table = levels[n].table;
    if (!table || symbol_table_count(table) == 0) continue;
    console_printf("%s", rule);
    print_symbol_table(table);
  }
  console_printf("%s\n", rule);
}
