// The tables by object id: what an id holds, ids freed in any order, and
// the memory a long run of made and freed ids keeps.
#include "scene/decl_lists.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(IdSlotTable, HoldsWhatEachIdWasGivenUntilItIsTaken) {
  id_slot_table<int *> table;
  table.reset();
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(table.at(1), nullptr);
  EXPECT_EQ(table.at(0), nullptr);
  EXPECT_EQ(table.at(-3), nullptr);
  table.put(130, &a);
  table.put(64, &b);
  table.put(192, &c);
  EXPECT_EQ(table.capacity(), 192);
  EXPECT_EQ(table.at(130), &a);
  EXPECT_EQ(table.at(64), &b);
  EXPECT_EQ(table.at(192), &c);
  EXPECT_EQ(table.at(129), nullptr);
  EXPECT_EQ(table.at(193), nullptr);
  EXPECT_EQ(table.take(64), &b);
  EXPECT_EQ(table.take(64), nullptr);
  EXPECT_EQ(table.at(64), nullptr);
  // An id whose block was given back gets a fresh one.
  table.put(64, &a);
  EXPECT_EQ(table.at(64), &a);
  table.put(64, nullptr);  // putting nothing takes what was there
  EXPECT_EQ(table.at(64), nullptr);
  std::vector<int *> seen;
  table.take_each([&](int *p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<int *>{&a, &c}));
  EXPECT_EQ(table.at(130), nullptr);
  EXPECT_EQ(table.indexed_blocks(), 0u);
  // The ids that had a place stay counted until the table is reset.
  EXPECT_EQ(table.capacity(), 192);
  table.reset();
  EXPECT_EQ(table.capacity(), 0);
}

TEST(IdSlotTable, SmallValuesAreHeldAsPointersAre) {
  id_slot_table<unsigned char> states;
  states.reset();
  states.put(5, 2);
  states.put(70, 1);
  EXPECT_EQ(states.at(5), 2);
  EXPECT_EQ(states.at(70), 1);
  EXPECT_EQ(states.at(6), 0);
  states.put(5, 0);
  EXPECT_EQ(states.at(5), 0);
  EXPECT_EQ(states.indexed_blocks(), 1u);  // only 70's block is left
}

// Ids made in rising order and freed some frames later, as an anim makes
// and frees its objects: the index spans only the live ids, whichever
// order a frame's ids are freed in, and with one id kept from the start
// it grows by one entry per 64 ids, not one per id.
TEST(IdSlotTable, ALongRunOfMadeAndFreedIdsKeepsOnlyTheLiveOnesBlocks) {
  for (bool keep_first : {false, true}) {
    id_slot_table<int *> table;
    table.reset();
    int record = 0;
    int next = 1;
    std::vector<int> live;
    if (keep_first) table.put(next++, &record);
    std::size_t most_indexed = 0;
    for (int frame = 0; frame < 20000; frame++) {
      std::vector<int> made;
      for (int k = 0; k < 5; k++) {
        table.put(next, &record);
        made.push_back(next++);
      }
      // The frame before last's ids go, last made first.
      std::reverse(live.begin(), live.end());
      for (int id : live) EXPECT_EQ(table.take(id), &record);
      live = made;
      most_indexed = std::max(most_indexed, table.indexed_blocks());
      if (frame == 99 && !keep_first) {
        EXPECT_LE(table.indexed_blocks(), 2u);
      }
    }
    for (int id : live) EXPECT_EQ(table.at(id), &record);
    if (keep_first) {
      EXPECT_EQ(table.at(1), &record);
      EXPECT_EQ(most_indexed, std::size_t((next - 2) / 64 + 1));
    } else {
      EXPECT_LE(most_indexed, 2u);
    }
  }
}

}  // namespace
