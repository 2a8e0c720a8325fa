// A picture's pixel colours traced in batches on worker threads: a
// scan's list of colours, the ring its traced colours lie in until the
// main thread takes them back, and the workers' share of a batch, for
// the ray tracer's scans and the z buffer's pixel shading of a surface.
// How many threads a scan gets, and when, is scene/threads/pixel_threads.h's.
//
// The workers are the threads of the run's worker pool
// (platform/worker_pool.h): one pool batch per scan or shaded surface, the threads parked
// between scans, pictures and frames. The main thread lists what a scan
// traces, in the scan's order (pixels and sub-pixel samples; a scan of
// rows needs no list), and the workers trace the list in that order
// among them, takes of neighbouring colours at a time, each through walk
// state, caches and a shading context of its own. The main thread takes
// the colours back in the same order, as far as they are traced (the
// ray tracer's scan of rows a whole row at a time, kept as the words the
// display draws), and alone draws, presents and polls the windows; while
// it sleeps for colours it wakes at a time limit its caller sets, to
// poll. The colours not yet taken
// back lie in a ring kept for the whole run, as do the lists: a worker
// runs at most the ring's length ahead of the main thread, and a batch
// allocates nothing. One batch runs at a time. A thread that waits spins
// briefly, then sleeps until it is woken, and is woken only when it
// sleeps. The worker that traces a batch's last colour hands its shading
// context back as the batch ends, and the main thread's own context takes
// it as it is (a context holds its frames, so a copy is whole on any
// thread): the shading state after a scan is what one thread leaves. A
// stop made on a worker (a run-time error) is made by the main
// thread when it comes to that colour (one made in a worker's set-up,
// at the main thread's next wait for colours or as the batch ends), so
// the message, status and
// picture are those of one thread; so is what a worker writes to the
// console: the main thread writes it when it takes the colour.
//
// The z buffer's pixel shading lists a surface's pixels beside the
// workers and hands them over as one scan of a single row (pixel (i, 0)
// is its pixel i).
#pragma once

#include "base/vectors.h"

#include <cstdint>

// One colour to trace: the ray through pixel (x, y), or through the
// sub-pixel position (x, y) of a sample.
struct pixel_job {
  float x, y;
  bool sample;
};

// A scan's list of colours, traced while the main thread makes it.
struct pixel_batch;

// Starts the workers over a new, empty list of about expected colours
// (made once per scan): they trace each colour once it is listed. A
// small list wakes only the workers it keeps busy. A scan runs on the
// workers whose threads the system starts; when it starts none, this and
// the starts below give null, and the caller traces on the main thread.
pixel_batch *start_pixel_batch(int expected, vec3 (*pixel)(int x, int y),
                               vec3 (*sample)(float x, float y));
// The same for a scan that traces each pixel of width x height once, in
// rows from the top: its list is whole from the start.
pixel_batch *start_pixel_rows(int width, int height, vec3 (*pixel)(int x, int y),
                              vec3 (*sample)(float x, float y));
// The same, the colours kept as the words the display draws for them
// (drawn_color_word), for rows no longer than a picture's: taken through
// next_traced_row.
pixel_batch *start_packed_rows(int width, int height, vec3 (*pixel)(int, int),
                               vec3 (*sample)(float, float));
// The same for the rows from first_row on (rows first_row to height - 1,
// the first of them job 0): the rows left of a scan begun on the main
// thread.
pixel_batch *start_packed_rows_from(int first_row, int width, int height,
                                    vec3 (*pixel)(int, int), vec3 (*sample)(float, float));
void add_pixel_job(pixel_batch *batch, pixel_job job);
// The list is whole.
void finish_pixel_list(pixel_batch *batch);
int pixel_job_count(const pixel_batch *batch);
// The colours of the list's next jobs, from the next one on as far as
// they are traced in order (at least one, waited for), taken; how many:
// at most `most`, pixel_colours_at_once and what lies in the ring before
// its end (a row of a scan of rows lies there whole while it fits in
// pixel_colours_at_once). They stay there until the next call, which
// takes them as used. The stop of a worker that stopped at the next job
// is made here; one that stopped at a later job ends the colours taken.
int next_traced_colours(pixel_batch *batch, const vec3 *&colours, int most = 1 << 30);
// Sleeps until the list's next n colours (as many as next_traced_colours
// could take) are traced, or traced as far as a job among them that a
// worker stopped at, or about ms milliseconds have passed (no limit when
// ms is negative): whether they are. The colours taken before are used.
bool wait_traced_colours(pixel_batch *batch, int n, int ms);
// Whether the list's next n colours (as many as next_traced_colours could
// take) are traced, or traced as far as a job among them that a worker
// stopped at, without waiting.
bool colours_traced(pixel_batch *batch, int n);
// The words of the rest of the next row of a scan of packed rows, traced
// whole (waited for) or as far as a stop in it, taken as
// next_traced_colours takes colours; how many. first and last are the
// colours of the first and the last of them (first that of the last when
// the row is not taken from its start).
int next_traced_row(pixel_batch *batch, const uint32_t *&words, vec3 &first, vec3 &last);
// The most colours next_traced_colours takes at once.
int pixel_colours_at_once(const pixel_batch *batch);
// Whether next_traced_colours had to wait for a colour since the last
// time this was asked.
bool waited_for_colours(pixel_batch *batch);
// Stops the workers at their next colour and waits until they are
// parked (a worker whose thread is still coming up is left out). A batch all of whose colours were taken hands the shading state
// that its last colour left back to the main thread's context. The
// list's storage is kept for the next batch.
void end_pixel_batch(pixel_batch *&batch);
// Registered by tsl's start with at_tsl_exit: the workers of a scan that
// an exit cut short stop at their next colour and park (the process ends
// with its parked threads), unless the exit is made on a thread other than
// the one that runs the scans (or no scan has run).
void end_pixel_batch_at_exit();
