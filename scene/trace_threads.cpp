#include "scene/trace_threads.h"

#include "platform/process_exit.h"
#include "platform/worker_pool.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "scene/shade_context.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Jobs a worker takes at once: neighbouring colours, which share most of
// what their rays meet. The main thread is woken once per take at most.
constexpr int jobs_per_take = 32;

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
// main thread lists a take's jobs, then publishes how many are listed.
constexpr int jobs_per_block = 4096;
constexpr int takes_per_block = jobs_per_block / jobs_per_take;
constexpr int max_blocks = 1 << 16;
constexpr int list_whole = 1 << 30;
static_assert(jobs_per_block % jobs_per_take == 0, "a take lies in one block");
// Workers that wait for the list are woken once per this many jobs
// listed (and when it is whole), not at each take.
constexpr int jobs_per_wake = 1024;
static_assert(jobs_per_wake % jobs_per_take == 0, "wakes fall on takes");
// The main thread looks this many times for a colour before it sleeps.
constexpr int spins_for_colour = 64;

// A take's state: how many of its jobs are traced, in order; a worker that
// stopped at a job adds take_stopped and its number times
// take_worker_unit, and the count is that job's place in the take.
// A take some of whose jobs wrote to the console adds take_wrote.
constexpr int take_traced_mask = 0xff;
constexpr int take_stopped = 0x100;
constexpr int take_worker_unit = 0x200;
constexpr int take_wrote = 1 << 28;
static_assert(take_worker_unit * max_pool_workers <= take_wrote, "a worker's number fits below");

// The fields that one side writes often lie on cache lines apart from
// those the other side reads at each colour, and each take's state on a
// line of its own, since the workers write them at each colour.
constexpr std::size_t cache_line = 64;

struct take_state {
  alignas(cache_line) std::atomic<int> state;
};

struct alignas(cache_line) job_block {
  trace_job jobs[jobs_per_block];
  vec3 colours[jobs_per_block];
  take_state takes[takes_per_block];
  std::unique_ptr<std::string> texts[jobs_per_block];  // console writes
};

struct trace_batch {
  // Set before the workers start, read at each colour.
  std::unique_ptr<std::unique_ptr<job_block>[]> blocks{new std::unique_ptr<job_block>[max_blocks]};
  // Above 0 when the jobs are the pixels of rows of this width, in order:
  // job i is pixel (i mod row_width, i div row_width), not listed.
  int row_width = 0;
  vec3 (*pixel)(int, int) = nullptr;
  vec3 (*sample)(float, float) = nullptr;
  std::vector<worker_stop> worker_stops;  // one per worker
  shade_context picture_context;
  std::atomic<int> entered{0};  // workers that have entered their state
  // Written seldom, read at each colour: the batch ends; the job the main
  // thread sleeps for, or -1: its worker wakes it once it is traced, and
  // surely at the end of its take.
  alignas(cache_line) std::atomic<bool> ending{false};
  std::atomic<int> main_waits_for{-1};
  // The jobs the workers may take, with list_whole once the list is
  // whole: the value changes with either, so a wait sees both.
  alignas(cache_line) std::atomic<int> listed{0};
  std::atomic<int> list_sleepers{0};  // workers asleep on listed
  // The next take, taken by the workers.
  alignas(cache_line) std::atomic<int> next_take{0};
  // The main thread's own.
  alignas(cache_line) int count = 0;  // jobs listed
  job_block *listing = nullptr;       // the block being listed
  int next_taken = 0;                 // the next colour to take back
  bool waited = false;  // the main thread waited for a colour since it last asked
};

namespace {
// The batch the workers run, ended before the process exits.
trace_batch *running_batch = nullptr;

job_block &block_of(trace_batch *batch, int job) {
  return *batch->blocks[size_t(job / jobs_per_block)];
}

std::atomic<int> &take_of(job_block &block, int job) {
  return block.takes[(job % jobs_per_block) / jobs_per_take].state;
}

bool listed_up_to(int value, int end) { return (value & ~list_whole) >= end || (value & list_whole); }

// Waits until the jobs below end are listed or the list is whole; whether
// they are listed. A worker that has to wait sleeps until the main
// thread's next wake.
bool wait_listed(trace_batch *batch, int end) {
  int value = batch->listed.load(std::memory_order_acquire);
  for (int i = 0; i < spins_for_colour && !listed_up_to(value, end); i++) {
    spin_pause();
    value = batch->listed.load(std::memory_order_acquire);
  }
  if (!listed_up_to(value, end)) {
    batch->list_sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
      value = batch->listed.load(std::memory_order_seq_cst);
      if (listed_up_to(value, end)) break;
      batch->listed.wait(value, std::memory_order_acquire);
    }
    batch->list_sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
  return (value & ~list_whole) >= end;
}

// The end of the whole list's jobs below end, once it is whole.
int listed_end(trace_batch *batch, int end) {
  int listed = batch->listed.load(std::memory_order_acquire) & ~list_whole;
  return end < listed ? end : listed;
}

// Publishes the jobs listed; the sleeping workers are woken at each wake
// span and when the list is whole.
void publish_listed(trace_batch *batch, int value, bool wake) {
  batch->listed.store(value, std::memory_order_seq_cst);
  if (wake && batch->list_sleepers.load(std::memory_order_seq_cst) > 0) batch->listed.notify_all();
}
}  // namespace

void set_trace_thread_hooks(trace_thread_hooks hooks) { thread_hooks = hooks; }

int trace_thread_count() {
  const char *text = std::getenv("TSL_THREADS");
  if (text && *text) {
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*end == '\0' && n > 0) return n > max_pool_workers ? max_pool_workers : int(n);
  }
  unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

void add_trace_job(trace_batch *batch, trace_job job) {
  const int i = batch->count;
  if (i % jobs_per_take == 0) {
    if (i > 0) publish_listed(batch, i, i % jobs_per_wake == 0);
    if (i % jobs_per_block == 0) {
      if (i / jobs_per_block == max_blocks || i + jobs_per_take >= list_whole) FAILED_MALLOC();
      batch->blocks[size_t(i / jobs_per_block)].reset(new job_block);
      batch->listing = batch->blocks[size_t(i / jobs_per_block)].get();
    }
  }
  batch->listing->jobs[i % jobs_per_block] = job;
  batch->count = i + 1;
}

void finish_trace_list(trace_batch *batch) { publish_listed(batch, batch->count | list_whole, true); }

int trace_job_count(const trace_batch *batch) { return batch->count; }

namespace {
trace_job job_at(trace_batch *batch, job_block &block, int i) {
  if (batch->row_width > 0) return trace_job{float(i % batch->row_width), float(i / batch->row_width), false};
  return block.jobs[i % jobs_per_block];
}
}  // namespace

trace_job last_trace_job(trace_batch *batch) {
  return job_at(batch, block_of(batch, batch->count - 1), batch->count - 1);
}

namespace {
// What a worker sets up once per batch, before it traces: its own copy of
// the picture's context in context, the walks' state of its own for this
// picture, the run state of the layers above, its console writes held in
// text and its stops caught.
void begin_worker_batch(trace_batch *batch, int worker, shade_context &context,
                        std::string &text) {
  context = batch->picture_context;
  shading_context = &context;
  if (thread_hooks.enter) thread_hooks.enter();
  batch->entered.fetch_add(1, std::memory_order_release);
  batch->entered.notify_all();
  thread_text = &text;
  hold_console_writes(&text);
  thread_stop = &batch->worker_stops[size_t(worker)];
  catch_thread_stops(throw_stop);
}

// What a worker ends with a batch, however it leaves it.
struct worker_batch_end {
  ~worker_batch_end() {
    hold_console_writes(nullptr);
    thread_text = nullptr;
    if (thread_hooks.leave) thread_hooks.leave();
  }
};

// A worker's share of a scan: takes of the list in turn, until it is
// traced or the batch ends.
void run_worker(void *data, int worker) {
  trace_batch *batch = static_cast<trace_batch *>(data);
  shade_context context;
  std::string text;
  begin_worker_batch(batch, worker, context, text);
  worker_batch_end ending;
  for (;;) {
    const int first = batch->next_take.fetch_add(jobs_per_take, std::memory_order_relaxed);
    int last = first + jobs_per_take;
    if (!wait_listed(batch, last)) last = listed_end(batch, last);
    if (first >= last) break;
    job_block &block = block_of(batch, first);
    std::atomic<int> &take = take_of(block, first);
    int wrote = 0;
    for (int i = first; i < last; i++) {
      if (batch->ending.load(std::memory_order_relaxed)) return;
      const int at = i % jobs_per_block;
      const trace_job job = job_at(batch, block, i);
      try {
        block.colours[at] =
            job.sample ? batch->sample(job.x, job.y) : batch->pixel(int(job.x), int(job.y));
      } catch (const stop_thrown &) {
        // The thread's state is left as the stop found it: it traces no
        // more in this batch.
        take.store(wrote + take_stopped + worker * take_worker_unit + (i - first),
                   std::memory_order_seq_cst);
        take.notify_all();
        return;
      }
      if (!text.empty()) {
        block.texts[at].reset(new std::string(std::move(text)));
        text.clear();
        wrote = take_wrote;
      }
      if (i + 1 < last) {
        // Mostly the main thread sleeping for this job is seen here; the
        // ordered look at the take's end below misses none.
        take.store(wrote + i + 1 - first, std::memory_order_release);
        if (batch->main_waits_for.load(std::memory_order_relaxed) == i) take.notify_all();
      }
    }
    // The take is traced: the main thread, when it sleeps for a job of it,
    // is woken.
    take.store(wrote + last - first, std::memory_order_seq_cst);
    const int waited_for = batch->main_waits_for.load(std::memory_order_seq_cst);
    if (waited_for >= first && waited_for < last) take.notify_all();
  }
}

// Whether a take's state gives the job at place k of the take: traced,
// or the job its worker stopped at.
bool take_gives(int state, int k) {
  return (state & take_traced_mask) > k || (state & take_stopped);
}

// At exit the workers of a scan that the exit cut short stop at their
// next colour and the threads are joined, unless the exit is made on a
// thread other than the one that runs the scans.
std::thread::id scans_thread;

void end_running_batch_at_exit() {
  if (std::this_thread::get_id() != scans_thread) return;
  end_trace_batch(running_batch);
  reset_worker_pool();
}

trace_batch *new_trace_batch(vec3 (*pixel)(int, int), vec3 (*sample)(float, float)) {
  trace_batch *batch = new trace_batch;
  batch->pixel = pixel;
  batch->sample = sample;
  batch->picture_context = *shading_context;
  batch->picture_context.parent = nullptr;
  return batch;
}

// Calls the workers that about expected colours keep busy.
void start_workers(trace_batch *batch, int expected) {
  static const bool exit_hooked = (at_tsl_exit(end_running_batch_at_exit), true);
  (void)exit_hooked;
  scans_thread = std::this_thread::get_id();
  int threads = trace_thread_count();
  const int takes = expected / jobs_per_take + 1;
  if (threads > takes) threads = takes;
  batch->worker_stops.assign(size_t(threads), worker_stop{std::string(), 0});
  running_batch = batch;
  if (thread_hooks.share) thread_hooks.share();
  start_pool_batch(threads, run_worker, batch);
  // What the workers copy of the main thread's state is copied before it
  // goes on.
  for (int n = 0; (n = batch->entered.load(std::memory_order_acquire)) < threads;)
    batch->entered.wait(n, std::memory_order_acquire);
}
}  // namespace

trace_batch *start_trace_batch(int expected, vec3 (*pixel)(int, int),
                               vec3 (*sample)(float, float)) {
  trace_batch *batch = new_trace_batch(pixel, sample);
  start_workers(batch, expected);
  return batch;
}

trace_batch *start_trace_rows(int width, int height, vec3 (*pixel)(int, int),
                              vec3 (*sample)(float, float)) {
  trace_batch *batch = new_trace_batch(pixel, sample);
  const long pixels = long(width) * long(height);
  if (pixels >= long(jobs_per_block) * max_blocks || pixels + jobs_per_take >= list_whole) FAILED_MALLOC();
  batch->row_width = width;
  batch->count = int(pixels);
  for (int b = 0; b * jobs_per_block < batch->count; b++) batch->blocks[size_t(b)].reset(new job_block);
  batch->listed.store(batch->count | list_whole, std::memory_order_relaxed);
  start_workers(batch, batch->count);
  return batch;
}

int next_traced_colours(trace_batch *batch, const vec3 *&colours) {
  const int i = batch->next_taken;
  job_block &block = block_of(batch, i);
  std::atomic<int> &take = take_of(block, i);
  const int k = i % jobs_per_take;
  int state = take.load(std::memory_order_acquire);
  if (!take_gives(state, k)) {
    batch->waited = true;
    for (int n = 0; n < spins_for_colour && !take_gives(state, k); n++) {
      spin_pause();
      state = take.load(std::memory_order_acquire);
    }
    if (!take_gives(state, k)) {
      batch->main_waits_for.store(i, std::memory_order_seq_cst);
      for (;;) {
        state = take.load(std::memory_order_seq_cst);
        if (take_gives(state, k)) break;
        take.wait(state, std::memory_order_acquire);
      }
      batch->main_waits_for.store(-1, std::memory_order_relaxed);
    }
  }
  const int traced = state & take_traced_mask;
  if ((state & take_stopped) && traced == k) {
    worker_stop stop = batch->worker_stops[size_t((state & ~take_wrote) / take_worker_unit)];
    end_trace_batch(batch);
    console_write(stop.message);
    replay_stop("", stop.status);
  }
  if (state & take_wrote) {
    // What the colours taken wrote, in order.
    for (int j = i; j < i + traced - k; j++)
      if (const std::string *text = block.texts[j % jobs_per_block].get()) console_write(*text);
  }
  colours = &block.colours[i % jobs_per_block];
  batch->next_taken = i + traced - k;
  return traced - k;
}

bool waited_for_colours(trace_batch *batch) {
  bool waited = batch->waited;
  batch->waited = false;
  return waited;
}

void end_trace_batch(trace_batch *&batch) {
  trace_batch *ended = batch;
  if (!ended) return;
  batch = nullptr;
  if (running_batch == ended) running_batch = nullptr;
  ended->ending.store(true, std::memory_order_relaxed);
  finish_trace_list(ended);
  wait_pool_batch();
  delete ended;
}
