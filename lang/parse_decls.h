// The program and declaration parser.
#pragma once

struct ast_node;

// Parses the program whose main file is open on the source stack: true
// and the root of the syntax tree, or false after an error report.
bool parse_program(ast_node **root);
