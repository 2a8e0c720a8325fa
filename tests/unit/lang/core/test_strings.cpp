/*
 * Builds string values character by character, prints them into the console buffer and checks both
 * the text and the linked nodes behind it. A value made by make_string is walked by node_count or
 * rendered by printed, then goes back through free_string_value, whose nodes later strings take up
 * again.
 */
#include "base/console.h"
#include "lang/core/strings.h"

#include <gtest/gtest.h>
#include <string>

namespace {
string_value make_string(const std::string &text) {
  string_value value;
  clear_string_value(&value);
  for (char c : text) append_string_char(&value, c);
  return value;
}

int node_count(const string_value &value) {
  int count = 0;
  for (const string_node *node = value.first; node; node = node->next) count++;
  return count;
}

std::string printed(const string_value &value) {
  reset_console();
  print_string_value(value);
  console_flush();
  std::string text = console_text();
  reset_console();
  return text;
}

TEST(Strings, NodesHoldFortyCharactersEach) {
  struct length_case {
    int length, nodes;
  };
  // Lengths on both sides of each multiple of 40: the 40th character still fits the first node,
  // the 41st opens a second, and an empty string has none.
  const length_case cases[] = {{0, 0}, {1, 1}, {39, 1}, {40, 1}, {41, 2}, {80, 2}, {81, 3}};
  for (const length_case &c : cases) {
    std::string text;
    for (int i = 0; i < c.length; i++) text += char('A' + i % 26);
    string_value value = make_string(text);
    EXPECT_EQ(value.length, c.length);
    EXPECT_EQ(node_count(value), c.nodes) << c.length;
    if (c.nodes > 0) {
      EXPECT_EQ(value.last->next, nullptr);
    }
    EXPECT_EQ(printed(value), text) << c.length;
    free_string_value(&value);
    EXPECT_EQ(value.length, 0);
    EXPECT_EQ(value.first, nullptr);
  }
}

TEST(Strings, PrintKeepsLineEndsAndHighBytes) {
  string_value value = make_string("a\nb\xe9");
  EXPECT_EQ(printed(value), "a\r\nb\xe9");
  free_string_value(&value);
}

TEST(Strings, FreedNodesAreReusedWholeAndClean) {
  // 100 characters fill three nodes (40 + 40 + 20), so a reused node that kept its old link or
  // text would show up below.
  string_value old = make_string(std::string(100, 'x'));
  free_string_value(&old);
  string_value fresh = make_string("abc");
  EXPECT_EQ(printed(fresh), "abc");
  EXPECT_EQ(fresh.first->next, nullptr);
  string_node *node = new_string_node();
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->chars[0], 0);
  free_string_value(&fresh);
}

TEST(Strings, ManyStringsStayApart) {
  std::string a(1234, 'a'), b(567, 'b');
  string_value va = make_string(a), vb = make_string(b);
  EXPECT_EQ(printed(va), a);
  EXPECT_EQ(printed(vb), b);
  free_string_value(&va);
  free_string_value(&vb);
}
}  // namespace
