/* What this machine charges for the things a picture on threads pays
 * for before and beside its trace: starting threads, faulting in fresh
 * pages (one at a time, in every processor's process at once, all with
 * one call, as one huge page), a thread's faults while another starts
 * threads, and arithmetic on every processor at once against one. Each
 * figure is over many tries: the least, the median and the most, in
 * milliseconds unless it says otherwise.
 *
 *   machine [tries]
 */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

enum { most_tries = 101, threads_started = 7, pages = 512 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int by_value(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static void print_spread(const char *what, double *v, int n, double scale) {
  qsort(v, (size_t)n, sizeof *v, by_value);
  printf("%-58s %9.3f %9.3f %9.3f\n", what, v[0] * scale, v[n / 2] * scale, v[n - 1] * scale);
}

/* Threads that note they are up, then wait for the end of the try. */
static atomic_int up, release;

static void *parked(void *unused) {
  (void)unused;
  atomic_fetch_add(&up, 1);
  while (!atomic_load(&release)) usleep(200);
  return NULL;
}

/* Starts threads_started threads; the time until all are up. */
static double start_threads(void) {
  pthread_t t[threads_started];
  atomic_store(&up, 0);
  atomic_store(&release, 0);
  const double t0 = now_ms();
  for (int i = 0; i < threads_started; i++) pthread_create(&t[i], NULL, parked, NULL);
  while (atomic_load(&up) < threads_started) {
  }
  const double took = now_ms() - t0;
  atomic_store(&release, 1);
  for (int i = 0; i < threads_started; i++) pthread_join(t[i], NULL);
  return took;
}

static void *starter(void *unused) {
  (void)unused;
  start_threads();
  return NULL;
}

static char *fresh(size_t bytes) {
  char *m = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    perror("mmap");
    exit(1);
  }
  return m;
}

/* Touches the fresh pages one by one: the time a page, in microseconds. */
static double touch_pages(int n) {
  char *m = fresh((size_t)n * 4096);
  const double t0 = now_ms();
  for (int i = 0; i < n; i++) m[(size_t)i * 4096] = 1;
  const double took = now_ms() - t0;
  munmap(m, (size_t)n * 4096);
  return took * 1e3 / n;
}

/* Faults the fresh pages in with one call: the time a page, in
 * microseconds, or a negative value when the system has no such call. */
static double populate_pages(int n) {
  char *m = fresh((size_t)n * 4096);
  const double t0 = now_ms();
  const int got = madvise(m, (size_t)n * 4096, MADV_POPULATE_WRITE);
  const double took = now_ms() - t0;
  munmap(m, (size_t)n * 4096);
  return got == 0 ? took * 1e3 / n : -1;
}

/* The first touch of a fresh block marked for huge pages. */
static double touch_huge_page(void) {
  const size_t huge = (size_t)2 << 20;
  char *m = fresh(2 * huge);
  char *aligned = (char *)(((uintptr_t)m + huge - 1) & ~(uintptr_t)(huge - 1));
  madvise(aligned, huge, MADV_HUGEPAGE);
  const double t0 = now_ms();
  aligned[0] = 1;
  const double took = now_ms() - t0;
  munmap(m, 2 * huge);
  return took;
}

static volatile double sink;

/* A fixed piece of arithmetic, bound by its latency: each step waits
 * for the one before. */
static void arithmetic(long steps) {
  double x = 1;
  for (long i = 0; i < steps; i++) x = x * 1.0000001 + 1e-9;
  sink = x;
}

/* The same number of steps in eight independent chains, bound by how
 * many the processor does at once: what two threads sharing a core
 * share. */
static void wide_arithmetic(long steps) {
  double x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (long i = 0; i < steps; i++)
    for (int k = 0; k < 8; k++) x[k] = x[k] * 1.0000001 + 1e-9;
  sink = x[0] + x[1] + x[2] + x[3] + x[4] + x[5] + x[6] + x[7];
}

/* 100 fresh pages and a little arithmetic, as a picture's preparation
 * does, with or without another thread starting threads meanwhile. */
static double preparation(int beside_starts) {
  pthread_t s;
  if (beside_starts) pthread_create(&s, NULL, starter, NULL);
  const double t0 = now_ms();
  char *m = fresh(100 * 4096);
  for (int i = 0; i < 100; i++) m[(size_t)i * 4096] = 1;
  arithmetic(1000000);
  const double took = now_ms() - t0;
  if (beside_starts) pthread_join(s, NULL);
  munmap(m, 100 * 4096);
  return took;
}

/* Fresh pages touched by n processes at once: the slowest one's time a
 * page, in microseconds. */
static double touch_pages_in(int n) {
  int fds[64][2];
  for (int i = 0; i < n; i++) {
    if (pipe(fds[i]) != 0) exit(1);
    if (fork() == 0) {
      const double us = touch_pages(pages);
      if (write(fds[i][1], &us, sizeof us) != (ssize_t)sizeof us) _exit(1);
      _exit(0);
    }
    close(fds[i][1]);
  }
  double slowest = 0;
  for (int i = 0; i < n; i++) {
    double us = 0;
    if (read(fds[i][0], &us, sizeof us) == (ssize_t)sizeof us && us > slowest) slowest = us;
    close(fds[i][0]);
  }
  while (wait(NULL) > 0) {
  }
  return slowest;
}

static void *arithmetic_thread(void *steps) {
  arithmetic(*(long *)steps);
  return NULL;
}

static void *wide_arithmetic_thread(void *steps) {
  wide_arithmetic(*(long *)steps);
  return NULL;
}

/* The time of the arithmetic (wide or not) on n threads at once (the
 * slowest). */
static double arithmetic_on(int n, long steps, int wide) {
  pthread_t t[64];
  const double t0 = now_ms();
  for (int i = 0; i < n; i++)
    pthread_create(&t[i], NULL, wide ? wide_arithmetic_thread : arithmetic_thread, &steps);
  for (int i = 0; i < n; i++) pthread_join(t[i], NULL);
  return now_ms() - t0;
}

int main(int argc, char **argv) {
  int tries = argc > 1 ? atoi(argv[1]) : 15;
  if (tries < 1) tries = 1;
  if (tries > most_tries) tries = most_tries;
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const int all = cpus > 0 && cpus < 64 ? (int)cpus : 8;
  double v[most_tries], w[most_tries];

  printf("%-58s %9s %9s %9s\n", "", "least", "median", "most");
  for (int i = 0; i < tries; i++) v[i] = start_threads();
  print_spread("7 threads started by one thread, until all are up (ms)", v, tries, 1);
  for (int i = 0; i < tries; i++) v[i] = touch_pages(pages);
  print_spread("a fresh 4 KiB page touched (us)", v, tries, 1);
  char what[80];
  for (int i = 0; i < tries; i++) v[i] = touch_pages_in(all);
  snprintf(what, sizeof what, "the same in %d processes at once, the slowest (us)", all);
  print_spread(what, v, tries, 1);
  for (int i = 0; i < tries; i++) v[i] = populate_pages(pages);
  if (v[0] >= 0)
    print_spread("a fresh 4 KiB page faulted in with 511 others at once (us)", v, tries, 1);
  for (int i = 0; i < tries; i++) v[i] = touch_huge_page();
  print_spread("a fresh 2 MiB huge page touched (ms)", v, tries, 1);
  for (int i = 0; i < tries; i++) {
    v[i] = preparation(0);
    w[i] = preparation(1);
  }
  print_spread("100 fresh pages and arithmetic, alone (ms)", v, tries, 1);
  print_spread("the same while another thread starts 7 (ms)", w, tries, 1);
  snprintf(what, sizeof what, "the same on %d threads at once, the slowest (ms)", all);
  const long steps = 20000000;
  for (int i = 0; i < tries; i++) {
    v[i] = arithmetic_on(1, steps, 0);
    w[i] = arithmetic_on(all, steps, 0);
  }
  print_spread("arithmetic, one chain, on one thread (ms)", v, tries, 1);
  print_spread(what, w, tries, 1);
  for (int i = 0; i < tries; i++) {
    v[i] = arithmetic_on(1, steps / 4, 1);
    w[i] = arithmetic_on(all, steps / 4, 1);
  }
  print_spread("arithmetic, eight chains, on one thread (ms)", v, tries, 1);
  print_spread(what, w, tries, 1);
  return 0;
}
