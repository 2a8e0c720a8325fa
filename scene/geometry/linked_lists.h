// Singly linked record lists of the scene model, linked through a next
// field: appending to a list kept with a head and a tail, and handing a
// whole list back to its record pool.
#pragma once

#include "base/record_blocks.h"

template <class T>
void append_to_list(T *&head, T *&tail, T *record) {
  if (tail)
    tail->next = record;
  else
    head = record;
  tail = record;
}

template <class T, int block_size>
void give_list(record_pool<T, block_size> &pool, T *list) {
  while (list) {
    T *next = list->next;
    pool.give(list);
    list = next;
  }
}
