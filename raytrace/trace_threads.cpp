#include "raytrace/trace_threads.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "scene/shade_context.h"
#include "raytrace/walk_voxels.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Jobs a worker takes at once: neighbouring colours, which share most of
// what their rays meet. The main thread is woken once per take.
constexpr int jobs_per_take = 32;

// A job that stopped holds job_stopped plus the number of its worker.
enum job_state : int { job_waiting, job_traced, job_stopped };

// What a worker's stop would have printed and ended with.
struct worker_stop {
  std::string message;
  int status = 0;
};

// Thrown from a worker's stop back to its loop.
struct stop_thrown {};

thread_local worker_stop *thread_stop = nullptr;
thread_local std::string *thread_text = nullptr;  // the job's console writes
trace_thread_hooks thread_hooks{};

[[noreturn]] void throw_stop(const char *message, int status) {
  thread_stop->message = std::move(*thread_text) + message;
  thread_stop->status = status;
  throw stop_thrown{};
}
}  // namespace

// The list in blocks, so that it grows while the workers read it: the
// main thread lists a block's jobs, then publishes how many are listed.
constexpr int jobs_per_block = 4096;
constexpr int max_blocks = 1 << 16;
constexpr int list_whole = 1 << 30;
static_assert(jobs_per_block % jobs_per_take == 0, "a take lies in one block");

struct job_block {
  trace_job jobs[jobs_per_block];
  vec3 colours[jobs_per_block];
  std::atomic<int> states[jobs_per_block];
  std::unique_ptr<std::string> texts[jobs_per_block];  // console writes
};

struct trace_batch {
  std::unique_ptr<std::unique_ptr<job_block>[]> blocks{new std::unique_ptr<job_block>[max_blocks]};
  int count = 0;                  // jobs listed, on the main thread
  // The jobs the workers may take, with list_whole once the list is
  // whole: the value changes with either, so a wait sees both.
  std::atomic<int> listed{0};
  std::atomic<int> next_take{0};
  std::atomic<bool> ending{false};
  int next_taken = 0;  // the main thread's next colour
  bool waited = false;  // the main thread waited for a colour since it last asked
  bool told = false;    // traced_from was told
  std::atomic<int> entered{0};  // workers that have entered their state
  vec3 (*pixel)(int, int) = nullptr;
  vec3 (*sample)(float, float) = nullptr;
  std::vector<std::thread> workers;
  std::vector<worker_stop> worker_stops;  // one per worker
  shade_context picture_context;
};

namespace {
job_block &block_of(trace_batch *batch, int job) {
  return *batch->blocks[size_t(job / jobs_per_block)];
}

// Waits until the jobs below end are listed or the list is whole; whether
// they are listed.
bool wait_listed(trace_batch *batch, int end) {
  for (;;) {
    int value = batch->listed.load(std::memory_order_acquire);
    if ((value & ~list_whole) >= end) return true;
    if (value & list_whole) return false;
    batch->listed.wait(value, std::memory_order_acquire);
  }
}

// The end of the whole list's jobs below end, once it is whole.
int listed_end(trace_batch *batch, int end) {
  int listed = batch->listed.load(std::memory_order_acquire) & ~list_whole;
  return end < listed ? end : listed;
}
}  // namespace

void set_trace_thread_hooks(trace_thread_hooks hooks) { thread_hooks = hooks; }

int trace_thread_count() {
  const char *text = std::getenv("TSL_THREADS");
  if (text && *text) {
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*end == '\0' && n > 0) return n > 256 ? 256 : int(n);
  }
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

void add_trace_job(trace_batch *batch, trace_job job) {
  const int i = batch->count;
  if (i % jobs_per_block == 0) {
    if (i / jobs_per_block == max_blocks || i + 1 >= list_whole) FAILED_MALLOC();
    batch->blocks[size_t(i / jobs_per_block)].reset(new job_block());
  }
  block_of(batch, i).jobs[i % jobs_per_block] = job;
  batch->count = i + 1;
  if (batch->count % jobs_per_take == 0) {
    batch->listed.store(batch->count, std::memory_order_release);
    batch->listed.notify_all();
  }
}

void finish_trace_list(trace_batch *batch) {
  batch->listed.store(batch->count | list_whole, std::memory_order_release);
  batch->listed.notify_all();
}

int trace_job_count(const trace_batch *batch) { return batch->count; }

trace_job last_trace_job(trace_batch *batch) {
  return block_of(batch, batch->count - 1).jobs[(batch->count - 1) % jobs_per_block];
}

namespace {
// The frame of a function called from the caller's own frame.
[[gnu::noinline]] uintptr_t callee_frame() { return uintptr_t(__builtin_frame_address(0)); }

void tell_traced_from(trace_batch *batch, uintptr_t frame) {
  if (batch->told) return;
  batch->told = true;
  if (thread_hooks.traced_from) thread_hooks.traced_from(frame);
}

void run_worker(trace_batch *batch, int worker) {
  // The worker's own copy of the picture's context, and state of its own.
  shade_context context = batch->picture_context;
  shading_context = &context;
  begin_walker_thread();
  if (thread_hooks.enter) thread_hooks.enter(callee_frame());
  batch->entered.fetch_add(1, std::memory_order_release);
  batch->entered.notify_all();
  struct left { ~left() { if (thread_hooks.leave) thread_hooks.leave(); } } leaving;
  std::string text;
  thread_text = &text;
  hold_console_writes(&text);
  worker_stop &stop = batch->worker_stops[size_t(worker)];
  thread_stop = &stop;
  catch_thread_stops(throw_stop);
  for (;;) {
    int first = batch->next_take.fetch_add(jobs_per_take, std::memory_order_relaxed);
    int last = first + jobs_per_take;
    if (!wait_listed(batch, last)) last = listed_end(batch, last);
    if (first >= last) break;
    job_block &block = block_of(batch, first);
    for (int i = first; i < last; i++) {
      if (batch->ending.load(std::memory_order_relaxed)) return;
      const int at = i % jobs_per_block;
      const trace_job &job = block.jobs[at];
      try {
        block.colours[at] =
            job.sample ? batch->sample(job.x, job.y) : batch->pixel(int(job.x), int(job.y));
      } catch (const stop_thrown &) {
        // The thread's state is left as the stop found it: it traces no more.
        block.states[at].store(job_stopped + worker, std::memory_order_release);
        for (int j = first; j <= i; j++) block.states[j % jobs_per_block].notify_all();
        return;
      }
      if (!text.empty()) block.texts[at].reset(new std::string(std::move(text)));
      text.clear();
      block.states[at].store(job_traced, std::memory_order_release);
    }
    // The main thread waits for one job of the take at most.
    for (int i = first; i < last; i++) block.states[i % jobs_per_block].notify_all();
  }
}
}  // namespace

trace_batch *start_trace_batch(int expected, vec3 (*pixel)(int, int),
                               vec3 (*sample)(float, float)) {
  trace_batch *batch = new trace_batch;
  batch->pixel = pixel;
  batch->sample = sample;
  batch->picture_context = *shading_context;
  batch->picture_context.parent = nullptr;
  if (thread_hooks.share) thread_hooks.share();
  int threads = trace_thread_count();
  const int takes = expected / jobs_per_take + 1;
  if (threads > takes) threads = takes;
  batch->worker_stops.assign(size_t(threads), worker_stop{std::string(), 0});
  batch->workers.reserve(size_t(threads));
  for (int w = 0; w < threads; w++) batch->workers.emplace_back(run_worker, batch, w);
  // What the workers copy of the main thread's state is copied before it
  // goes on.
  for (int n = 0; (n = batch->entered.load(std::memory_order_acquire)) < threads;)
    batch->entered.wait(n, std::memory_order_acquire);
  return batch;
}

vec3 next_traced_colour(trace_batch *batch) {
  if (!batch->told) tell_traced_from(batch, uintptr_t(__builtin_frame_address(0)));
  const int i = batch->next_taken++;
  job_block &block = block_of(batch, i);
  std::atomic<int> &state = block.states[i % jobs_per_block];
  int s = state.load(std::memory_order_acquire);
  while (s == job_waiting) {
    batch->waited = true;
    state.wait(job_waiting, std::memory_order_acquire);
    s = state.load(std::memory_order_acquire);
  }
  if (s >= job_stopped) {
    worker_stop stop = batch->worker_stops[size_t(s - job_stopped)];
    end_trace_batch(batch);
    console_write(stop.message);
    replay_stop("", stop.status);
  }
  if (const std::string *text = block.texts[i % jobs_per_block].get()) console_write(*text);
  return block.colours[i % jobs_per_block];
}

bool waited_for_colours(trace_batch *batch) {
  bool waited = batch->waited;
  batch->waited = false;
  return waited;
}

void end_trace_batch(trace_batch *&batch) {
  if (!batch) return;
  batch->ending.store(true, std::memory_order_relaxed);
  tell_traced_from(batch, 0);
  finish_trace_list(batch);
  for (std::thread &t : batch->workers) t.join();
  delete batch;
  batch = nullptr;
}
