// The statement parser: assignments, calls with their "with" and
// "return" blocks, shader bindings, if, switch, while, for, for each and
// the console and file input and output statements.
#pragma once

#include "lang/core/syntax_tree.h"

// Statements while the current token can start one (an empty list is
// allowed). `enclosing` is the unit's declaration kind or, inside a
// call's blocks, the call's statement kind: it decides which units may
// be called.
bool parse_stmts(ast_node **list, node_kind enclosing);

// One statement, chosen by its first token.
bool parse_stmt(ast_node **node, node_kind enclosing);

// True when the current token can start a statement.
bool starts_stmt();
