// The built-in functions of kepl_prims that answer about the display, the
// current transformation, the mouse, the keyboard and the clock.
//
// A built-in function is called like any function: its arguments are
// bound in locals 1.. of its frame and it stores its result, with its
// tag, in the local after them (its return variable).
#pragma once

// Set while a picture runs to be copied into an image: the picture keeps
// its colour buffer.
extern bool picture_to_image_active;

// Run-start reset.
void init_eval_prims();

// Registers the built-in functions run here.
void register_prim_functions();
