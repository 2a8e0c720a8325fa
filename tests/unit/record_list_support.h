// Helpers for tests of records linked through a next field.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

// The records of a list, in order.
template <class T>
std::vector<T *> list_of(T *list) {
  std::vector<T *> records;
  for (; list; list = list->next) records.push_back(list);
  return records;
}

// The records of a list, as a set.
template <class T>
std::set<T *> list_records(T *list) {
  std::set<T *> records;
  for (; list; list = list->next) records.insert(list);
  return records;
}

template <class T>
int list_length(const T *list) {
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

// n records from a constructor, as a set.
template <class T>
std::set<T *> take_records(T *(*fresh)(), std::size_t n) {
  std::set<T *> records;
  for (std::size_t i = 0; i < n; i++) records.insert(fresh());
  return records;
}
