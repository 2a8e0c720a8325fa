/*
 * Serves small requests from calloc and larger ones from its own mappings, trimmed to huge-page
 * alignment. No header records which was used: the release works it out from the size again, so
 * both calls must get the same byte count.
 */
#include "platform/page_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {
constexpr std::size_t huge_page = std::size_t(2) << 20;
// Below this a block is the allocator's: a huge page would zero more
// memory than the faults it saves cost.
constexpr std::size_t smallest_mapped = huge_page / 4;

// Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
std::size_t mapped_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }
}  // namespace

void *take_page_block(std::size_t bytes) {
  // Zero bytes still asks for one, so null is left to mean failure.
  if (bytes < smallest_mapped) return std::calloc(bytes ? bytes : 1, 1);
  const std::size_t size = mapped_size(bytes);
  // Rounding a size near the type's limit wraps to a small number, and adding the spare page can
  // wrap too.
  if (size < bytes || size + huge_page < size) return nullptr;
  // Mapped a huge page larger, then cut to an aligned block.
  void *mapped = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(mapped);
  // With a start at 5 MiB the block begins at 6 MiB; the 1 MiB before it and the rest of the spare
  // page after it are unmapped.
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
  munmap(block, mapped_size(bytes));
}

void use_small_pages(void *block, std::size_t from, std::size_t to) {
  // Rounds the start up and the end down, so neighbouring bytes keep their huge pages; a range
  // holding no whole one is left alone.
  const uintptr_t start = (uintptr_t(block) + from + huge_page - 1) & ~uintptr_t(huge_page - 1);
  const uintptr_t end = (uintptr_t(block) + to) & ~uintptr_t(huge_page - 1);
  if (!block || end <= start) return;
  madvise(reinterpret_cast<void *>(start), end - start, MADV_NOHUGEPAGE);
}
