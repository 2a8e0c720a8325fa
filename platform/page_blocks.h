// Large zeroed blocks of memory for buffers that are written whole soon
// after they are made (picture surfaces, scan buffers, the pixel workers'
// ring of colours).
//
// A fresh page of memory costs a fault at its first touch, which is dear
// on a virtual machine (several microseconds a page: a 640 x 480 surface
// is 300 of them). A large block is mapped on its own, aligned to the
// system's huge pages and marked for them, so that where the system gives
// huge pages it faults once per 2 MiB; elsewhere it is as fresh pages from
// the allocator would be. A small block comes from the allocator.
#pragma once

#include <cstddef>

// A block of at least `bytes`, every byte 0, or null when there is no
// memory; given back with give_page_block and the same size.
void *take_page_block(std::size_t bytes);
void give_page_block(void *block, std::size_t bytes);
// Bytes from .. to - 1 of a block taken (rounded to whole huge pages
// within them) are made in pages of the system's small size as they are
// first touched: for a part that threads at once come to fresh, where
// each thread whose fault finds a huge page not yet made would clear one
// of its own for it, all but one of them thrown away.
void use_small_pages(void *block, std::size_t from, std::size_t to);

