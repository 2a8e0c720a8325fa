#include "platform/page_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
constexpr std::size_t huge_page = std::size_t(2) << 20;
// Below this a block is the allocator's: a huge page would zero more
// memory than the faults it saves cost.
constexpr std::size_t smallest_mapped = huge_page / 4;

std::size_t mapped_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

// The blocks waiting to be faulted in. The lock is held while a block is
// faulted in, so that a block given back meanwhile is unmapped only after.
struct queued_block {
  void *block;
  std::size_t bytes;
};
constexpr int most_queued = 4;
std::mutex queue_lock;
queued_block queue[most_queued];
int queued = 0;

// Faults in the pages of [start, start + bytes), their bytes unchanged.
void fault_in(void *start, std::size_t bytes) { madvise(start, bytes, MADV_POPULATE_WRITE); }
}  // namespace

void *take_page_block(std::size_t bytes) {
  if (bytes < smallest_mapped) return std::calloc(bytes ? bytes : 1, 1);
  const std::size_t size = mapped_size(bytes);
  if (size < bytes || size + huge_page < size) return nullptr;
  // Mapped a huge page larger, then cut to an aligned block.
  void *mapped = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(mapped);
  const uintptr_t aligned = (start + huge_page - 1) & ~uintptr_t(huge_page - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t end = start + size + huge_page;
  if (end > aligned + size) munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
  void *block = reinterpret_cast<void *>(aligned);
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void give_page_block(void *block, std::size_t bytes) {
  if (!block) return;
  if (bytes < smallest_mapped) {
    std::free(block);
    return;
  }
  {
    std::lock_guard<std::mutex> held(queue_lock);
    for (int i = 0; i < queued;) {
      if (queue[i].block == block) {
        queue[i] = queue[--queued];
      } else {
        i++;
      }
    }
  }
  munmap(block, mapped_size(bytes));
}

void fault_in_block_soon(void *block, std::size_t bytes) {
  if (!block || bytes < smallest_mapped) return;
  std::lock_guard<std::mutex> held(queue_lock);
  for (int i = 0; i < queued; i++)
    if (queue[i].block == block) return;
  if (queued < most_queued) queue[queued++] = queued_block{block, mapped_size(bytes)};
}

void fault_in_queued_blocks() {
  std::lock_guard<std::mutex> held(queue_lock);
  for (; queued > 0; queued--) fault_in(queue[queued - 1].block, queue[queued - 1].bytes);
}
