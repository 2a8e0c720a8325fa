// Object and picture statements: running an object unit (or a shape or
// light statement) into the declaration being built, and a picture unit
// into the scene that its picture renders.
//
// An object unit called with argument values it was called with before,
// while the declaration made then is still live, instances that
// declaration again instead of rebuilding it (the instance cache).
#pragma once

struct ccall;

// The statements, registered with the interpreter.
void exec_object_stmt(const ccall *call);
void exec_picture_stmt(const ccall *call);

// Enters both statements in the interpreter, and the walks over the
// declarations they make in the previews.
void register_object_units();
