// The program and declaration parser.
//
// parse_program resets the front end, reads the program's header (the
// "do" list of what to run), the built-ins of kepl_prims, then the
// program's own declarations with their includes, and turns the header
// into calls. This module also holds the declaration grammar: constants,
// variables, statics, enumerations, records and units with their
// parameter groups.
//
// While parsing, the parser mirrors the frames of the run-time stack:
// each declared variable reserves a slot, each unit declaration stores
// its node as a unit value in its name's slot and pushes a frame for its
// own scope. So the addresses the parser gives are the ones the
// interpreter uses, and calls find the declaration of their callee.
#pragma once

struct ast_node;

// Parses the program whose main file is open on the source stack: true
// and the root of the syntax tree, or false (root null) after an error
// report.
bool parse_program(ast_node **root);

// A declaration list, appended from *list / *tail; it ends at a token that
// starts no declaration.
bool parse_decls(ast_node **list, ast_node **tail);

// Frame slots of a declaration list: each data declaration its form's
// size, each unit declaration 1.
int count_decl_slots(const ast_node *list);

// Stops with the six-line message unless the list starts with exactly
// the number of built-ins that kepl_prims must declare.
void check_prims_count(const ast_node *list);

// The name of the configuration file.
constexpr const char *kepl_prims_name = "kepl_prims";
