// The language's per-thread record as the thread-state list makes and
// resets it: a thread beside the main one starts on the main thread's
// stack, pins included, with its own native guard and its shader flags
// clear, and its reset clears the flags a stop may have left set; a
// worker's reset leaves the stack it entered, the main thread's at a
// run's start keeps its own.
#include "platform/thread_states.h"
#include "lang/core/lang_thread_state.h"
#include "lang/core/stacks.h"
#include "lang/run/params.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
class RunStateThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    init_stack();
    register_lang_thread_state();
  }
  void TearDown() override {
    forget_thread_state("lang");
    init_stack();
  }
};

// The main thread's stack: a frame whose callee pinned storage to it,
// the callee's frame still on top.
struct pinned_stack {
  int caller_base = 0;
  int pinned_end = 0;
  int callee_base = 0;
};
pinned_stack push_pinned_stack() {
  pinned_stack s;
  push_call_frame(stack_base(), 2);
  s.caller_base = stack_base();
  push_call_frame(stack_base(), 1);
  s.callee_base = stack_base();
  reserve_slots(5);
  pin_storage(s.caller_base);
  s.pinned_end = stack_top();
  return s;
}

TEST_F(RunStateThreads, AWorkerStartsOnACopyEachTimeItIsMade) {
  const pinned_stack s = push_pinned_stack();
  const int top = stack_top(), depth = stack_depth();
  lang_thread.renderer_active = true;  // the main thread's, as a picture renders
  share_thread_states();
  std::thread([&] {
    EXPECT_EQ(lang_thread.native_stack_floor, 0u);
    make_thread_states();
    EXPECT_NE(lang_thread.native_stack_floor, 0u);
    EXPECT_FALSE(lang_thread.renderer_active);
    EXPECT_GT(stack_top(), top);
    EXPECT_EQ(stack_base(), s.callee_base);
    EXPECT_EQ(stack_depth(), depth);
    EXPECT_EQ(lang_thread.run_stack_pin_count, 1);
    // The pin came with the copy: popping the callee keeps the top above
    // the storage pinned to the caller.
    pop_frame();
    EXPECT_EQ(stack_base(), s.caller_base);
    EXPECT_EQ(stack_top(), s.pinned_end);
    // A stop in a shader would leave these set.
    lang_thread.renderer_active = true;
    lang_thread.shader_binding_only = 1;
    lang_thread.shader_colour_known = 1;
    const stack_value frozen[1] = {};
    lang_thread.frozen_values = frozen;
    push_call_frame(stack_base(), 3);
    reset_thread_states();
    EXPECT_EQ(stack_depth(), 0);  // the main thread's stack left
    EXPECT_FALSE(lang_thread.run_stack_entered);
    EXPECT_FALSE(lang_thread.renderer_active);
    EXPECT_EQ(lang_thread.shader_binding_only, 0);
    EXPECT_EQ(lang_thread.shader_colour_known, 0);
    EXPECT_EQ(lang_thread.frozen_values, nullptr);
    // Made again, the thread is on the main thread's stack again.
    make_thread_states();
    EXPECT_GT(stack_top(), top);
    EXPECT_EQ(stack_base(), s.callee_base);
    EXPECT_EQ(stack_depth(), depth);
    EXPECT_EQ(lang_thread.run_stack_pin_count, 1);
    pop_frame();
    EXPECT_EQ(stack_top(), s.pinned_end);
    reset_thread_states();
  }).join();
  // The main thread's stack is as it was.
  EXPECT_EQ(stack_top(), top);
  EXPECT_EQ(stack_base(), s.callee_base);
  EXPECT_EQ(stack_depth(), depth);
  EXPECT_TRUE(lang_thread.renderer_active);
  pop_frame();
  EXPECT_EQ(stack_top(), s.pinned_end);
}

TEST_F(RunStateThreads, TheMainThreadsResetKeepsItsStack) {
  const pinned_stack s = push_pinned_stack();
  const int top = stack_top(), depth = stack_depth();
  lang_thread.renderer_active = true;
  lang_thread.shader_binding_only = 1;
  lang_thread.shader_colour_known = 1;
  reset_thread_states();
  EXPECT_FALSE(lang_thread.renderer_active);
  EXPECT_EQ(lang_thread.shader_binding_only, 0);
  EXPECT_EQ(lang_thread.shader_colour_known, 0);
  EXPECT_EQ(stack_top(), top);
  EXPECT_EQ(stack_base(), s.callee_base);
  EXPECT_EQ(stack_depth(), depth);
  EXPECT_EQ(lang_thread.run_stack_pin_count, 1);
}

// More pins than the thread's room for them: the copy holds them all.
TEST_F(RunStateThreads, ACopyHoldsEveryPin) {
  constexpr int frames = 40;
  int bases[frames];
  for (int i = 0; i < frames; i++) {
    push_call_frame(stack_base(), 1);
    bases[i] = stack_base();
  }
  push_call_frame(stack_base(), 1);
  int ends[frames];
  for (int i = 0; i < frames; i++) {
    reserve_slots(1);
    pin_storage(bases[i]);
    ends[i] = stack_top();
  }
  share_thread_states();
  std::thread([&] {
    make_thread_states();
    EXPECT_EQ(lang_thread.run_stack_pin_count, frames);
    // Popping down to frame i keeps the storage pinned to the frames below.
    pop_frame();
    EXPECT_EQ(stack_top(), ends[frames - 1]);
    for (int i = frames - 1; i > 0; i--) {
      pop_frame();
      EXPECT_EQ(stack_top(), ends[i - 1]) << i;
    }
    reset_thread_states();
  }).join();
  EXPECT_EQ(lang_thread.run_stack_pin_count, frames);
}
}  // namespace
