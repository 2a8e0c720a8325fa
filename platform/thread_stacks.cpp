#include "platform/thread_stacks.h"

#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
// The unmapped pages below a stack, which a call that overruns it meets.
constexpr std::size_t guard_bytes = std::size_t(64) << 10;
// The room above a stack's asked size for the thread's records that the
// system puts at its top (its control block and thread-local storage,
// some 30 KiB), which would otherwise come out of the size asked.
constexpr std::size_t records_room = std::size_t(64) << 10;
// The top of a stack faulted in as the thread is started: the records and
// the frames of the first calls.
constexpr std::size_t faulted_top = std::size_t(96) << 10;

// The mappings of the stacks of the threads started and not yet joined,
// by the stack's low end.
struct thread_stack {
  void *low;
  void *mapped;
  std::size_t bytes;
};
std::mutex stacks_lock;
thread_stack *stacks = nullptr;
int stack_count = 0, stack_room = 0;

void note_stack(void *low, void *mapped, std::size_t bytes) {
  std::lock_guard<std::mutex> held(stacks_lock);
  if (stack_count == stack_room) {
    const int room = stack_room ? 2 * stack_room : 16;
    thread_stack *grown = new thread_stack[size_t(room)];
    for (int i = 0; i < stack_count; i++) grown[i] = stacks[i];
    delete[] stacks;
    stacks = grown;
    stack_room = room;
  }
  stacks[stack_count++] = thread_stack{low, mapped, bytes};
}

// Forgets a stack noted; its mapping (null when none was noted).
thread_stack forget_stack(void *low) {
  std::lock_guard<std::mutex> held(stacks_lock);
  for (int i = 0; i < stack_count; i++) {
    if (stacks[i].low != low) continue;
    const thread_stack found = stacks[i];
    stacks[i] = stacks[--stack_count];
    return found;
  }
  return thread_stack{low, nullptr, 0};
}

// The low end of a thread's native stack, or null when the system does
// not tell it.
void *stack_low_end(pthread_t thread) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(thread, &attributes) != 0) return nullptr;
  void *low = nullptr;
  std::size_t size = 0;
  const int got = pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return got == 0 ? low : nullptr;
}

std::size_t page_rounded(std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
}  // namespace

bool start_thread_with_stack(pthread_t *thread, void *(*fn)(void *), void *data, std::size_t bytes) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  if (bytes > size) size = bytes;
  size = page_rounded(size) + records_room;
  const std::size_t mapped_bytes = size + guard_bytes;
  void *mapped = mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) {
    pthread_attr_destroy(&attributes);
    return false;
  }
  char *low = static_cast<char *>(mapped) + guard_bytes;
  mprotect(mapped, guard_bytes, PROT_NONE);
  const std::size_t top = faulted_top < size ? faulted_top : size;
  madvise(low + size - top, top, MADV_POPULATE_WRITE);
  note_stack(low, mapped, mapped_bytes);
  bool started = pthread_attr_setstack(&attributes, low, size) == 0 &&
                 pthread_create(thread, &attributes, fn, data) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    forget_stack(low);
    munmap(mapped, mapped_bytes);
  }
  return started;
}

void join_thread_with_stack(pthread_t thread) {
  // Asked before the join, which ends the thread's records.
  void *low = stack_low_end(thread);
  pthread_join(thread, nullptr);
  const thread_stack stack = forget_stack(low);
  if (stack.mapped) munmap(stack.mapped, stack.bytes);
}

uintptr_t native_stack_low_end() { return uintptr_t(stack_low_end(pthread_self())); }
