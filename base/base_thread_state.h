// The base layer's per-thread record.
#pragma once

#include <string>

// Where a thread's stops and console writes go while it runs beside the
// main thread. They are the thread's set-up rather than state it
// rewrites: set by a worker's set-up (catch_thread_stops,
// hold_console_writes) before the thread-state list makes the layers'
// records, and cleared by the worker's end after the list has reset them
// (scene/threads/pixel_batches.cpp), so the list's walks leave them alone.
struct base_thread_state {
  // Where the thread's stops go instead of ending the process (null: they
  // end it).
  void (*stop_catcher)(const char *message, int status);
  // Where the thread's console writes are held, when they are.
  std::string *held_writes;
};
extern thread_local constinit base_thread_state base_thread;  // in error_stops.cpp
