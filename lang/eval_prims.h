// The built-in functions of kepl_prims: the dispatcher that runs them in
// place of a body, and the flag that says a renderer is shading.
//
// A built-in function is called like any function: its arguments are
// bound in locals 1.. of its frame and it stores its result, with its
// tag, in the local after them (its return variable).
#pragma once

// Set while a picture renders and while an object statement binds its
// shader: shaders and the shading built-ins may run only then.
extern bool renderer_active;

// Run-start reset.
void init_eval_prims();

// Runs the built-in function whose name is at the global offset, in the
// current frame.
void call_prim_function(int global_offset);

// The built-in functions that answer about the display, the current
// transformation, the mouse, the keyboard and the clock.
void prim_function_dispatch(int global_offset);
