// The unparser: prints a parsed program back as KEPL-like source text,
// a debugging aid for the parser and its test oracle.
//
// Binary operators come out fully parenthesised, so the printed text
// shows how an expression was grouped. Identifier names go to the
// standard output stream, all other text through the console (which
// also writes to standard output, in order).
#pragma once

struct ast_node;

// Resets the scope stack and prints the root's declarations (the
// built-ins of kepl_prims are skipped).
void unparse_program(const ast_node *root);  // kept without a caller: a debugging aid
void unparse_decls(int indent, const ast_node *list);
void unparse_data_decl(int indent, const ast_node *decl);
void unparse_stmts(int indent, const ast_node *list);
void unparse_exp(int indent, const ast_node *exp);
void print_spaces(int n);
