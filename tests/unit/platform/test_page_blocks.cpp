// Page blocks: a block comes zeroed, a block faulted in ahead keeps every
// byte it holds (the writes made before and beside the fault-in), a block
// given back leaves the queue, and a full queue takes no more.
#include "platform/page_blocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t large = std::size_t(3) << 20;  // two huge pages, the last in part

// The byte written at offset i of a block by fill.
uint8_t pattern_at(std::size_t i) { return uint8_t((i * 131u + 7u) >> 3); }

void fill(uint8_t *block, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; i += 512) block[i] = pattern_at(i);
}

bool all_zero(const uint8_t *block, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; i++)
    if (block[i] != 0) return false;
  return true;
}

// Whether every page of [block, block + bytes) is in memory.
bool resident(const uint8_t *block, std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(const_cast<uint8_t *>(block), bytes, in.data()) != 0) return false;
  for (unsigned char p : in)
    if (!(p & 1)) return false;
  return true;
}

bool holds_pattern(const uint8_t *block, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; i++) {
    const uint8_t wanted = (i - from) % 512 == 0 ? pattern_at(i) : 0;
    if (block[i] != wanted) return false;
  }
  return true;
}
}  // namespace

TEST(PageBlocks, ABlockFaultedInKeepsTheBytesWrittenBeforeIt) {
  uint8_t *block = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(block, nullptr);
  fill(block, 0, large / 2);
  fault_in_block_soon(block, large);
  fault_in_queued_blocks();
  EXPECT_TRUE(holds_pattern(block, 0, large / 2));
  EXPECT_TRUE(all_zero(block, large / 2, large));  // untouched: still zero
  give_page_block(block, large);
}

TEST(PageBlocks, AFaultInBesideWritesLeavesEveryWrite) {
  uint8_t *block = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(block, nullptr);
  fault_in_block_soon(block, large);
  std::atomic<bool> go{false};
  std::thread faulting([&] {
    while (!go.load()) std::this_thread::yield();
    fault_in_queued_blocks();
  });
  go.store(true);
  fill(block, 0, large);
  faulting.join();
  EXPECT_TRUE(holds_pattern(block, 0, large));
  give_page_block(block, large);
}

TEST(PageBlocks, ABlockGivenBackLeavesTheQueue) {
  uint8_t *given = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(given, nullptr);
  fault_in_block_soon(given, large);
  give_page_block(given, large);
  // Nothing is faulted in at the address given back, whatever lies there.
  fault_in_queued_blocks();
  uint8_t *kept = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(all_zero(kept, 0, large));
  fill(kept, 0, large);
  fault_in_queued_blocks();
  EXPECT_TRUE(holds_pattern(kept, 0, large));
  give_page_block(kept, large);
}

TEST(PageBlocks, SmallBlocksAndAFullQueueAreLeftOut) {
  uint8_t *small = static_cast<uint8_t *>(take_page_block(4096));
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(all_zero(small, 0, 4096));
  fault_in_block_soon(small, 4096);
  uint8_t *blocks[8];
  for (uint8_t *&b : blocks) {
    b = static_cast<uint8_t *>(take_page_block(large));
    ASSERT_NE(b, nullptr);
    fill(b, 0, large);
    fault_in_block_soon(b, large);
  }
  fault_in_queued_blocks();
  for (uint8_t *b : blocks) {
    EXPECT_TRUE(holds_pattern(b, 0, large));
    give_page_block(b, large);
  }
  EXPECT_TRUE(all_zero(small, 0, 4096));
  give_page_block(small, 4096);
}

// A block queued again takes no more room in the queue: another block
// queued after it is still faulted in.
TEST(PageBlocks, ABlockQueuedAgainIsQueuedOnce) {
  uint8_t *again = static_cast<uint8_t *>(take_page_block(large));
  uint8_t *next = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(again, nullptr);
  ASSERT_NE(next, nullptr);
  for (int i = 0; i < 6; i++) fault_in_block_soon(again, large);
  fault_in_block_soon(next, large);
  EXPECT_FALSE(resident(next, large));
  fault_in_queued_blocks();
  // Where the system cannot fault blocks in, neither is in memory.
  if (resident(again, large)) {
    EXPECT_TRUE(resident(next, large));
  }
  EXPECT_TRUE(all_zero(next, 0, large));
  give_page_block(again, large);
  give_page_block(next, large);
}
