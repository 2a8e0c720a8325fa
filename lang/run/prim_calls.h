// How the run time reaches the built-ins of kepl_prims: the built-ins
// layer registers a handler for each built-in procedure and function it
// runs, indexed by built-in number, and one hook for the stores into the
// built-in variables. The interpreter includes nothing of the built-ins.
#pragma once

#include "lang/core/prim_binding.h"
#include "lang/core/stack_values.h"
#include "lang/run/compiled.h"

#include <string>

// A handler runs a built-in procedure or function in place of a body, in
// the built-in's own frame: its arguments are locals 1.., and a function
// stores its result in its return variable. Given the built-in's global
// offset.
using prim_handler = void (*)(int global_offset);

// Enters the handler of a built-in; a later call replaces it.
void register_prim_handler(prim_index index, prim_handler handler);

// Enters the handler of a built-in that writes nothing but its own frame
// and the running shading context, and marks the built-in so (for the
// rest of the process): a unit that calls it may be pure (purity.h) and
// run on any thread.
void register_thread_safe_prim(prim_index index, prim_handler handler);

// A handler of a built-in function that is given its arguments as values
// and gives its result (prim_function, compiled.h): args[k - 1] holds
// local k of the built-in's frame as the call binds it (the parameters,
// given or by default, then the return variable as its section sets it),
// for at most max_prim_function_locals locals. It reads them before
// anything it does can push a frame.

// Whether the function runs units (shaders, through the rays it casts):
// such a one is called in a frame of its own, as a unit, so the units it
// runs nest as deep as from a frame. One that runs none is called
// without a frame when its arguments allow it.
enum class prim_units { runs_none, runs_units };

// Enters the function handler of a built-in, as register_prim_handler and
// register_thread_safe_prim enter handlers.
void register_prim_function(prim_index index, prim_function function, prim_units units);
void register_thread_safe_prim_function(prim_index index, prim_function function,
                                        prim_units units);

// The function handler registered for the built-in at the global offset,
// or null, and whether it runs units.
prim_function prim_function_at(int global_offset);
bool prim_function_runs_units(int global_offset);

// Runs the built-in unit whose name is at the global offset in its
// frame: its handler, or its function handler (given the frame's locals,
// its result stored in its return variable), or the stop "the built-in
// ... can not run" when it has neither.
void call_prim_unit(int global_offset);

// The handler registered for the built-in at the global offset, or null.
prim_handler prim_handler_at(int global_offset);

// Runs a function handler in the current frame, a built-in's of `locals`
// locals (at most max_prim_function_locals): given those locals, its
// result stored in local result_local.
void call_prim_function_in_frame(prim_function function, int locals, int result_local);

// The hook that performs the effect of a new value stored at the global
// offset of a built-in state variable.
void set_prim_variable_hook(void (*hook)(int global_offset));

// Called after every store into a built-in variable.
void assign_prim_variable(int global_offset);

// A built-in variable whose value a running program reads through a
// reader of the built-ins layer rather than from its slot: a reader,
// given the global offset, gives the value. Readers are entered before a
// program is translated; a program read of the variable by its name
// calls the reader (prim_variable_reader, compiled.h).
void register_prim_variable_reader(prim_index index, prim_variable_reader reader);
// The reader of the built-in variable at a global offset, or null.
prim_variable_reader prim_variable_reader_at(int global_offset);

// The name that kepl_prims gives the built-in unit at a global offset.
std::string prim_unit_name(int global_offset);

// Stops with "Error - the built-in ... can not run" and its second line.
[[noreturn]] void prim_not_available(int global_offset);

