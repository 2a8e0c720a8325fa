// The one list of the layers' per-thread records.
//
// Each layer keeps what a thread rewrites as it runs (the run stack and
// the shader flags, the shading context and so on) in one thread_local
// record of its own, and registers here, once, how that record is shared,
// made and reset. (A worker's stop and exit catchers and held console
// writes are its set-up, set before the makes and cleared after the
// resets by the worker's loop.) A thread that runs beside the main thread (a worker of a
// pixel batch) goes through the list as it starts and as it ends, and the
// main thread resets its records through it at each run's start; a new
// per-thread variable belongs in its layer's record and needs no other
// set-up.
#pragma once

struct thread_state_entry {
  // The record's layer; registering a layer again replaces its entry.
  const char *layer;
  // On the main thread as workers start: notes what their make copies
  // (the main thread keeps it unchanged until they end). May be null.
  void (*share)();
  // On a worker as it starts, lowest layer first: its record made from
  // what the main thread shared. May stop; the stop is the worker's
  // set-up's. May be null.
  void (*make)();
  // On a worker as it ends (however it ends, its make whole or not),
  // highest layer first, and on the main thread at a run's start: the
  // record as a thread holds it between batches. Must not stop. May be
  // null.
  void (*reset)();
};

// At most max_thread_states layers.
constexpr int max_thread_states = 16;
void register_thread_state(const thread_state_entry &entry);
// Drops a layer's entry (for tests that register one of their own).
void forget_thread_state(const char *layer);

void share_thread_states();
void make_thread_states();
void reset_thread_states();
