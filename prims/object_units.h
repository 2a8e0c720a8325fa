// Object and picture statements: running an object unit (or a shape or
// light statement) into the declaration being built, and a picture unit
// into the scene that its picture renders.
//
// An object unit called with argument values it was called with before,
// while the declaration made then is still live, instances that
// declaration again instead of rebuilding it (the instance cache).
#pragma once

struct ast_node;

// The statements, registered with the interpreter.
void exec_object_stmt(ast_node *call);
void exec_picture_stmt(ast_node *call);

// Enters both statements in the interpreter.
void register_object_units();
