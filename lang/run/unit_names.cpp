// The names of units in messages.
#include "lang/run/unit_names.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/data_types.h"
#include "lang/core/identifiers.h"
#include "lang/core/syntax_tree.h"

// Each link is tested before the next is followed, so a unit lacking an identifier, attributes or
// a recorded name is accepted too.
std::string unit_name(const ast_node *unit) {
  const ast_node *name = unit ? unit_ident(unit) : nullptr;
  const decl_attributes *attrs = name ? ident_attrs(name) : nullptr;
  return attrs && attrs->ident ? copy_id_name(attrs->ident) : std::string("?");
}

void unit_not_available(const char *what, const ast_node *unit) {
  console_printf("Error - the %s %s can not run\n", what, unit_name(unit).c_str());
  console_printf("        in this version of tsl.\n");
  // Must not return, since the header declares this function noreturn.
  fatal_exit();
}
