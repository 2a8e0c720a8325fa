// The built-in state variables and procedures of kepl_prims.
//
// Every store into a built-in variable is followed by
// assign_prim_variable, which copies the new value into the render state
// that the scene, the pictures and the renderers read. The built-in
// procedures run in place of a body with their arguments in locals 1..
// of the current frame.
#pragma once

// The version of kepl_prims this executable reads.
constexpr float kepl_prims_version = 1.6f;

#include <cstdint>

// The size that the program asks of new picture windows (width, height);
// the current window's own size is picture_width and picture_height.
extern int32_t requested_width, requested_height;

// Performs the effect of a new value stored at the global offset of a
// built-in state variable (version check, render state, colours): the
// run time's hook after every store into a built-in variable.
void assign_prim_state(int global_offset);

// Registers the variable hook and the built-in procedures run here.
void register_prim_variables();
