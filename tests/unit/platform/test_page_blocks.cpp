// Page blocks: a block comes zeroed, large or small, keeps what is
// written to it, and a large block lies on a huge page's boundary.
#include "platform/page_blocks.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {
constexpr std::size_t large = std::size_t(3) << 20;  // two huge pages, the last in part

// The byte written at offset i of a block by fill.
uint8_t pattern_at(std::size_t i) { return uint8_t((i * 131u + 7u) >> 3); }

void fill(uint8_t *block, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; i += 512) block[i] = pattern_at(i);
}

bool all_zero(const uint8_t *block, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; i++)
    if (block[i] != 0) return false;
  return true;
}

bool holds_pattern(const uint8_t *block, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; i++) {
    const uint8_t wanted = i % 512 == 0 ? pattern_at(i) : 0;
    if (block[i] != wanted) return false;
  }
  return true;
}
}  // namespace

// Each block is zero when taken, again after another was written and
// given back, and holds what is written to it.
TEST(PageBlocks, BlocksComeZeroedAndKeepWhatIsWritten) {
  for (std::size_t bytes : {std::size_t(1), std::size_t(4096), std::size_t(512) << 10, large}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 2; round++) {
      uint8_t *block = static_cast<uint8_t *>(take_page_block(bytes));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(all_zero(block, bytes));
      fill(block, bytes);
      EXPECT_TRUE(holds_pattern(block, bytes));
      give_page_block(block, bytes);
    }
  }
}

TEST(PageBlocks, ALargeBlockLiesOnAHugePage) {
  uint8_t *block = static_cast<uint8_t *>(take_page_block(large));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(uintptr_t(block) % (uintptr_t(2) << 20), 0u);
  give_page_block(block, large);
}
