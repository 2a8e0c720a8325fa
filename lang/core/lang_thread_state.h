// The language's per-thread record.
#pragma once

#include "lang/core/stack_values.h"

#include <cstdint>

// An area of storage pinned to a frame (lang/core/stacks.h).
struct pinned_area {
  int owner;  // base of the frame the storage belongs to
  int end;    // the slot after the area
};

// What a thread that runs units rewrites as it runs them: the run stack's
// module state, with its pins, the flags of the shader being run or bound
// and the native stack's floor. The main thread's stack is made by
// init_stack, its floor by reset_params; a worker's are made by the
// thread-state list as the worker starts (the main thread's stack,
// entered by enter_copied_stack, and its own floor). The list's reset,
// as a worker ends and on the main thread at a run's start, clears the
// flags a stop may have left set; a worker leaves the stack it entered,
// the main thread keeps its own. A field is reached as directly as a thread_local variable of
// its own.
struct lang_thread_state {
  // The run stack (lang/core/stacks.h); only stacks.cpp writes it outside
  // the inline accessors there. The fields a push or a pop writes (base,
  // top, depth, the last serial) lie apart, with fields it only reads or
  // never touches between them: adjacent ones would be written as one
  // vector store, which costs more than two plain ones.
  stack_value *run_stack_slots;  // the array; slot 0 unused
  int run_stack_base;            // first slot of the current frame
  int run_stack_pin_count;       // storage areas pinned below the top
  uint64_t *run_frame_serials;   // by slot: the serial of the frame based
                                 // there, 0 where no frame is based
  int run_stack_top;             // next free slot
  int run_stack_pin_room;        // areas run_stack_pins has room for
  int64_t run_stack_capacity;    // slots allocated
  int run_stack_depth;           // frames on the stack

  // Set while a picture renders and while an object statement binds its
  // shader: shaders and the shading built-ins may run only then.
  bool renderer_active;
  // Set by the shader binding of object statements around the evaluation
  // of a bound shader call: run the shader's declarations but not its
  // body, and whether its returned value has an initial value (a known
  // colour).
  unsigned char shader_binding_only;
  unsigned char shader_colour_known;
  // The frozen argument values of the bound shader whose call is binding;
  // the arguments' frozen leaves read them.
  const stack_value *frozen_values;

  // The run stack's, continued: the serial of the latest frame pushed,
  // the pinned storage, in the order pinned (so by rising slots), and the
  // current frame's slots from its dynamic link on (slots + base + 1), so
  // that local k is run_frame_locals[k]: set with the base, and again
  // whenever the array moves.
  uint64_t run_last_frame_serial;
  pinned_area *run_stack_pins;
  stack_value *run_frame_locals;

  // The lowest native stack address a call may start from on this thread
  // (0 while unknown: no guard).
  uintptr_t native_stack_floor;

  // The run stack's, continued, on a thread that entered the main
  // thread's stack (enter_copied_stack): whether it did, and the first
  // slot of the room it was given in the main thread's array, where its
  // own frames lie (0 while the thread holds an array of its own).
  int run_stack_floor;
  bool run_stack_entered;
};
extern thread_local constinit lang_thread_state lang_thread;
