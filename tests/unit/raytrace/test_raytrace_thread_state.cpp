// A pixel worker traces through a ray tracer record of its own, which the
// thread-state list's raytrace entry makes as the worker starts; the main
// thread's stays as it was.
#include "platform/thread_states.h"
#include "platform/worker_pool.h"
#include "scene/threads/pixel_batches.h"
#include "raytrace/raytrace_thread_state.h"
#include "raytrace/walk_voxels.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {
std::atomic<int> main_pools_seen{0};
std::atomic<int> own_pools_seen{0};

vec3 pools_pixel(int x, int) {
  if (raytrace_thread.pools == &main_metaball_pools)
    main_pools_seen.fetch_add(1);
  else
    own_pools_seen.fetch_add(1);
  return {float(x), 0.0f, 0.0f};
}
vec3 no_sample(float, float) { return {0.0f, 0.0f, 0.0f}; }
}  // namespace

TEST(RaytraceThreads, AWorkerTracesThroughPoolsOfItsOwn) {
  register_raytrace_thread_state();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    setenv("TSL_THREADS", std::to_string(threads).c_str(), 1);
    main_pools_seen = own_pools_seen = 0;
    pixel_batch *batch = start_pixel_rows(64, 4, pools_pixel, no_sample);
    for (int taken = 0; taken < 256;) {
      const vec3 *colours = nullptr;
      taken += next_traced_colours(batch, colours);
    }
    end_pixel_batch(batch);
    EXPECT_EQ(main_pools_seen.load(), 0);
    EXPECT_EQ(own_pools_seen.load(), 256);
    EXPECT_EQ(raytrace_thread.pools, &main_metaball_pools);
  }
  forget_thread_state("raytrace");
  unsetenv("TSL_THREADS");
  reset_worker_pool();
}
