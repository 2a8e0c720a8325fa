// Tables of records named by small ids 1..N: display and picture windows,
// z, parity and scan buffers. An id released goes on the table's free list
// and is handed out again before a new one.
#pragma once

template <class T, int N>
struct id_table {
  T *records[N + 1] = {};
  int count = 0;  // ids handed out so far; the live ones are among 1..count
  int free_ids[N] = {};
  int free_count = 0;

  // Enters a record under a free id; 0 when all N ids are in use.
  int add(T *record) {
    int id;
    if (free_count > 0) {
      id = free_ids[--free_count];
    } else {
      if (count == N) return 0;
      id = ++count;
    }
    records[id] = record;
    return id;
  }

  // The record of an id, or null when the id names none.
  T *at(int id) const { return id >= 1 && id <= count ? records[id] : nullptr; }

  // Frees the id of a live record for reuse.
  void remove(int id) {
    records[id] = nullptr;
    free_ids[free_count++] = id;
  }

  // Calls f on each live record, in id order.
  template <class F>
  void each(F f) const {
    for (int id = 1; id <= count; id++)
      if (records[id]) f(records[id]);
  }

  // Forgets every id (the records themselves are the caller's).
  void clear() {
    for (T *&r : records) r = nullptr;
    count = 0;
    free_count = 0;
  }
};
