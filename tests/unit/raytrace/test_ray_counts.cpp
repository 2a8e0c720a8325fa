#include "raytrace/ray_counts.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// The counts printed after a picture, as the error stream shows them.
std::string printed_counts() {
  testing::internal::CaptureStderr();
  print_ray_counts();
  return testing::internal::GetCapturedStderr();
}

// Off unless the environment asks, and then the rays and tests of every
// thread by kind, summed and zeroed at each print.
TEST(RayCounts, CountEveryThreadsRaysAndTestsByKind) {
  for (const char *value : {"", "0"}) {
    setenv("TSL_RAY_COUNTS", value, 1);
    reset_ray_counts();
    EXPECT_FALSE(ray_counting) << "'" << value << "'";
  }
  setenv("TSL_RAY_COUNTS", "1", 1);
  reset_ray_counts();
  EXPECT_TRUE(ray_counting);
  count_ray(counted_ray::camera);
  for (int i = 0; i < 3; i++) count_intersection_test();
  count_ray(counted_ray::shadow);
  count_intersection_test();
  std::thread worker([] {
    count_ray(counted_ray::camera);
    count_intersection_test();
    count_ray(counted_ray::other);
  });
  worker.join();
  EXPECT_EQ(printed_counts(), "ray counts: camera 2 tests 4 shadow 1 tests 1 other 1 tests 0\n");
  EXPECT_EQ(printed_counts(), "ray counts: camera 0 tests 0 shadow 0 tests 0 other 0 tests 0\n");
  unsetenv("TSL_RAY_COUNTS");
  reset_ray_counts();
  EXPECT_FALSE(ray_counting);
}

}  // namespace
