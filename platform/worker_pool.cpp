#include "platform/worker_pool.h"

#include "platform/process_exit.h"
#include "platform/thread_stacks.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <malloc.h>
#include <mutex>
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
  pthread_t thread;  // written by the thread as it comes up
  bool up = false;   // the thread has come up (under the pool's lock)
  // The call of the last batch this worker was called to (0 before the
  // first); quit_call ends it.
  std::atomic<unsigned> call{0};
};

// The thread that asks for threads starts one, the starter, which starts
// all the others one after another: the thread that asks pays for one
// start, and each thread's wake-up on its processor overlaps the starts
// that follow it (a chain of threads each starting the next pays every
// wake-up in turn). The threads come up in any order; a batch calls the
// workers that are up and each later one as it comes up.
struct pool_state {
  // Guards the table, the counts and the running batch's call against the
  // threads that start.
  std::mutex lock;
  std::condition_variable starts_ended;
  pool_thread *threads[max_pool_workers] = {};
  int made = 0;    // the threads in the table, up or coming up
  int coming = 0;  // the threads of the table not yet up
  int wanted = 0;  // the threads the starter starts, up to
  bool starting = false;  // a starter is starting the table's threads
  unsigned last_call = 0;
  // The running batch: its call, its workers, its work and data; closed,
  // the workers not up when it was closed are left out of it.
  bool batch_running = false;
  bool batch_closed = false;
  unsigned batch_call = 0;
  int batch_workers = 0;
  // The batch's workers below this that are not yet made count as
  // running (those that are made count while their call is the batch's):
  // its workers at first, fewer once a close or a thread that cannot be
  // made or started leaves the rest out.
  int batch_counted = 0;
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
  std::size_t stack_size;
  bool starter;  // the thread starts the table's others
};

void *thread_main(void *data);

// With the lock held: tells the pool's reset when no thread is starting
// or coming up.
void note_starts_ended(pool_state &p) {
  if (!p.starting && p.coming == 0) p.starts_ended.notify_all();
}

// With the lock held: the table ends at `ends` threads (none is made
// after them until a later batch or start asks again), and the running
// batch's workers not made, and `also` more, no longer count as running.
void end_table(pool_state &p, int ends, int also) {
  int left_out = also;
  if (p.batch_running && p.batch_counted > p.made) left_out += p.batch_counted - p.made;
  if (p.batch_counted > ends) p.batch_counted = ends;
  if (left_out > 0 && p.running.fetch_sub(left_out, std::memory_order_acq_rel) == left_out)
    p.running.notify_one();
  p.made = p.wanted = ends;
  p.starting = false;
  note_starts_ended(p);
}

// The next thread of the table, made with the lock held when the starter
// wants one more: the running batch calls it when it is among its
// workers. Null when none is wanted (the starter's work ends), or
// it cannot be made (the table ends before it).
thread_start *next_thread_start(pool_state &p, bool starter) {
  if (p.made >= p.wanted) {
    p.starting = false;
    note_starts_ended(p);
    return nullptr;
  }
  const int worker = p.made;
  pool_thread *t = new (std::nothrow) pool_thread;
  thread_start *start =
      t ? new (std::nothrow) thread_start{&p, t, worker, pool_stack_size, starter} : nullptr;
  if (!start) {
    delete t;
    end_table(p, p.made, 0);
    return nullptr;
  }
  if (p.batch_running && !p.batch_closed && worker < p.batch_counted)
    t->call.store(p.batch_call, std::memory_order_relaxed);
  p.threads[p.made++] = t;
  p.coming++;
  p.starting = true;
  return start;
}

// Starts the thread of a start made by next_thread_start, without the
// lock; false when it cannot (the system refuses its stack or the
// thread): the table then ends before it (only the starter, or the thread
// that asks for the starter, starts threads, one after another), and the
// workers of the running batch from it on never come (they no longer
// count as running). The batch runs on the workers that are up.
bool launch(thread_start *start) {
  pool_state &p = *start->pool;
  pool_thread *t = start->thread;
  // The thread notes its own handle as it comes up (start_thread's may
  // be written after the thread has run).
  pthread_t handle;
  if (start_thread_with_stack(&handle, thread_main, start, start->stack_size)) return true;
  const int worker = start->worker;
  delete start;
  std::lock_guard<std::mutex> held(p.lock);
  // The thread counts as running while it has the batch's call, as it
  // has unless a close left it out.
  const bool counted = p.batch_running && t->call.load(std::memory_order_relaxed) == p.batch_call;
  delete t;
  p.coming--;
  end_table(p, worker, counted ? 1 : 0);
  return false;
}

void *thread_main(void *data) {
  thread_start start = *static_cast<thread_start *>(data);
  delete static_cast<thread_start *>(data);
  pool_state &p = *start.pool;
  {
    std::lock_guard<std::mutex> held(p.lock);
    start.thread->thread = pthread_self();
    start.thread->up = true;
    p.coming--;
    note_starts_ended(p);
  }
  while (start.starter) {
    thread_start *next;
    {
      std::lock_guard<std::mutex> held(p.lock);
      next = next_thread_start(p, false);
    }
    if (!next || !launch(next)) break;
  }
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

// The workers allocate little (as they set up), so they share the
// allocator's arenas that exist rather than each making its own (a
// mapping of 64 MiB and its first pages, per thread).
void share_allocator_arenas() {
  static const bool shared = (mallopt(M_ARENA_MAX, 2), true);
  (void)shared;
}

int clamped_workers(int workers) {
  return workers < 1 ? 1 : workers > max_pool_workers ? max_pool_workers : workers;
}

// With the lock held: the table wants at least this many threads; the
// start of a starter when none is starting them.
thread_start *want_threads(pool_state &p, int workers) {
  if (workers > p.wanted) p.wanted = workers;
  return p.starting ? nullptr : next_thread_start(p, true);
}

// Starts a starter on the calling thread, when one is to be started.
void launch_from_caller(thread_start *start) {
  if (start) launch(start);
}
}  // namespace

void start_pool_threads(int workers) {
  pool_state &p = the_pool();
  share_allocator_arenas();
  thread_start *start;
  {
    std::lock_guard<std::mutex> held(p.lock);
    start = want_threads(p, clamped_workers(workers));
  }
  launch_from_caller(start);
}

bool start_pool_batch(int workers, pool_work work, void *data) {
  pool_state &p = the_pool();
  share_allocator_arenas();
  if (p.batch_running) {
    // The running batch's workers read its work and data: a second batch
    // would take them from under it.
    std::fputs("Error - a worker batch was started while one runs\n", stderr);
    tsl_exit(3);
  }
  workers = clamped_workers(workers);
  thread_start *start;
  {
    std::lock_guard<std::mutex> held(p.lock);
    p.work = work;
    p.data = data;
    unsigned call = p.last_call + 1;
    if (call == quit_call || call == 0) call = 1;
    p.last_call = call;
    p.batch_call = call;
    p.batch_workers = workers;
    p.batch_counted = workers;
    p.batch_running = true;
    p.batch_closed = false;
    p.running.store(workers, std::memory_order_relaxed);
    for (int w = 0; w < workers && w < p.made; w++) {
      pool_thread *t = p.threads[w];
      t->call.store(call, std::memory_order_release);
      t->call.notify_one();
    }
    start = want_threads(p, workers);
  }
  launch_from_caller(start);
  std::lock_guard<std::mutex> held(p.lock);
  if (p.made > 0) return true;
  // No thread: the batch never runs.
  p.batch_running = false;
  return false;
}

void wait_pool_batch() {
  if (!pool || !pool->batch_running) return;
  for (int left = pool->running.load(std::memory_order_acquire); left != 0;)
    left = wait_for_change(pool->running, left);
  std::lock_guard<std::mutex> held(pool->lock);
  pool->batch_running = false;
}

void close_pool_batch() {
  if (!pool || !pool->batch_running) return;
  {
    pool_state &p = *pool;
    std::lock_guard<std::mutex> held(p.lock);
    // A thread coming up has not read its call yet, and one not yet made
    // is made without it.
    int left_out = p.batch_counted > p.made ? p.batch_counted - p.made : 0;
    if (left_out > 0) p.batch_counted = p.made;
    for (int w = 0; w < p.made && w < p.batch_workers; w++) {
      pool_thread *t = p.threads[w];
      if (t->up || t->call.load(std::memory_order_relaxed) != p.batch_call) continue;
      t->call.store(0, std::memory_order_relaxed);
      left_out++;
    }
    p.batch_closed = true;
    if (left_out > 0 && p.running.fetch_sub(left_out, std::memory_order_acq_rel) == left_out)
      p.running.notify_one();
  }
  wait_pool_batch();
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

int pool_thread_count() {
  if (!pool) return 0;
  std::lock_guard<std::mutex> held(pool->lock);
  return pool->made;
}

void set_pool_stack_size(std::size_t bytes) { pool_stack_size = bytes; }

void reset_worker_pool() {
  if (!pool) return;
  wait_pool_batch();
  {
    // The starter starts no other, and every thread made comes up.
    std::unique_lock<std::mutex> held(pool->lock);
    pool->wanted = pool->made;
    pool->starts_ended.wait(held, [] { return !pool->starting && pool->coming == 0; });
  }
  for (int w = 0; w < pool->made; w++) {
    pool_thread *t = pool->threads[w];
    t->call.store(quit_call, std::memory_order_release);
    t->call.notify_one();
    join_thread_with_stack(t->thread);
    delete t;
  }
  delete pool;
  pool = nullptr;
}
