/*
 * Defines the running thread's scene record and registers, under the name "scene", a reset that
 * points both shading contexts at the picture's context.
 */
#include "scene/scene_thread_state.h"

#include "platform/thread_states.h"
#include "scene/shade_context.h"

thread_local constinit scene_thread_state scene_thread = {};

namespace {
void reset_scene_thread_state() {
  scene_thread = {};
  thread_shade_context = &picture_shade_context;
  shading_context = &picture_shade_context;
}
}  // namespace

void register_scene_thread_state() {
  register_thread_state({"scene", nullptr, nullptr, reset_scene_thread_state});
}
