// The interpreter: runs a parsed program.
#pragma once

struct ast_node;

// Runs the program whose syntax tree has the given root.
void interpret(ast_node *root);
