// The run start of tsl: the one ordered list of the run-time modules'
// resets, and the registration of the built-ins with the interpreter.
#pragma once

// The run-start resets of the run-time modules, in their order.
void reset_run_modules();

// Registers the run-start resets, the built-in handlers and the unit
// statement hooks with the interpreter; start-up calls it once.
void register_run_start();
