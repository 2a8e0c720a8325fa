#include "base/record_blocks.h"

#include <gtest/gtest.h>
#include <string>

namespace {
struct sample {
  int value;
  sample *next;
};

TEST(RecordBlocks, FreedRecordsFirstThenBlocksInOrder) {
  record_pool<sample, 4> pool;
  sample *first = pool.take();
  for (int i = 0; i < 3; i++) pool.take();
  EXPECT_EQ(pool.block_count(), 1u);
  pool.give(first);
  first->value = 7;
  sample *again = pool.take();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->value, 0);  // handed out cleared
  pool.take();                 // the fifth record starts a second block
  EXPECT_EQ(pool.block_count(), 2u);
}

TEST(RecordBlocks, ResetReusesTheBlocksFromTheFirst) {
  record_pool<sample, 2> pool;
  sample *a = pool.take();
  pool.take();
  sample *c = pool.take();
  pool.give(c);
  pool.reset();
  EXPECT_EQ(pool.block_count(), 0u);
  EXPECT_EQ(pool.free_count(), 0u);
  EXPECT_EQ(pool.take(), a);  // no new block from the heap
  pool.take();
  EXPECT_EQ(pool.take(), c);  // the second block again
  EXPECT_EQ(pool.block_count(), 2u);
}

TEST(RecordBlocks, SingleRecordListKeepsEveryRecord) {
  record_list<sample> list;
  sample *a = list.take();
  sample *b = list.take();
  EXPECT_NE(a, b);
  list.give(a);
  EXPECT_EQ(list.free_count(), 1u);
  EXPECT_EQ(list.take(), a);
}

TEST(RecordBlocks, UnsetRecordsComeInTakesOrderAndKeepTheirValues) {
  record_pool<sample, 2> pool;
  sample *a = pool.take_unset();
  sample *b = pool.take_unset();
  EXPECT_EQ(b, a + 1);  // the block's records in order
  a->value = 7;
  pool.give(a);
  sample *again = pool.take_unset();
  EXPECT_EQ(again, a);  // the free list first
  EXPECT_EQ(again->value, 7);  // not cleared
  pool.give(again);
  EXPECT_EQ(pool.take()->value, 0);  // take still clears it
  pool.take_unset();  // the third record starts a second block
  EXPECT_EQ(pool.block_count(), 2u);
}
// A block's records are made as they are first handed out: a record
// never handed out before is value-initialised, one handed out before a
// reset holds what it last held, across a newest block that was only
// partly used before the reset and records of a type with a constructor.
TEST(RecordBlocks, UnsetRecordsAreMadeAtTheirFirstTake) {
  struct named {
    std::string name;
    int count;
  };
  record_pool<named, 4> pool;
  named *a = pool.take_unset();
  named *b = pool.take_unset();
  EXPECT_TRUE(a->name.empty());
  EXPECT_EQ(a->count, 0);
  a->name = "kept";
  a->count = 3;
  b->count = 5;
  pool.reset();
  EXPECT_EQ(pool.take_unset(), a);
  EXPECT_EQ(a->name, "kept");
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(pool.take_unset()->count, 5);
  named *c = pool.take_unset();  // never handed out before
  EXPECT_EQ(c, a + 2);
  EXPECT_TRUE(c->name.empty());
  EXPECT_EQ(c->count, 0);
  c->count = 9;
  pool.take_unset();
  named *e = pool.take_unset();  // the fifth starts a second block
  EXPECT_EQ(pool.block_count(), 2u);
  EXPECT_EQ(e->count, 0);
  pool.reset();
  for (int i = 0; i < 2; i++) pool.take_unset();
  EXPECT_EQ(pool.take_unset()->count, 9);
}

// Numbered records: numbered by their place across the blocks, cleared
// but for their number, which a released record keeps when it is reused;
// after a reset the places and so the numbers start again from 0.
TEST(RecordBlocks, NumberedRecordsKeepTheirPlaceWhileTheyAreReused) {
  record_pool<sample, 2> pool;
  sample *r[3];
  for (int i = 0; i < 3; i++) EXPECT_EQ(pool.take_numbered(r[i], &sample::value), i);
  EXPECT_EQ(r[2]->next, nullptr);
  r[1]->next = r[0];
  pool.give(r[1]);
  sample *again = nullptr;
  EXPECT_EQ(pool.take_numbered(again, &sample::value), 1);
  EXPECT_EQ(again, r[1]);
  EXPECT_EQ(again->next, nullptr);
  EXPECT_EQ(pool.take_numbered(again, &sample::value), 3);
  pool.reset();
  EXPECT_EQ(pool.take_numbered(again, &sample::value), 0);
  EXPECT_EQ(again, r[0]);
}
}  // namespace
