#include "raytrace/octree.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

int blocks_in(const octree_items *blocks) {
  int n = 0;
  for (; blocks; blocks = blocks->next) n++;
  return n;
}

// Runs stay where they were made while more are made after them, end in
// a null item and never straddle two blocks.
TEST(OctreeItemRuns, RunsStayPutEachEndingInANullItem) {
  std::vector<int> values(70000);
  for (size_t i = 0; i < values.size(); i++) values[i] = int(i);
  std::vector<int *> items(values.size());
  for (size_t i = 0; i < values.size(); i++) items[i] = &values[i];
  octree_item_runs<int *> runs;
  std::vector<int **> made;
  std::vector<size_t> lengths;
  for (size_t length : {size_t(0), size_t(3), size_t(40000), size_t(7), size_t(70000), size_t(1)}) {
    made.push_back(runs.copy_run(items.data(), length));
    lengths.push_back(length);
  }
  for (size_t r = 0; r < made.size(); r++) {
    for (size_t i = 0; i < lengths[r]; i++) ASSERT_EQ(made[r][i], &values[i]) << "run " << r;
    EXPECT_EQ(made[r][lengths[r]], nullptr) << "run " << r;
  }
  // The long runs took blocks of their own size.
  octree_items *kept = runs.release();
  EXPECT_GE(blocks_in(kept), 3);
  for (const octree_items *b = kept; b; b = b->next) EXPECT_LE(b->used, b->capacity);
  free_octree_items(kept);
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(runs.release(), nullptr);
}

// A run begun for up to n items and ended shorter leaves the rest of its
// room to the next run.
TEST(OctreeItemRuns, ARunEndedShortGivesBackItsRoom) {
  int a = 1, b = 2;
  octree_item_runs<int *> runs;
  int **first = runs.begin_run(10);
  first[0] = &a;
  first[1] = nullptr;
  runs.end_run(2);
  int **second = runs.copy_run(std::vector<int *>{&b}.data(), 1);
  EXPECT_EQ(second, first + 2);
  EXPECT_EQ(*first[0], 1);
  EXPECT_EQ(*second[0], 2);
  EXPECT_EQ(second[1], nullptr);
  runs.clear();
  EXPECT_EQ(runs.release(), nullptr);
}

// Adopted runs stay where they were made, the blocks of both lists end
// in one, and runs made after go on in the adopting list's newest block.
TEST(OctreeItemRuns, AdoptedRunsStayPutInOneList) {
  std::vector<int> values(50000);
  std::vector<int *> items(values.size());
  for (size_t i = 0; i < values.size(); i++) items[i] = &values[i];
  octree_item_runs<int *> runs, other, empty;
  int **mine = runs.copy_run(items.data(), 3);
  int **theirs = other.copy_run(items.data(), 40000);
  int **more = other.copy_run(items.data() + 1, 40000);
  runs.adopt(empty);
  runs.adopt(other);
  EXPECT_EQ(other.release(), nullptr);
  int **after = runs.copy_run(items.data() + 2, 2);
  EXPECT_EQ(after, mine + 4);
  for (size_t i = 0; i < 40000; i++) {
    ASSERT_EQ(theirs[i], &values[i]);
    ASSERT_EQ(more[i], &values[i + 1]);
  }
  EXPECT_EQ(theirs[40000], nullptr);
  EXPECT_EQ(more[40000], nullptr);
  EXPECT_EQ(mine[0], &values[0]);
  EXPECT_EQ(after[0], &values[2]);
  octree_items *kept = runs.release();
  EXPECT_EQ(blocks_in(kept), 3);
  free_octree_items(kept);
  // Adopted into an empty list, the runs are that list's.
  octree_item_runs<int *> first, second;
  int **run = second.copy_run(items.data(), 5);
  first.adopt(second);
  EXPECT_EQ(run[4], &values[4]);
  octree_items *blocks = first.release();
  EXPECT_EQ(blocks_in(blocks), 1);
  free_octree_items(blocks);
}

}  // namespace
