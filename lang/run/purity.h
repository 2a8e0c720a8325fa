// Which units run with no effect outside their own frames, so that a
// thread other than the main one may run them on a copy of the run stack.
//
// A unit is pure when running it assigns nothing but its own locals and
// parameters and those of the frames it pushes (no global, static or
// enclosing unit's variable, nothing through an external parameter, no
// built-in variable and no unit variable; a for each stores into the
// array it walks, as well as its counter), declares no unit, has no read
// or write statement and opens or asks no file, and calls only units
// that are pure themselves, by name: procedures, functions and shaders
// declared in the program, and the built-ins marked safe to run on any
// thread (their rows' prim_threads::any, prim_calls.h). A call through a
// unit value and an object, picture or anim statement are impure.
// Recursion is sound: a unit is pure when no unit it reaches has an
// effect of its own.
//
// Each unit is decided once, from its declaration; the answer is kept on
// its compiled unit, and a bound shader's on its call.
#pragma once

#include "lang/core/prim_binding.h"
#include "lang/run/compiled.h"

// Whether running the unit of the declaration is pure.
bool pure_unit(const ast_node *decl);

// Whether a bound shader's call is pure: its callee and its arguments.
// Decided when the call is translated (ccall::pure).
bool pure_bound_call(const ast_node *call);

// Marks a built-in whose handler writes nothing but its own frame and
// the running shading context, so that a unit calling it may be pure.
// register_prim_table marks those whose rows say so; the rest are not.
void mark_prim_thread_safe(prim_index index);

// Forgets what the last translation decided (shadow_black.h's answers
// too).
void reset_purity();
