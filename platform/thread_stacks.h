// Threads started with a native stack of a given size, and the low end of
// the calling thread's own stack (stacks grow down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>

// Starts a joinable thread running fn(data) with a native stack of at
// least `bytes` (the system's default size when that is 0 or larger);
// false when no thread could be started. The stack is mapped here, with
// a guard below it and some room above the size asked for the thread's
// own records that the system puts at its top, and its top (the records
// and the first calls' frames) faulted in at once: a fresh page costs a fault at its
// first touch, dear on a virtual machine, and the start would otherwise
// fault several in turn on the thread that starts it.
bool start_thread_with_stack(pthread_t *thread, void *(*fn)(void *), void *data, std::size_t bytes);
// Joins a thread that start_thread_with_stack started and gives back its
// stack.
void join_thread_with_stack(pthread_t thread);

// The lowest address of the calling thread's native stack, or 0 when the
// system does not tell it.
uintptr_t native_stack_low_end();
