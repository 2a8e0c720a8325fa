// The list and the stack shared by object declarations and view groups.
//
// Finished records are kept in a chain, in order of completion, linked
// both ways through their next and previous fields. Records being filled
// sit on an open stack: a null bottom entry and at most limit - 1 entries
// above it, the top being the current record (null entries allowed).
#pragma once

#include "base/error_stops.h"

template <class T>
struct decl_chain {
  T *head;
  T *tail;
};

template <class T>
void chain_append(decl_chain<T> &chain, T *record) {
  record->next = nullptr;
  record->previous = chain.tail;
  if (chain.tail)
    chain.tail->next = record;
  else
    chain.head = record;
  chain.tail = record;
}

// Takes the record out of the chain; a record that is not in it is left
// alone. Its links are cleared.
template <class T>
void chain_unlink(decl_chain<T> &chain, T *record) {
  if (record->previous || chain.head == record) {
    if (record->previous)
      record->previous->next = record->next;
    else
      chain.head = record->next;
    if (record->next)
      record->next->previous = record->previous;
    else
      chain.tail = record->previous;
  }
  record->next = record->previous = nullptr;
}

// Indexes run from 1, the bottom entry, to limit.
template <class T, int limit>
struct open_stack {
  T *entries[limit + 1];
  int top;

  void reset() {
    top = 1;
    entries[1] = nullptr;
  }
  T *current() const { return entries[top]; }
  // Overflow stops the run with the message.
  void push(T *record, const char *overflow) {
    if (top >= limit) error_stop(overflow);
    entries[++top] = record;
  }
  // Popping the bottom entry stops the run with the message.
  T *pop(const char *underflow) {
    if (top <= 1) error_stop(underflow);
    return entries[top--];
  }
};
