#include "raytrace/trace_threads.h"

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

enum job_state : int { job_waiting, job_traced, job_stopped };

// What a worker's stop would have printed and ended with.
struct worker_stop {
  std::string message;
  int status;
};

// Thrown from a worker's stop back to its loop.
struct stop_thrown {};

thread_local worker_stop *thread_stop = nullptr;

[[noreturn]] void throw_stop(const char *message, int status) {
  thread_stop->message = message;
  thread_stop->status = status;
  throw stop_thrown{};
}
}  // namespace

struct trace_batch {
  std::vector<trace_job> jobs;
  std::vector<vec3> colours;
  std::unique_ptr<std::atomic<int>[]> states;
  std::vector<worker_stop> stops;  // per job that stopped
  std::vector<int> stop_of;        // per job: its stop's index
  std::atomic<int> next_take{0};
  std::atomic<bool> ending{false};
  int next_taken = 0;  // the main thread's next colour
  bool waited = false;  // the main thread waited for a colour since it last asked
  vec3 (*pixel)(int, int) = nullptr;
  vec3 (*sample)(float, float) = nullptr;
  std::vector<std::thread> workers;
  std::vector<worker_stop> worker_stops;  // one per worker
  shade_context picture_context;
};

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

trace_batch *new_trace_batch(int capacity) {
  trace_batch *batch = new trace_batch;
  batch->jobs.reserve(size_t(capacity > 0 ? capacity : 0));
  return batch;
}

void add_trace_job(trace_batch *batch, trace_job job) { batch->jobs.push_back(job); }

int trace_job_count(const trace_batch *batch) { return int(batch->jobs.size()); }

trace_job last_trace_job(const trace_batch *batch) { return batch->jobs.back(); }

namespace {
void run_worker(trace_batch *batch, int worker) {
  // The worker's own copy of the picture's context, and state of its own.
  shade_context context = batch->picture_context;
  shading_context = &context;
  begin_walker_thread();
  worker_stop &stop = batch->worker_stops[size_t(worker)];
  thread_stop = &stop;
  catch_thread_stops(throw_stop);
  const int count = int(batch->jobs.size());
  for (;;) {
    int first = batch->next_take.fetch_add(jobs_per_take, std::memory_order_relaxed);
    if (first >= count) break;
    int last = first + jobs_per_take < count ? first + jobs_per_take : count;
    for (int i = first; i < last; i++) {
      if (batch->ending.load(std::memory_order_relaxed)) return;
      const trace_job &job = batch->jobs[size_t(i)];
      try {
        batch->colours[size_t(i)] =
            job.sample ? batch->sample(job.x, job.y) : batch->pixel(int(job.x), int(job.y));
      } catch (const stop_thrown &) {
        // The thread's state is left as the stop found it: it traces no more.
        batch->stop_of[size_t(i)] = worker;
        batch->states[size_t(i)].store(job_stopped, std::memory_order_release);
        for (int j = first; j <= i; j++) batch->states[size_t(j)].notify_all();
        return;
      }
      batch->states[size_t(i)].store(job_traced, std::memory_order_release);
    }
    // The main thread waits for one job of the take at most.
    for (int i = first; i < last; i++) batch->states[size_t(i)].notify_all();
  }
}
}  // namespace

void start_trace_batch(trace_batch *batch, vec3 (*pixel)(int, int), vec3 (*sample)(float, float)) {
  const size_t count = batch->jobs.size();
  batch->colours.assign(count, vec3_zero);
  batch->states.reset(new std::atomic<int>[count]);
  for (size_t i = 0; i < count; i++) batch->states[i].store(job_waiting, std::memory_order_relaxed);
  batch->stop_of.assign(count, -1);
  batch->pixel = pixel;
  batch->sample = sample;
  batch->picture_context = *shading_context;
  batch->picture_context.parent = nullptr;
  int threads = trace_thread_count();
  if (size_t(threads) > (count + jobs_per_take - 1) / jobs_per_take)
    threads = int((count + jobs_per_take - 1) / jobs_per_take);
  if (threads < 1) threads = 1;
  batch->worker_stops.assign(size_t(threads), worker_stop{std::string(), 0});
  batch->workers.reserve(size_t(threads));
  for (int w = 0; w < threads; w++) batch->workers.emplace_back(run_worker, batch, w);
}

vec3 next_traced_colour(trace_batch *batch) {
  const size_t i = size_t(batch->next_taken++);
  std::atomic<int> &state = batch->states[i];
  int s = state.load(std::memory_order_acquire);
  while (s == job_waiting) {
    batch->waited = true;
    state.wait(job_waiting, std::memory_order_acquire);
    s = state.load(std::memory_order_acquire);
  }
  if (s == job_stopped) {
    worker_stop stop = batch->worker_stops[size_t(batch->stop_of[i])];
    end_trace_batch(batch);
    replay_stop(stop.message.c_str(), stop.status);
  }
  return batch->colours[i];
}

bool waited_for_colours(trace_batch *batch) {
  bool waited = batch->waited;
  batch->waited = false;
  return waited;
}

void end_trace_batch(trace_batch *&batch) {
  if (!batch) return;
  batch->ending.store(true, std::memory_order_relaxed);
  for (std::thread &t : batch->workers) t.join();
  delete batch;
  batch = nullptr;
}
