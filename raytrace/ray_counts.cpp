// Counts of rays and intersection tests by kind of ray.
#include "raytrace/ray_counts.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

bool ray_counting = false;
// Each thread counts into a block of its own (own_block),
// made on its first count and kept for the run: threads come and go with
// the pictures.
struct count_block {
  std::uint64_t rays[counted_ray_kinds];
  std::uint64_t tests[counted_ray_kinds];
};

namespace {
std::mutex blocks_lock;
std::vector<count_block *> blocks;

count_block &thread_block() {
  if (!raytrace_thread.own_block) {
    raytrace_thread.own_block = new count_block{};
    std::lock_guard<std::mutex> hold(blocks_lock);
    blocks.push_back(raytrace_thread.own_block);
  }
  return *raytrace_thread.own_block;
}
}  // namespace

void reset_ray_counts() {
  const char *text = std::getenv("TSL_RAY_COUNTS");
  ray_counting = text && *text && *text != '0';
  std::lock_guard<std::mutex> hold(blocks_lock);
  for (count_block *b : blocks) *b = count_block{};
}

void count_ray(counted_ray kind) {
  raytrace_thread.current_counted_ray = kind;
  thread_block().rays[int(kind)]++;
}

void count_intersection_test() { thread_block().tests[int(raytrace_thread.current_counted_ray)]++; }

void print_ray_counts() {
  count_block sum{};
  {
    std::lock_guard<std::mutex> hold(blocks_lock);
    for (count_block *b : blocks) {
      for (int k = 0; k < counted_ray_kinds; k++) {
        sum.rays[k] += b->rays[k];
        sum.tests[k] += b->tests[k];
      }
      *b = count_block{};
    }
  }
  std::fprintf(stderr, "ray counts: camera %llu tests %llu shadow %llu tests %llu other %llu tests %llu\n",
               (unsigned long long)sum.rays[0], (unsigned long long)sum.tests[0],
               (unsigned long long)sum.rays[1], (unsigned long long)sum.tests[1],
               (unsigned long long)sum.rays[2], (unsigned long long)sum.tests[2]);
}
