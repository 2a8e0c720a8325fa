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
//
// A block can also be faulted in ahead by a thread that has nothing else
// to do yet (a worker as it comes up), so that the thread that later
// writes it finds its pages there: the system makes them in one call,
// their bytes unchanged, far cheaper than a fault each, and off the
// writer's time.
#pragma once

#include <cstddef>

// A block of at least `bytes`, every byte 0, or null when there is no
// memory; given back with give_page_block and the same size. A block
// queued to be faulted in is taken off the queue first (waiting for a
// fault-in of it that runs).
void *take_page_block(std::size_t bytes);
void give_page_block(void *block, std::size_t bytes);

// Queues a block (as take_page_block gave it) to be faulted in by the
// next call of fault_in_queued_blocks, its bytes left as they are; a few
// blocks are held (one more is not queued), each once (a block queued
// again is left as it was queued). A small block is left out.
void fault_in_block_soon(void *block, std::size_t bytes);
// Faults in the pages of the blocks queued, taking them off the queue
// (nothing where the system cannot; the pages then fault at their first
// touch as before). Safe on any thread, beside writes to the blocks.
void fault_in_queued_blocks();
