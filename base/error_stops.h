// The process stops shared by every module: the run-time error stop,
// the case-not-handled stop and the failed-allocation stop.
//
// With the console window on the screen, every stop with a nonzero status
// (these and any other tsl_exit after a message) first keeps the console
// and the picture windows open, as the idle loop after a run does, until
// the user closes the console or a picture window or presses Escape; tsl
// then ends with the stop's status. Headless the stop ends tsl at once.
#pragma once

#include "platform/process_exit.h"  // tsl_exit, at_tsl_exit

// Ends the process after a run-time error message ("Error - ...") has been
// printed: exit status -1 (255 to the shell).
[[noreturn]] void fatal_exit();

// Prints a run-time error message ("Error - ...") and stops through
// fatal_exit.
[[noreturn]] void error_stop(const char *message);


// The idle stop after the run, or after a file that a run needs can not
// be found: windowed, tsl pumps events until the user closes it, then
// ends with the status given; headless, it ends with it at once.
[[noreturn]] void idle_stop(int status);

// What tsl_exit runs before a stop ends the process (set_exit_hold): a
// stop that printed its message keeps the console and the pictures on
// the screen until the user has read them, then ends with the stop's
// status; headless, or once the console was closed, it returns at once.
void hold_for_reading(int status);

// Runs before the idle loop of a stop or of idle_stop: the picture
// windows show what they hold back. At most four.
void at_stop_idle(void (*hook)());

// Prints the message and ends with status 1: the overflow or bad id of a
// window, buffer, image or stack table.
[[noreturn]] void table_stop(const char *message);

// "Case value not handled on line %d of file %s\n", exit status 3.
[[noreturn]] void case_not_handled(int line, const char *file);
#define CASE_NOT_HANDLED() case_not_handled(__LINE__, __FILE__)

// "Failed malloc on line %d of file %s\n", exit status 1.
[[noreturn]] void failed_malloc(int line, const char *file);
#define FAILED_MALLOC() failed_malloc(__LINE__, __FILE__)

// From now on a std::bad_alloc that nothing catches, on any thread, ends
// tsl with the failed-allocation stop (the text written before it written
// out) instead of aborting it.
void stop_uncaught_failed_allocations();

// A thread other than the main one does not stop the process: each stop
// above made on it (the message it would print and the status it would
// end with), and any tsl_exit on it (with no message), goes to the
// thread's catcher, which must not return (it throws). The main thread
// then makes the same stop through replay_stop.
using thread_stop_catcher = void (*)(const char *message, int status);
void catch_thread_stops(thread_stop_catcher catcher);
[[noreturn]] void replay_stop(const char *message, int status);

// The module name of a source path (its last path component), as the
// stops print it.
const char *module_file_name(const char *path);
