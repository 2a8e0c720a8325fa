// The names of units in messages: the name a unit declaration gives its
// unit, and the stop of a unit that can not run.
#pragma once

#include <string>

struct ast_node;

// The name that a unit declaration (by its identifier node) gives its unit; "?"
// without a unit or a name.
std::string unit_name(const ast_node *unit);

// Stops with "Error - the <what> <name> can not run" and the line
// "        in this version of tsl.".
[[noreturn]] void unit_not_available(const char *what, const ast_node *unit);
