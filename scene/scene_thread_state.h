// The scene layer's per-thread record.
#pragma once

struct light_source;

// What a thread rewrites as it shades: the light that select_light chose
// last. Reset through the thread-state list (a worker's end, the main
// thread at a run's start), as are the thread's context pointers
// (thread_shade_context and shading_context, scene/shade_context.h),
// which go back to the picture's context.
struct scene_thread_state {
  light_source *current_light;
};
extern thread_local constinit scene_thread_state scene_thread;

// Registers the record with the thread-state list.
void register_scene_thread_state();
