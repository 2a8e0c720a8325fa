// The one way tsl ends: flushes what is pending, runs the exit hooks and
// ends the process with a status.
#pragma once

// Ends the process with the given status (taken modulo 256): first the
// flush set by set_exit_flush, then the hooks of at_tsl_exit, latest
// first. Every exit path of tsl goes through here.
[[noreturn]] void tsl_exit(int status);

// A thread other than the main one does not end the process: while it
// has a catcher (not null), tsl_exit on it calls the catcher with the
// status, which must not return (it throws).
void catch_thread_exits(void (*catcher)(int status));

// The status that a close, Escape or an interrupt ends the process with:
// 0, the status of the stop whose message the windows are kept open for,
// or once an interrupt was caught with no such stop, 128 + its signal.
extern int quit_status;

// Hooks run by tsl_exit before the process ends (the display connection);
// at most a few, registered at start-up.
void at_tsl_exit(void (*hook)());

// The flush that tsl_exit runs before any hook (the console's pending
// line). One.
void set_exit_flush(void (*flush)());

// The hold that tsl_exit runs once, after the flush, before it ends the
// process with a nonzero status: it may keep the windows open for the user
// to read (an idle loop that ends by calling tsl_exit again, which then
// ends the process). It returns when there is nothing to hold. One.
void set_exit_hold(void (*hold)(int status));
