// Page blocks: a block comes zeroed, large or small, keeps what is
// written to it, and a large block lies on a huge page's boundary.
#include "platform/page_blocks.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <sys/resource.h>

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

namespace {
// The minor page faults of this thread so far.
long thread_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// The faults of touching 16 pages 4 KiB apart from p on.
long faults_touching(uint8_t *p) {
  const long before = thread_faults();
  for (int i = 0; i < 16; i++) p[size_t(i) << 12] = 1;
  return thread_faults() - before;
}
}  // namespace

// A large block's part given small pages is made a small page at a time
// where the rest of the block is made a huge page at once, and keeps what
// is written to it.
TEST(PageBlocks, APartGivenSmallPagesIsMadeAPageAtATime) {
  constexpr std::size_t bytes = std::size_t(6) << 20;
  uint8_t *block = static_cast<uint8_t *>(take_page_block(bytes));
  ASSERT_NE(block, nullptr);
  use_small_pages(block, std::size_t(2) << 20, bytes);
  const long huge_faults = faults_touching(block + (std::size_t(1) << 20));
  const long small_faults = faults_touching(block + (std::size_t(3) << 20));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Where the system gives huge pages (and a sanitizer's shadow faults in
  // no pages of its own).
  if (huge_faults < 16) {
    EXPECT_GE(small_faults, 16) << "the huge part took " << huge_faults;
  }
#endif
  (void)huge_faults;
  (void)small_faults;
  fill(block, bytes);  // rewrites the bytes touched, which lie 4 KiB apart
  EXPECT_TRUE(holds_pattern(block, bytes));
  give_page_block(block, bytes);
}
