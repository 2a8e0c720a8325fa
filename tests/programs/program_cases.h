// Tables of whole-program cases as parameterised tests: every case is a
// test of its own, named after the case, so that ctest runs the cases of
// a table in parallel and a failing one can be rerun alone
// (ctest -R 'Case/no_header_name$').
#pragma once

#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

// A test name made of text: letters and digits stay, the signs of an
// expression become words ("-2" is "minus_2", "a < b" is "a_lt_b"), and
// every other run of characters becomes one '_'.
std::string test_name(const std::string &text);

// A case of a table as the parameter of its test, shown by its name.
template <class Case>
struct table_case {
  Case c;
};
template <class Case>
void PrintTo(const table_case<Case> &entry, std::ostream *out) {
  *out << entry.c.name;
}

// The cases of table (an array or a container) as test parameters.
template <class Table>
auto table_cases(const Table &table) {
  std::vector<table_case<std::decay_t<decltype(*std::begin(table))>>> cases;
  for (const auto &c : table) cases.push_back({c});
  return cases;
}

// Names each case after its name field.
struct case_name {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<table_case<Case>> &info) const {
    return test_name(info.param.c.name);
  }
};

// Runs the cases of table (an array or a container of case records that
// have a name field) as the tests group/suite.Case/<name>, each by calling
// check on its case. Names must differ within a table.
#define CASE_TABLE(group, suite, table, check)                                   \
  struct suite : testing::TestWithParam<decltype(table_cases(table))::value_type> {}; \
  TEST_P(suite, Case) { check(GetParam().c); }                                   \
  INSTANTIATE_TEST_SUITE_P(group, suite, testing::ValuesIn(table_cases(table)), case_name())
