// How many threads a picture's pixel colours get, and when: the count
// the environment or the hardware gives, the threads started as a
// picture is prepared, and a small scan of rows that starts on the main
// thread alone and asks for its threads only once the rows left are
// worth them. The batches that trace the colours on these threads are
// scene/threads/pixel_batches.h's.
#pragma once

// Colours a worker takes at once: neighbouring colours, which share most
// of what their rays meet. A scan keeps busy one thread a take at most.
constexpr int pixel_jobs_per_take = 64;

// The threads that trace a picture: the environment's TSL_THREADS when it
// is a whole number above 0, else the hardware's count; 1 traces on the
// main thread alone.
int pixel_thread_count();

// The threads that a scan of about `expected` colours keeps busy: one a
// take, and pixel_thread_count at most.
int pixel_threads_for(long expected);

// Starts the threads that a scan of about `expected` colours keeps busy
// (pixel_thread_count at most, when above 1; one per take of colours)
// and returns at once: they come up one after another while the main
// thread prepares a picture, and a batch started before they are all up
// starts on those that are. None for a scan whose threads come on
// demand.
void start_pixel_threads(long expected);

// Whether a scan of rows of about `expected` colours asks for its threads
// only on demand: it starts on the main thread alone, and hands the rows
// left to the workers once the rows traced show that those left take
// longer than threads take to repay (pixel_rows_repay_threads). So it is
// when TSL_THREADS does not set the threads, the machine has more than
// one, and the scan is small: a small picture of a cheap scene is over
// before threads could come up and help, while a large one's threads
// come up as it is prepared. With TSL_THREADS set, every scan of more
// than one take uses its threads.
bool pixel_threads_on_demand(long expected);
// Whether rows left, each expected to take row_ns of the main thread's
// processor time, are worth handing to the workers.
bool pixel_rows_repay_threads(long rows_left, long long row_ns);
