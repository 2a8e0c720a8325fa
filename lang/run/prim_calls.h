// How the run time reaches the built-ins of kepl_prims: the built-ins
// layer registers a table with a row for each built-in procedure and
// function it runs, indexed by built-in number, and one hook for the
// stores into the built-in variables. The interpreter includes nothing of the built-ins.
#pragma once

#include "lang/core/prim_binding.h"
#include "lang/core/stack_values.h"
#include "lang/run/compiled.h"

#include <span>
#include <string>

// What a row of the built-ins table says of how its handler is called
// (prim_handler, compiled.h):
// - in_frame: in the built-in's own frame, bound as declared, as a body
//   runs; it may read its frame (get_local_*, its name's declaration) as
//   well as its arguments.
// - values: given its arguments as values only (the parameters, given or
//   by default, then the return variable as its section sets it), which
//   it reads before anything it does can push a frame; a call whose
//   arguments allow it is made without a frame. At most
//   max_prim_function_locals locals.
// - values_running_units: as values, for a function that runs units
//   (shaders, through the rays it casts): the depth of the calls counts
//   it as a frame of its own while it runs (or it is given one), so the
//   units it runs nest as deep as from a frame.
enum class prim_form { in_frame, values, values_running_units };

// Whether a built-in may run on any thread: one that writes nothing but
// its own frame and the running shading context is marked so (for the
// rest of the process), and a unit that calls it may be pure (purity.h).
enum class prim_threads { main_only, any };

// A row of the built-ins table: the built-in, its handler and how the
// handler is called.
struct prim_reg {
  prim_index index;
  prim_handler handler;
  prim_form form;
  prim_threads threads;
};

// Enters each row's handler for its built-in; a later row for the same
// built-in replaces it.
void register_prim_table(std::span<const prim_reg> rows);

// The handler of the built-in at the global offset when its row takes
// values (values or values_running_units), else null; and whether it
// runs units.
prim_handler prim_function_at(int global_offset);
bool prim_function_runs_units(int global_offset);

// The handler of the built-in at the global offset when its row calls it
// in its frame, else null.
prim_handler prim_frame_handler_at(int global_offset);

// Runs the built-in unit whose name is at the global offset in its
// frame, as its row says, its result (a function's) stored in its return
// variable; or stops with "the built-in ... can not run" when it has no
// handler or its frame can not be given as values.
void call_prim_unit(int global_offset);

// Runs a frame handler in the current frame, the frame of the built-in
// at the global offset, its result stored in local result_local when
// that is a local (a function's return variable).
void call_prim_frame_handler(prim_handler handler, int global_offset, int result_local);

// Runs a handler that takes values in the current frame, a built-in's of
// `locals` locals (at most max_prim_function_locals): given those
// locals, its result stored in local result_local.
void call_prim_function_in_frame(prim_handler handler, int global_offset, int locals,
                                 int result_local);

// What a procedure's handler returns: nothing that is stored.
inline stack_value no_prim_result() { return stack_value{}; }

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

