// Freezing the arguments of a bound shader: when an object statement
// binds a shader, every variable its arguments read is replaced by the
// value it has then, so that rendering later sees the scene as it was
// when the shader was bound.
#pragma once

struct ast_node;

// Walks the expression and replaces each variable read, each min or max
// of an array and each dereference by a literal of its current value.
void freeze_exp_values(ast_node *exp);
// Freezes each argument of the shader call in a frame of the shader's
// static distance. An array or external argument stops the run.
void freeze_call_args(ast_node *call);
