// The pixel batches: a scan's list of colours in blocks, the ring of
// colours traced and not yet taken back, the workers' share of a batch
// and the main thread's taking back of the colours in order.
#include "scene/threads/pixel_batches.h"

#include "platform/page_blocks.h"
#include "platform/process_exit.h"
#include "platform/thread_states.h"
#include "platform/worker_pool.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/shade_context.h"
#include "scene/threads/pixel_threads.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
// What a worker's stop would have printed and ended with.
struct worker_stop {
  bool in_set_up = false;  // made before the worker traced
  std::string message;
  int status = 0;
};

// Thrown from a worker's stop back to its loop.
struct stop_thrown {};

// A worker's own set-up: where its stop is noted and what its job wrote
// to the console. Set by catch_worker_stops as the worker starts a batch
// and cleared by worker_batch_end as it ends one; the thread-state list
// does not walk it. Null on the main thread.
struct pixel_worker_state {
  worker_stop *stop;
  std::string *text;  // the job's console writes
};
thread_local constinit pixel_worker_state pixel_worker = {};

[[noreturn]] void throw_stop(const char *message, int status) {
  pixel_worker.stop->message = std::move(*pixel_worker.text) + message;
  pixel_worker.stop->status = status;
  throw stop_thrown{};
}
}  // namespace

// The workers take the list pixel_jobs_per_take jobs at a time: the main
// thread is woken once per take at most, and while it waits for a row,
// mostly once per row.
//
// The list in blocks, so that it grows while the workers read it: the
// main thread lists a take's jobs, then publishes how many are listed.
// The blocks are kept from batch to batch.
constexpr int jobs_per_block = 4096;
constexpr int max_blocks = 1 << 16;
constexpr int list_whole = 1 << 30;
static_assert(jobs_per_block % pixel_jobs_per_take == 0, "a take lies in one block");
// Workers that wait for the list are woken once per this many jobs
// listed (and when it is whole), not at each take.
constexpr int jobs_per_wake = 1024;
static_assert(jobs_per_wake % pixel_jobs_per_take == 0, "wakes fall on takes");
// The main thread looks this many times for a colour before it sleeps.
constexpr int spins_for_colour = 64;

// The colours traced and not yet taken back lie in a ring kept for the
// whole run: the workers run at most that far ahead of the main thread,
// and a batch touches no fresh memory once the ring's pages are made. A
// scan of packed rows keeps each colour as the word it draws, four times
// as many as the ring's colours: a main thread that waits for a processor
// then holds back the workers four times later. The ring holds a million
// packed colours, 546 rows of 1920 and the whole of a 640 x 480 picture:
// what all the workers trace in some 15 ms of a large picture. A main
// thread held off its processor (all of them busy tracing, or the machine
// busy with other work), or paying for the first touches of a picture's
// pages, or a worker held off its own, which holds the main thread at its
// row, then seldom holds back the other workers: with a ring of 119 rows
// they stood waiting for room for up to half of a large picture's trace
// on a loaded machine. A scan of rows uses the whole rows the ring holds,
// at most span_rows of them, so that no row wraps round its end. The
// workers that wait for room are woken once per takes_per_room_wake takes
// taken back, and when the main thread is to wait for a take.
constexpr int ring_takes = 16384;
constexpr int ring_words = ring_takes * pixel_jobs_per_take;
constexpr int ring_jobs = ring_words / 4;
constexpr int span_rows = 4096;
constexpr int takes_per_room_wake = 32;

// A take's state: how many of its jobs are traced, in order; a worker that
// stopped at a job adds take_stopped and its number times
// take_worker_unit, and the count is that job's place in the take.
// A take some of whose jobs wrote to the console adds take_wrote.
constexpr int take_traced_mask = 0xff;
static_assert(pixel_jobs_per_take <= take_traced_mask, "a take's count fits its mask");
constexpr int take_stopped = 0x100;
constexpr int take_worker_unit = 0x200;
constexpr int take_wrote = 1 << 28;
static_assert(take_worker_unit * max_pool_workers <= take_wrote, "a worker's number fits below");

// The fields that one side writes often lie on cache lines apart from
// those the other side reads at each colour, and each take's state on a
// line of its own, since the workers write them at each colour.
constexpr std::size_t cache_line = 64;

// The colour of the take's last job traced, which the main thread reads
// once the take is traced or stopped.
struct take_state {
  alignas(cache_line) std::atomic<int> state;
  vec3 last_colour = {};
};

struct job_block {
  pixel_job jobs[jobs_per_block];
};

// Slot j mod the batch's span (ring_jobs or ring_words, or the whole rows
// they hold) holds job j's colour, or its word in a scan of packed rows,
// and what it wrote to the console (made by the worker, written and freed
// by the main thread); take t's state lies in slot t mod ring_takes. A
// slot is clean (state 0, no text) when a batch starts. Packed rows keep
// the colours of each row's first and last pixel by the row's place in
// the ring (slot div width). A batch writes the ring from the start of
// each part on, as far as it reaches: the take states, the rows' colours,
// then the words of a scan of packed rows or the colours of another scan,
// which share their slots (a batch writes a slot before the main thread
// reads it), then the texts, which only the takes of jobs that write to
// the console use.
struct colour_ring {
  take_state takes[ring_takes];
  vec3 row_firsts[span_rows];
  vec3 row_lasts[span_rows];
  union {
    uint32_t words[ring_words];
    vec3 colours[ring_jobs];
  };
  std::string *texts[ring_words];
};

// What the worker that traced a batch's last job left in its context.
struct final_state {
  bool handed = false;
  shade_context context;
};

struct pixel_batch {
  // Set before the workers start, read at each colour.
  // Above 0 when the jobs are the pixels of rows of this width, in order:
  // job i is pixel (i mod row_width, first_row + i div row_width), not
  // listed.
  int row_width = 0;
  int first_row = 0;
  bool packed = false;   // the colours kept as their words
  int span = ring_jobs;  // the ring's slots the batch uses
  vec3 (*pixel)(int, int) = nullptr;
  vec3 (*sample)(float, float) = nullptr;
  std::vector<worker_stop> worker_stops;  // one per worker
  shade_context picture_context;
  // Written by one worker as it leaves, read once the workers are parked.
  final_state final;
  // Set by a worker whose set-up stopped: the main thread makes the
  // stop at its next wait for colours, or as the batch ends.
  std::atomic<bool> set_up_stopped{false};
  // Written seldom, read at each colour: the batch ends; the job the main
  // thread sleeps for, or -1: its worker wakes it once it is traced, and
  // surely at the end of its take.
  alignas(cache_line) std::atomic<bool> ending{false};
  std::atomic<int> main_waits_for{-1};
  // The word the main thread sleeps on, changed by a worker that wakes it
  // (and by one that stops).
  alignas(cache_line) std::atomic<int> main_wake{0};
  // The jobs the workers may take, with list_whole once the list is
  // whole: the value changes with either, so a wait sees both.
  alignas(cache_line) std::atomic<int> listed{0};
  std::atomic<int> list_sleepers{0};  // workers asleep on listed
  // The next take, taken by the workers.
  alignas(cache_line) std::atomic<int> next_take{0};
  // The takes whose ring slots the main thread has given back, and the
  // workers asleep until there is room.
  alignas(cache_line) std::atomic<int> released{0};
  std::atomic<int> room_sleepers{0};
  // The main thread's own.
  alignas(cache_line) int count = 0;  // jobs listed
  int next_taken = 0;                 // the next colour to take back
  int released_here = 0;              // takes given back
  bool waited = false;  // the main thread waited for a colour since it last asked
  bool running = false;  // started and not yet ended
};

namespace {
// The one batch, its list's blocks and its ring of colours, kept for the
// whole run.
pixel_batch the_batch;
constinit job_block *job_blocks[max_blocks] = {};
colour_ring *ring = nullptr;

// The batch the workers run, ended before the process exits.
pixel_batch *running_batch = nullptr;

// The ring's part made in huge pages where the system gives them, as the
// ring is made: the take states and rows' colours that every batch
// writes, and the first of the words and colours, which hold a 640 x 480
// scan of packed rows and the 220,000 pixels of a surface that the z
// buffer's pixel shading hands over at once; the rest is made in small
// pages as far as batches reach.
constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;
constexpr std::size_t ring_huge_bytes = 2 * huge_page_bytes;
static_assert(offsetof(colour_ring, words) + 640 * 480 * sizeof(uint32_t) <= ring_huge_bytes,
              "a 640 x 480 scan of packed rows lies in the huge pages");
static_assert(offsetof(colour_ring, colours) + 220000 * sizeof(vec3) <= ring_huge_bytes,
              "a surface's pixels lie in the huge pages");

int take_of_job(int job) { return job / pixel_jobs_per_take; }
std::atomic<int> &take_state_of(int take) { return ring->takes[take % ring_takes].state; }
int ring_slot(const pixel_batch *batch, int job) { return job % batch->span; }

// The slots of a scan of rows of the given width in a ring of the given
// length: the whole rows it holds, at most span_rows of them, or the ring
// when a row is longer.
int rows_span(int width, int ring_length) {
  if (width > ring_length) return ring_length;
  const int rows = ring_length / width;
  return (rows < span_rows ? rows : span_rows) * width;
}

// Wakes the main thread, asleep or about to sleep.
void wake_main(pixel_batch *batch) {
  batch->main_wake.fetch_add(1, std::memory_order_seq_cst);
  wake_word_sleepers(batch->main_wake);
}

bool listed_up_to(int value, int end) { return (value & ~list_whole) >= end || (value & list_whole); }

// Waits until the jobs below end are listed or the list is whole; whether
// they are listed. A worker that has to wait sleeps until the main
// thread's next wake.
bool wait_listed(pixel_batch *batch, int end) {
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

// The takes the main thread has to give back before a worker may trace
// the jobs first .. end - 1 of a take: the take ring_takes before it,
// whose state slot it takes, and every job whose colour slot it takes.
int takes_released_for(const pixel_batch *batch, int first, int end) {
  const int states = take_of_job(first) - ring_takes + 1;
  const int last_reused = end - 1 - batch->span;
  const int colours = last_reused < 0 ? 0 : take_of_job(last_reused) + 1;
  return states > colours ? states : colours;
}

// Waits until the ring has room for the jobs first .. end - 1 of a take;
// false when the batch ends first (which gives back every slot).
bool wait_for_room(pixel_batch *batch, int first, int end) {
  const int needed = takes_released_for(batch, first, end);
  int value = batch->released.load(std::memory_order_acquire);
  for (int i = 0; i < spins_for_colour && value < needed; i++) {
    spin_pause();
    value = batch->released.load(std::memory_order_acquire);
  }
  if (value < needed) {
    batch->room_sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
      value = batch->released.load(std::memory_order_seq_cst);
      if (value >= needed) break;
      batch->released.wait(value, std::memory_order_acquire);
    }
    batch->room_sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
  return !batch->ending.load(std::memory_order_relaxed);
}

// Wakes the workers asleep until there is room.
void wake_room_sleepers(pixel_batch *batch) {
  if (batch->room_sleepers.load(std::memory_order_seq_cst) > 0) batch->released.notify_all();
}

// The end of the whole list's jobs below end, once it is whole.
int listed_end(pixel_batch *batch, int end) {
  int listed = batch->listed.load(std::memory_order_acquire) & ~list_whole;
  return end < listed ? end : listed;
}

// Publishes the jobs listed; the sleeping workers are woken at each wake
// span and when the list is whole.
void publish_listed(pixel_batch *batch, int value, bool wake) {
  batch->listed.store(value, std::memory_order_seq_cst);
  if (wake && batch->list_sleepers.load(std::memory_order_seq_cst) > 0) batch->listed.notify_all();
}

// Cleans a take's ring slots for the next takes that lie there.
void clean_take(const pixel_batch *batch, int take) {
  std::atomic<int> &state = take_state_of(take);
  if (state.load(std::memory_order_relaxed) & take_wrote) {
    for (int j = take * pixel_jobs_per_take, end = j + pixel_jobs_per_take; j < end; j++) {
      std::string *&text = ring->texts[ring_slot(batch, j)];
      delete text;
      text = nullptr;
    }
  }
  state.store(0, std::memory_order_relaxed);
}

// Gives back to the workers the ring slots of the takes below take, all
// of whose colours the main thread has taken and used.
void release_takes_below(pixel_batch *batch, int take) {
  while (batch->released_here < take) {
    clean_take(batch, batch->released_here);
    const int released = ++batch->released_here;
    batch->released.store(released, std::memory_order_seq_cst);
    if (released % takes_per_room_wake == 0) wake_room_sleepers(batch);
  }
}
}  // namespace

void add_pixel_job(pixel_batch *batch, pixel_job job) {
  const int i = batch->count;
  if (i % pixel_jobs_per_take == 0) {
    if (i > 0) publish_listed(batch, i, i % jobs_per_wake == 0);
    if (i % jobs_per_block == 0) {
      if (i / jobs_per_block == max_blocks || i + pixel_jobs_per_take >= list_whole) FAILED_MALLOC();
      job_block *&block = job_blocks[size_t(i / jobs_per_block)];
      if (!block) block = new job_block;
    }
  }
  job_blocks[size_t(i / jobs_per_block)]->jobs[i % jobs_per_block] = job;
  batch->count = i + 1;
}

void finish_pixel_list(pixel_batch *batch) { publish_listed(batch, batch->count | list_whole, true); }

int pixel_job_count(const pixel_batch *batch) { return batch->count; }

namespace {
// A listed job (not one of a scan of rows).
pixel_job job_at(int i) { return job_blocks[size_t(i / jobs_per_block)]->jobs[i % jobs_per_block]; }

// A worker's stops are caught from the start of its batch, its console
// writes held in text.
void catch_worker_stops(worker_stop &stop, std::string &text) {
  pixel_worker.stop = &stop;
  pixel_worker.text = &text;
  hold_console_writes(&text);
  catch_thread_stops(throw_stop);
}

// What a worker sets up once per batch, before it traces: its own copy of
// the picture's context in context, which its renderers build their
// points in, and the layers' per-thread records made through the
// thread-state list (platform/thread_states.h).
void begin_worker_batch(pixel_batch *batch, shade_context &context) {
  context = batch->picture_context;
  scene_thread.own_context = &context;
  scene_thread.shading_context = &context;
  make_thread_states();
}

// What a worker ends with a batch, however it leaves it: the layers'
// records reset when they were entered, the thread's contexts those it
// had before, the stops and console writes no longer caught.
struct worker_batch_end {
  bool entered = false;
  shade_context *const own_context = scene_thread.own_context;
  shade_context *const shaded_context = scene_thread.shading_context;
  ~worker_batch_end() {
    if (entered) reset_thread_states();
    scene_thread.own_context = own_context;
    scene_thread.shading_context = shaded_context;
    catch_thread_stops(nullptr);
    hold_console_writes(nullptr);
    pixel_worker.text = nullptr;
    pixel_worker.stop = nullptr;
  }
};

// The worker that traced the list's last job, once the list is traced,
// leaves a copy of its context for the main thread.
void hand_back(pixel_batch *batch, const shade_context &context) {
  final_state &f = batch->final;
  f.context = context;
  f.handed = true;
}

// Where a worker's take of the jobs first .. last - 1 has come to: the
// job's ring slot and, in a scan of rows, its pixel (x, y), followed from
// job to job; wrote is take_wrote once a job of it wrote to the console.
struct take_walk {
  int first, last;
  std::atomic<int> *state;
  int wrote;
  int at, x, y;
};

// The pixel of a scan of rows after the walk's.
void step_walk_pixel(take_walk &walk, int width) {
  if (++walk.x == width) {
    walk.x = 0;
    walk.y++;
  }
}

// What the walk's job wrote to the console, kept in its slot.
void keep_job_text(take_walk &walk, std::string &text) {
  if (text.empty()) return;
  ring->texts[walk.at] = new std::string(std::move(text));
  text.clear();
  walk.wrote = take_wrote;
}

// Traces the walk's job into the ring (not one of a scan of packed rows,
// which trace_packed_take traces): its colour, the take's last colour,
// and what it wrote to the console; then tells the main thread it is
// traced, as the take's last job is told by its caller.
void trace_job(pixel_batch *batch, take_walk &walk, int job, std::string &text) {
  const int width = batch->row_width;
  vec3 c;
  if (width > 0) {
    c = batch->pixel(walk.x, walk.y);
    step_walk_pixel(walk, width);
  } else {
    const pixel_job j = job_at(job);
    c = j.sample ? batch->sample(j.x, j.y) : batch->pixel(int(j.x), int(j.y));
  }
  ring->colours[walk.at] = c;
  ring->takes[take_of_job(walk.first) % ring_takes].last_colour = c;
  keep_job_text(walk, text);
  if (job + 1 < walk.last) {
    // Mostly the main thread sleeping for this job is seen here; the
    // ordered look at the take's end misses none.
    walk.state->store(walk.wrote + job + 1 - walk.first, std::memory_order_release);
    if (batch->main_waits_for.load(std::memory_order_relaxed) == job) wake_main(batch);
  }
}

// The words of a take of a scan of packed rows traced so far, from its
// colours, the take's last colour and its state, written at once:
// published when the take is traced, and when the worker leaves it early
// (a stop, whose note follows, or the batch's end) as far as it came.
struct packed_take {
  packed_take(pixel_batch *b, take_walk &w) : batch(b), walk(w), at(w.at) {}
  pixel_batch *batch;
  take_walk &walk;
  int at;  // the ring slot of the take's first job
  vec3 colours[pixel_jobs_per_take];  // those of the jobs traced
  int traced = 0;
  bool published = false;
  void publish(std::memory_order order) {
    published = true;
    if (traced > 0) {
      const int to_end = batch->span - at, n = traced < to_end ? traced : to_end;
      drawn_color_words(colours, n, &ring->words[at]);
      if (traced > n) drawn_color_words(colours + n, traced - n, ring->words);
      ring->takes[take_of_job(walk.first) % ring_takes].last_colour = colours[traced - 1];
    }
    walk.state->store(walk.wrote + traced, order);
  }
  ~packed_take() {
    if (!published) publish(std::memory_order_release);
  }
};

// Traces the jobs first .. last - 1 of a take of a scan of packed rows,
// as trace_take does: each colour kept with the take until its last is
// traced (the main thread takes a row once its colours are all traced),
// then their words written with one call and the take told traced.
bool trace_packed_take(pixel_batch *batch, take_walk &walk, int &job, std::string &text) {
  const int width = batch->row_width;
  packed_take take(batch, walk);
  for (job = walk.first; job < walk.last;
       job++, walk.at = walk.at + 1 == batch->span ? 0 : walk.at + 1) {
    if (batch->ending.load(std::memory_order_relaxed)) return false;
    const vec3 c = batch->pixel(walk.x, walk.y);
    take.colours[take.traced++] = c;
    if (walk.x == 0) ring->row_firsts[walk.at / width] = c;
    if (walk.x == width - 1) ring->row_lasts[walk.at / width] = c;
    step_walk_pixel(walk, width);
    keep_job_text(walk, text);
  }
  take.publish(std::memory_order_seq_cst);
  return true;
}

// Traces the jobs first .. last - 1 of a take, job the one being traced;
// false when the batch ends first.
bool trace_take(pixel_batch *batch, int first, int last, int &job, std::string &text) {
  const int width = batch->row_width;
  take_walk walk = {first,
                    last,
                    &take_state_of(take_of_job(first)),
                    0,
                    ring_slot(batch, first),
                    width > 0 ? first % width : 0,
                    width > 0 ? batch->first_row + first / width : 0};
  if (batch->packed) {
    if (!trace_packed_take(batch, walk, job, text)) return false;
  } else {
    for (job = first; job < last; job++, walk.at = walk.at + 1 == batch->span ? 0 : walk.at + 1) {
      if (batch->ending.load(std::memory_order_relaxed)) return false;
      trace_job(batch, walk, job, text);
    }
    walk.state->store(walk.wrote + last - first, std::memory_order_seq_cst);
  }
  // The take is traced: the main thread, when it sleeps for a job of it,
  // is woken.
  const int waited_for = batch->main_waits_for.load(std::memory_order_seq_cst);
  if (waited_for >= first && waited_for < last) wake_main(batch);
  return true;
}

void note_worker_stop(pixel_batch *batch, worker_stop &stop, int worker, bool set_up, int job);

// A worker's share of a scan: takes of the list in turn, until it is
// traced or the batch ends. A stop anywhere in it, set-up included, ends
// the worker's share: the thread's state is left as the stop found it.
// So does an allocation that fails, as the failed-allocation stop.
void run_worker(void *data, int worker) {
  pixel_batch *batch = static_cast<pixel_batch *>(data);
  worker_stop &stop = batch->worker_stops[size_t(worker)];
  shade_context context;
  std::string text;
  catch_worker_stops(stop, text);
  worker_batch_end leaving;
  bool set_up = false;
  int job = -1;  // the job being traced
  int last_traced = -1;
  try {
    leaving.entered = true;
    begin_worker_batch(batch, context);
    set_up = true;
    for (;;) {
      const int first = batch->next_take.fetch_add(pixel_jobs_per_take, std::memory_order_relaxed);
      int last = first + pixel_jobs_per_take;
      if (!wait_listed(batch, last)) last = listed_end(batch, last);
      if (first >= last) break;
      if (!wait_for_room(batch, first, last)) return;
      if (!trace_take(batch, first, last, job, text)) return;
      last_traced = last - 1;
    }
    // The list is whole here.
    const int listed = batch->listed.load(std::memory_order_acquire) & ~list_whole;
    if (last_traced >= 0 && last_traced == listed - 1) hand_back(batch, context);
  } catch (const stop_thrown &) {
    note_worker_stop(batch, stop, worker, set_up, job);
  } catch (const std::bad_alloc &) {
    try {
      FAILED_MALLOC();
    } catch (const stop_thrown &) {
      note_worker_stop(batch, stop, worker, set_up, job);
    }
  }
}

// What a worker's stop leaves for the main thread: a stop in its set-up
// is made at the main thread's next wait for colours, one at a job when
// the main thread comes to that job.
void note_worker_stop(pixel_batch *batch, worker_stop &stop, int worker, bool set_up, int job) {
  if (!set_up) {
    stop.in_set_up = true;
    // The main thread makes the stop at its next wait for colours.
    batch->set_up_stopped.store(true, std::memory_order_seq_cst);
    wake_main(batch);
    return;
  }
  const int first = job - job % pixel_jobs_per_take;
  std::atomic<int> &take = take_state_of(take_of_job(job));
  const int wrote = take.load(std::memory_order_relaxed) & take_wrote;
  take.store(wrote + take_stopped + worker * take_worker_unit + (job - first),
             std::memory_order_seq_cst);
  // The main thread may sleep for a later job, which no worker may come
  // to trace.
  wake_main(batch);
}

// Whether a take's state gives the job at place k of the take: traced,
// or the job its worker stopped at.
bool take_gives(int state, int k) {
  return (state & take_traced_mask) > k || (state & take_stopped);
}

// At exit the workers of a scan that the exit cut short stop at their
// next colour and park, unless the exit is made on a thread other than the
// one that runs the scans. Parked workers touch nothing: the process ends
// with them, unjoined (joining costs a thread's end and wake-up each).
std::thread::id scans_thread;

void end_running_batch_at_exit() {
  if (std::this_thread::get_id() != scans_thread) return;
  end_pixel_batch(running_batch);
}

// The ring, made at the first batch and kept for the run: its first part
// in huge pages where the system has them (every batch writes it far and
// wide: in pages of 4 KiB that is hundreds of faults, each dear on a
// virtual machine, and more where workers fault a page at once), made
// here by the main thread, before any worker writes them; the rest in
// small pages as batches first reach them, since the workers of a large
// picture come to each fresh huge page at once, and each would clear one
// of its own for it, all but one thrown away. Fresh, its slots are clean.
void make_ring() {
  if (ring) return;
  void *block = take_page_block(sizeof(colour_ring));
  if (!block) FAILED_MALLOC();
  use_small_pages(block, ring_huge_bytes, sizeof(colour_ring));
  // The take states' constructors write the first huge page; a byte of
  // each other, written as it is (0), makes it.
  ring = new (block) colour_ring;
  for (std::size_t at = huge_page_bytes; at < ring_huge_bytes; at += huge_page_bytes)
    static_cast<volatile char *>(block)[at] = 0;
}

// The batch, made ready for a new list. Its ring slots are clean.
pixel_batch *new_pixel_batch(vec3 (*pixel)(int, int), vec3 (*sample)(float, float),
                             bool packed = false) {
  make_ring();
  pixel_batch *batch = &the_batch;
  if (batch->running) {
    std::fputs("Error - a pixel batch was started while one runs\n", stderr);
    tsl_exit(3);
  }
  batch->running = true;
  batch->row_width = 0;
  batch->first_row = 0;
  batch->packed = packed;
  batch->span = ring_jobs;
  batch->pixel = pixel;
  batch->sample = sample;
  batch->picture_context = *scene_thread.own_context;
  batch->final.handed = false;
  batch->set_up_stopped.store(false, std::memory_order_relaxed);
  batch->ending.store(false, std::memory_order_relaxed);
  batch->main_waits_for.store(-1, std::memory_order_relaxed);
  batch->listed.store(0, std::memory_order_relaxed);
  batch->next_take.store(0, std::memory_order_relaxed);
  batch->released.store(0, std::memory_order_relaxed);
  batch->count = 0;
  batch->next_taken = 0;
  batch->released_here = 0;
  batch->waited = false;
  return batch;
}

// Calls the workers that about expected colours keep busy, and returns
// at once: a worker copies the main thread's state as it comes up, which
// the main thread keeps unchanged until the batch ends, and a stop made
// in a worker's set-up is made at the main thread's next wait for
// colours (make_set_up_stop). Null when no worker's thread can be
// started: the batch is over, and the main thread traces alone.
pixel_batch *start_workers(pixel_batch *batch, int expected) {
  scans_thread = std::this_thread::get_id();
  const int threads = pixel_threads_for(expected);
  batch->worker_stops.resize(size_t(threads));
  for (worker_stop &stop : batch->worker_stops) {
    stop.in_set_up = false;
    stop.message.clear();
    stop.status = 0;
  }
  running_batch = batch;
  share_thread_states();
  if (start_pool_batch(threads, run_worker, batch)) return batch;
  running_batch = nullptr;
  batch->running = false;
  return nullptr;
}
}  // namespace

void end_pixel_batch_at_exit() { end_running_batch_at_exit(); }

pixel_batch *start_pixel_batch(int expected, vec3 (*pixel)(int, int),
                               vec3 (*sample)(float, float)) {
  return start_workers(new_pixel_batch(pixel, sample), expected);
}

namespace {
// Rows first_row to height - 1.
pixel_batch *start_rows(int width, int height, vec3 (*pixel)(int, int),
                        vec3 (*sample)(float, float), bool packed, int first_row) {
  if (first_row < 0 || first_row > height) first_row = height;
  const long pixels = long(width) * long(height - first_row);
  if (pixels + pixel_jobs_per_take >= list_whole) FAILED_MALLOC();
  pixel_batch *batch = new_pixel_batch(pixel, sample, packed);
  batch->row_width = width;
  batch->first_row = first_row;
  batch->span = rows_span(width, packed ? ring_words : ring_jobs);
  batch->count = int(pixels);
  batch->listed.store(batch->count | list_whole, std::memory_order_relaxed);
  return start_workers(batch, batch->count);
}
}  // namespace

pixel_batch *start_pixel_rows(int width, int height, vec3 (*pixel)(int, int),
                              vec3 (*sample)(float, float)) {
  return start_rows(width, height, pixel, sample, false, 0);
}

pixel_batch *start_packed_rows(int width, int height, vec3 (*pixel)(int, int),
                               vec3 (*sample)(float, float)) {
  return start_packed_rows_from(0, width, height, pixel, sample);
}

pixel_batch *start_packed_rows_from(int first_row, int width, int height,
                                    vec3 (*pixel)(int, int), vec3 (*sample)(float, float)) {
  if (width > max_picture_size) FAILED_MALLOC();
  return start_rows(width, height, pixel, sample, true, first_row);
}

namespace {
// The jobs of a take: 32, the list's last one excepted.
int take_length(const pixel_batch *batch, int take) {
  const int first = take * pixel_jobs_per_take, left = batch->count - first;
  return left < pixel_jobs_per_take ? left : pixel_jobs_per_take;
}

void park_workers(pixel_batch *ended);

// The stop of the first worker whose set-up stopped, made by the main
// thread once the workers are parked, when one did.
void make_set_up_stop(pixel_batch *batch) {
  if (!batch->set_up_stopped.load(std::memory_order_acquire)) return;
  if (batch->running) park_workers(batch);
  for (const worker_stop &stop : batch->worker_stops) {
    if (!stop.in_set_up) continue;
    const worker_stop made = stop;
    console_write(made.message);
    replay_stop("", made.status);
  }
}

// Sleeps until the take of the job gives it (traced, or the job its
// worker stopped at), or the main thread is woken for another reason (a
// stop), or ms milliseconds have passed (no limit when ms is negative);
// the take's state. The caller looks again.
int sleep_for_job(pixel_batch *batch, int job, int ms) {
  std::atomic<int> &take = take_state_of(take_of_job(job));
  const int k = job % pixel_jobs_per_take;
  int state = take.load(std::memory_order_acquire);
  for (int n = 0; n < spins_for_colour && !take_gives(state, k); n++) {
    spin_pause();
    state = take.load(std::memory_order_acquire);
  }
  if (take_gives(state, k)) return state;
  make_set_up_stop(batch);
  // The worker of the take may be asleep until there is room.
  wake_room_sleepers(batch);
  batch->main_waits_for.store(job, std::memory_order_seq_cst);
  const int wake = batch->main_wake.load(std::memory_order_seq_cst);
  state = take.load(std::memory_order_seq_cst);
  if (!take_gives(state, k)) {
    sleep_on_word(batch->main_wake, wake, ms);
    state = take.load(std::memory_order_acquire);
  }
  batch->main_waits_for.store(-1, std::memory_order_relaxed);
  if (!take_gives(state, k)) make_set_up_stop(batch);
  return state;
}

// The most colours taken at once: the rest of the list, of the ring's
// span and of half of it (so that the workers trace the other half
// meanwhile).
int colours_at_most(const pixel_batch *batch, int most) {
  const int i = batch->next_taken;
  const int to_span_end = batch->span - ring_slot(batch, i);
  int n = batch->count - i;
  if (n > most) n = most;
  if (n > to_span_end) n = to_span_end;
  if (n > batch->span / 2) n = batch->span / 2;
  return n;
}
}  // namespace

int pixel_colours_at_once(const pixel_batch *batch) { return batch->span / 2; }

namespace {
// What the colours of the jobs i .. end - 1 wait for: the last job needed
// of the last take not yet traced as far as needed, before the first stop
// among the takes; -1 when they are traced (as far as a stop).
int lacking_job(const pixel_batch *batch, int i, int end) {
  int lacking = -1;
  for (int t = take_of_job(i), last = take_of_job(end - 1); t <= last; t++) {
    const int state = take_state_of(t).load(std::memory_order_acquire);
    const int needed = t == last ? end - 1 - t * pixel_jobs_per_take : take_length(batch, t) - 1;
    if ((state & take_traced_mask) > needed) continue;
    // Traced as far as the stop, unless a take before it is not.
    if (state & take_stopped) break;
    lacking = t * pixel_jobs_per_take + needed;
  }
  return lacking;
}
}  // namespace

bool colours_traced(pixel_batch *batch, int n) {
  const int i = batch->next_taken;
  n = colours_at_most(batch, n);
  return n <= 0 || lacking_job(batch, i, i + n) < 0;
}

bool wait_traced_colours(pixel_batch *batch, int n, int ms) {
  const int i = batch->next_taken;
  // The colours taken before are used: their slots go back to the workers.
  release_takes_below(batch, take_of_job(i));
  n = colours_at_most(batch, n);
  if (n <= 0) return true;
  for (bool slept = false;;) {
    const int lacking = lacking_job(batch, i, i + n);
    if (lacking < 0) return true;
    if (slept && ms >= 0) return false;
    batch->waited = true;
    // Mostly the last take asked for is traced last: one sleep for all.
    sleep_for_job(batch, lacking, ms);
    slept = true;
  }
}

namespace {
// Takes the colours of the next jobs, as next_traced_colours tells; how
// many.
int take_next_colours(pixel_batch *batch, int most) {
  const int i = batch->next_taken;
  // The colours taken before are used: their slots go back to the workers.
  release_takes_below(batch, take_of_job(i));
  const int k = i % pixel_jobs_per_take;
  int state = take_state_of(take_of_job(i)).load(std::memory_order_acquire);
  if (!take_gives(state, k)) {
    batch->waited = true;
    while (!take_gives(state, k)) state = sleep_for_job(batch, i, -1);
  }
  if ((state & take_stopped) && (state & take_traced_mask) == k) {
    const worker_stop stop = batch->worker_stops[size_t((state & ~take_wrote) / take_worker_unit)];
    end_pixel_batch(batch);
    console_write(stop.message);
    replay_stop("", stop.status);
  }
  // The colours traced in order from the next one on, take by take.
  const int n_most = colours_at_most(batch, most);
  int n = 0;
  for (int t = take_of_job(i), place = k; n < n_most; t++, place = 0) {
    if (n > 0) state = take_state_of(t).load(std::memory_order_acquire);
    const int traced = state & take_traced_mask;
    int got = traced - place;
    if (got <= 0) break;
    if (got > n_most - n) got = n_most - n;
    if (state & take_wrote) {
      // What the colours taken wrote, in order.
      for (int j = i + n; j < i + n + got; j++) {
        std::string *&text = ring->texts[ring_slot(batch, j)];
        if (!text) continue;
        console_write(*text);
        delete text;
        text = nullptr;
      }
    }
    n += got;
    if (place + got < take_length(batch, t)) break;
  }
  batch->next_taken = i + n;
  return n;
}
}  // namespace

int next_traced_colours(pixel_batch *batch, const vec3 *&colours, int most) {
  const int i = batch->next_taken;
  const int n = take_next_colours(batch, most);
  colours = &ring->colours[ring_slot(batch, i)];
  return n;
}

int next_traced_row(pixel_batch *batch, const uint32_t *&words, vec3 &first, vec3 &last) {
  const int i = batch->next_taken, width = batch->row_width;
  const int x = i % width;
  // The rest of the row traced whole or as far as a stop in it, its
  // colours' takes all traced or stopped.
  wait_traced_colours(batch, width - x, -1);
  const int n = take_next_colours(batch, width - x);
  const int at = ring_slot(batch, i);
  words = &ring->words[at];
  last = x + n == width ? ring->row_lasts[at / width]
                        : ring->takes[take_of_job(i + n - 1) % ring_takes].last_colour;
  first = x == 0 ? ring->row_firsts[at / width] : last;
  return n;
}

bool waited_for_colours(pixel_batch *batch) {
  bool waited = batch->waited;
  batch->waited = false;
  return waited;
}

namespace {
// The main thread's own context takes a copy of what the worker that
// traced the last job left in its own: the shading state after the scan
// is what one thread leaves.
void take_final_state(pixel_batch *batch) {
  final_state &f = batch->final;
  if (!f.handed || batch->next_taken != batch->count) return;
  *scene_thread.own_context = f.context;
}
}  // namespace

namespace {
void park_workers(pixel_batch *ended) {
  if (running_batch == ended) running_batch = nullptr;
  ended->ending.store(true, std::memory_order_seq_cst);
  ended->released.store(std::numeric_limits<int>::max(), std::memory_order_seq_cst);
  wake_room_sleepers(ended);
  finish_pixel_list(ended);
  close_pool_batch();
  // Every slot the workers may have written lies in the ring's span after
  // the last take given back; they are cleaned for the next batch.
  const int takes = (ended->count + pixel_jobs_per_take - 1) / pixel_jobs_per_take;
  for (int t = ended->released_here; t < takes && t < ended->released_here + ring_takes; t++)
    clean_take(ended, t);
  ended->running = false;
  take_final_state(ended);
}
}  // namespace

void end_pixel_batch(pixel_batch *&batch) {
  pixel_batch *ended = batch;
  if (!ended) return;
  batch = nullptr;
  park_workers(ended);
  // A stop in a worker's set-up that no wait for colours came to: a batch
  // whose colours were all taken makes it as it ends.
  if (ended->next_taken == ended->count) make_set_up_stop(ended);
}
