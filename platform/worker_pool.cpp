#include "platform/worker_pool.h"

#include "platform/process_exit.h"
#include "platform/thread_stacks.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// A waiting thread looks this many times before it sleeps in the kernel:
// a change that comes within a few microseconds costs no system call.
constexpr int spins_before_sleep = 256;

// The call number that ends a thread.
constexpr unsigned quit_call = ~0u;

// Waits until value differs from old; the new value.
template <class T>
T wait_for_change(const std::atomic<T> &value, T old) {
  for (int i = 0; i < spins_before_sleep; i++) {
    T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    spin_pause();
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

struct pool_thread {
  pthread_t thread;
  // Counts the batches this worker was called to; quit_call ends it.
  std::atomic<unsigned> call{0};
};

struct pool_state {
  pool_thread *threads[max_pool_workers] = {};
  int started = 0;
  bool batch_running = false;
  // The batch's work and data, written before its workers are called.
  pool_work work = nullptr;
  void *data = nullptr;
  // The batch's workers that have not yet returned.
  std::atomic<int> running{0};
};

// Made at the first batch; a forked child forgets its parent's (whose
// threads it does not have) and makes its own.
pool_state *pool = nullptr;

// The native stack of the threads started from now on (0: the system's
// default size).
std::size_t pool_stack_size = 0;

void forget_pool_in_child() { pool = nullptr; }

void run_thread(pool_state *p, pool_thread *t, int worker) {
  unsigned seen = 0;
  for (;;) {
    unsigned call = wait_for_change(t->call, seen);
    if (call == quit_call) return;
    seen = call;
    p->work(p->data, worker);
    if (p->running.fetch_sub(1, std::memory_order_acq_rel) == 1) p->running.notify_one();
  }
}

struct thread_start {
  pool_state *pool;
  pool_thread *thread;
  int worker;
};

void *thread_main(void *data) {
  thread_start start = *static_cast<thread_start *>(data);
  delete static_cast<thread_start *>(data);
  run_thread(start.pool, start.thread, start.worker);
  return nullptr;
}

pool_state &the_pool() {
  if (!pool) {
    static const bool fork_handled = (pthread_atfork(nullptr, nullptr, forget_pool_in_child), true);
    (void)fork_handled;
    pool = new pool_state;
  }
  return *pool;
}
}  // namespace

void start_pool_batch(int workers, pool_work work, void *data) {
  pool_state &p = the_pool();
  if (p.batch_running) {
    // The running batch's workers read its work and data: a second batch
    // would take them from under it.
    std::fputs("Error - a worker batch was started while one runs\n", stderr);
    tsl_exit(3);
  }
  if (workers < 1) workers = 1;
  if (workers > max_pool_workers) workers = max_pool_workers;
  while (p.started < workers) {
    pool_thread *t = new pool_thread;
    thread_start *start = new thread_start{&p, t, p.started};
    if (!start_thread_with_stack(&t->thread, thread_main, start, pool_stack_size)) {
      delete start;
      delete t;
      throw std::bad_alloc();
    }
    p.threads[p.started++] = t;
  }
  p.work = work;
  p.data = data;
  p.batch_running = true;
  p.running.store(workers, std::memory_order_relaxed);
  for (int w = 0; w < workers; w++) {
    pool_thread *t = p.threads[w];
    unsigned call = t->call.load(std::memory_order_relaxed) + 1;
    if (call == quit_call) call = 1;
    t->call.store(call, std::memory_order_release);
    t->call.notify_one();
  }
}

void wait_pool_batch() {
  if (!pool || !pool->batch_running) return;
  for (int left = pool->running.load(std::memory_order_acquire); left != 0;)
    left = wait_for_change(pool->running, left);
  pool->batch_running = false;
}

static_assert(sizeof(std::atomic<int>) == sizeof(int), "an atomic int is its int");

void sleep_on_word(const std::atomic<int> &word, int value, int ms) {
  timespec limit{ms / 1000, long(ms % 1000) * 1000000L};
  const int *address = reinterpret_cast<const int *>(&word);
  syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, value, ms < 0 ? nullptr : &limit, nullptr, 0);
}

void wake_word_sleepers(std::atomic<int> &word) {
  syscall(SYS_futex, reinterpret_cast<int *>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
          0);
}

int pool_thread_count() { return pool ? pool->started : 0; }

void set_pool_stack_size(std::size_t bytes) { pool_stack_size = bytes; }

void reset_worker_pool() {
  if (!pool) return;
  wait_pool_batch();
  for (int w = 0; w < pool->started; w++) {
    pool_thread *t = pool->threads[w];
    t->call.store(quit_call, std::memory_order_release);
    t->call.notify_one();
    pthread_join(t->thread, nullptr);
    delete t;
  }
  delete pool;
  pool = nullptr;
}
