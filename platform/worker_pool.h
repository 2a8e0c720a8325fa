// A pool of worker threads kept for the whole run.
//
// A batch runs one function once on each of its workers, each called with
// the batch's data and its worker number (0 up). The threads are started
// when a batch first needs them, or before (start_pool_threads), and
// parked between batches: a batch wakes only the workers it uses, and a
// parked worker takes no processor time. Threads are started one after
// another, each by the one before it, the first by the thread that asks:
// that thread goes on at once, and a batch calls the workers that are up
// and each later one as it comes up (its wait waits for them too). One
// batch runs at a time, started and waited for by one thread (the main
// one). A child process made by fork starts with no workers.
#pragma once

#include <atomic>
#include <cstddef>

// The most workers a batch may have.
constexpr int max_pool_workers = 256;

using pool_work = void (*)(void *data, int worker);

// A thread that the system will not start (no room for its stack, or no
// thread to be had) ends the threads started at those before it, and a
// batch runs on them: the workers from it on never run the batch's work
// (as workers left out by a close). A later batch or start that wants
// more tries again.

// Starts threads up to the given number of workers (as start_pool_batch
// takes it) and returns at once, the first of them started (or found
// not to start).
void start_pool_threads(int workers);
// Starts work on the given number of workers (1 to max_pool_workers,
// a count outside taken as the nearer end) and returns at once: true,
// or false when not even the first worker's thread can be started (the
// batch does not run, and nothing waits for it). A batch started while
// one runs (not yet waited for) is a fault of the caller: tsl stops with
// a message and status 3.
bool start_pool_batch(int workers, pool_work work, void *data);
// Waits until every worker of the running batch has returned from its
// work; nothing when no batch runs.
void wait_pool_batch();
// The same, the workers whose threads are not yet up left out of the
// batch (they never run its work): for work that any of its workers may
// do, shared out as they come.
void close_pool_batch();
// The threads started so far.
int pool_thread_count();
// The native stack of the threads started from now on (0, at the start:
// the system's default size); the threads already started keep theirs.
void set_pool_stack_size(std::size_t bytes);
// Waits for a running batch, then ends and joins every thread.
void reset_worker_pool();

// Sleeps while word holds value, at most about ms milliseconds (no limit
// when ms is negative); it may return sooner, and a thread that calls
// wake_word_sleepers on the word after changing it wakes it.
void sleep_on_word(const std::atomic<int> &word, int value, int ms);
// Wakes every thread asleep on the word in sleep_on_word.
void wake_word_sleepers(std::atomic<int> &word);

// One turn of a thread that spins while it waits for another.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
