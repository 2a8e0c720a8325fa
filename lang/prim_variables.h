// The built-in state variables and procedures of kepl_prims.
//
// Every store into a built-in variable is followed by
// assign_prim_variable, which copies the new value into the render state
// that the scene, the pictures and the renderers read. The built-in
// procedures run in place of a body with their arguments in locals 1..
// of the current frame.
#pragma once

#include <string>

// The version of kepl_prims this executable reads.
constexpr float kepl_prims_version = 1.6f;

// Performs the effect of a new value stored at the global offset of a
// built-in state variable (version check, render state, colours).
void assign_prim_variable(int global_offset);

// Runs the built-in procedure whose name is at the global offset.
void call_prim_procedure(int global_offset);

// The name that kepl_prims gives the built-in unit at a global offset.
std::string prim_unit_name(int global_offset);

// Stops with "Error - the built-in ... can not run" and its second line.
[[noreturn]] void prim_not_available(int global_offset);
