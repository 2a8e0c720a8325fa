// Threads on stacks of their own: the stack has at least the size asked
// (the thread's frames lie in it, and it can be written down to its low
// end), the thread's own storage starts as a fresh thread's, and a
// join gives the stack back, so that many threads in turn keep no stacks.
#include "platform/thread_stacks.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {
thread_local int thread_counter = 5;
thread_local uint64_t thread_zeroed[512];

struct stack_probe {
  std::size_t asked = 0;
  uintptr_t low = 0;
  std::size_t size = 0;  // as the system tells it
  uintptr_t frame = 0;
  bool fresh_storage = false;
  bool reached_low_end = false;
};

// The lines of /proc/self/maps: the process's mappings.
int mapping_count() {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) lines++;
  return lines;
}

void *probe_stack(void *data) {
  stack_probe &p = *static_cast<stack_probe *>(data);
  p.low = native_stack_low_end();
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void *low = nullptr;
    pthread_attr_getstack(&attributes, &low, &p.size);
    pthread_attr_destroy(&attributes);
  }
  p.frame = uintptr_t(__builtin_frame_address(0));
  bool zeroed = true;
  for (uint64_t v : thread_zeroed) zeroed = zeroed && v == 0;
  p.fresh_storage = thread_counter == 5 && zeroed;
  thread_counter = 9;
  thread_zeroed[7] = 1;
  // The last page above the low end can be written.
  volatile char *near_low = reinterpret_cast<volatile char *>(p.low + 64);
  *near_low = 1;
  p.reached_low_end = *near_low == 1;
  return nullptr;
}
}  // namespace

TEST(ThreadsOnOwnStacks, TheStackHoldsWhatWasAskedAndItsStorageIsFresh) {
  const std::size_t sizes[] = {0, std::size_t(1) << 20, std::size_t(16) << 20,
                               (std::size_t(16) << 20) + 12345};
  for (std::size_t asked : sizes) {
    stack_probe p;
    p.asked = asked;
    pthread_t thread;
    ASSERT_TRUE(start_thread_with_stack(&thread, probe_stack, &p, asked));
    join_thread_with_stack(thread);
    ASSERT_NE(p.low, 0u) << asked;
    EXPECT_GE(p.size, asked) << asked;
    EXPECT_GT(p.frame, p.low) << asked;
    EXPECT_LT(p.frame, p.low + p.size) << asked;
    EXPECT_TRUE(p.fresh_storage) << asked;
    EXPECT_TRUE(p.reached_low_end) << asked;
  }
}

TEST(ThreadsOnOwnStacks, ManyThreadsInTurnEachGiveTheirStackBack) {
  // A stack kept after its join would stay mapped: the process's mappings
  // would grow by one or two a thread.
  const int before = mapping_count();
  for (int i = 0; i < 2000; i++) {
    stack_probe p;
    pthread_t thread;
    ASSERT_TRUE(start_thread_with_stack(&thread, probe_stack, &p, std::size_t(64) << 20)) << i;
    join_thread_with_stack(thread);
    ASSERT_TRUE(p.fresh_storage) << i;
  }
  EXPECT_LT(mapping_count(), before + 100);
}
