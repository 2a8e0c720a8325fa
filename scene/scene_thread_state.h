// The scene layer's per-thread record.
#pragma once

#include <cstdint>

struct shade_context;

// A walk's mark in an instance's mailbox: the number of the last walk ray
// tested against it, 1 .. max_ray_mailbox (0: none). Two bytes, as there
// is one for every instance record on every thread that walks them; the
// walks empty their thread's mailboxes when their numbers run out.
using ray_mailbox = std::uint16_t;
constexpr unsigned max_ray_mailbox = UINT16_MAX;

// What a thread that shades points or walks the ray tracer's instances
// rewrites as it runs: which shading context it builds points in and
// which it shades, and which mailboxes its walks mark. Defined in
// coords.cpp. The contexts are reset by the thread-state list (as a
// worker ends and on the main thread at a run's start) to the picture's
// context; the mailboxes are the main thread's as its records are made
// (ray_objects.cpp) and a worker's own from use_thread_ray_mailboxes,
// which the ray tracer's make calls, so the list's reset leaves them.
struct scene_thread_state {
  // The thread's own context, in which its renderers build the points they
  // shade: the picture's on the main thread, a worker's own copy of it on
  // a worker.
  shade_context *own_context;
  // The walks' mailboxes (scene/ray_objects.h).
  ray_mailbox *ray_mailboxes;
  // The context being shaded, which the shading built-ins read: the
  // point's that the shading entry was given, or a secondary ray's;
  // outside them the thread's own.
  shade_context *shading_context;
};
extern thread_local constinit scene_thread_state scene_thread;
