// The compiled form: a program runs without writing into its syntax
// tree, so that the tree a run leaves is the tree the parser made, and a
// second run of the same tree behaves as the first.
#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/interpreter.h"
#include "app/run_start.h"
#include "parse_support.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
using enum node_kind;

// The operands (bit n - 1 for operand n) that are subtrees of a kind:
// those copy_ast gives fresh nodes.
unsigned child_operands(node_kind kind) {
  static std::map<node_kind, unsigned> masks;
  auto found = masks.find(kind);
  if (found != masks.end()) return found->second;
  ast_node *probe = new_ast_node(kind);
  ast_node *leaves[10];
  for (int n = 1; n <= 10; n++) {
    leaves[n - 1] = new_ast_node(integer_lit);
    ast_operand_at(probe, n).node = leaves[n - 1];
  }
  ast_node *copy = copy_ast(probe);
  unsigned mask = 0;
  for (int n = 1; n <= 10; n++)
    if (ast_operand_at(copy, n).node != leaves[n - 1]) mask |= 1u << (n - 1);
  masks[kind] = mask;
  return mask;
}

// Every word of every node below the list, with the values of the index
// lists and dimension lists they hold, in a fixed order.
void snapshot(const ast_node *list, std::vector<uint64_t> &words, std::set<const ast_node *> &seen) {
  for (const ast_node *node = list; node; node = node->next) {
    if (!seen.insert(node).second) continue;
    uint64_t raw[sizeof(ast_node) / sizeof(uint64_t)];
    std::memcpy(raw, node, sizeof raw);
    words.insert(words.end(), std::begin(raw), std::end(raw));
    if (node->kind == identifier && ident_indexes(node)) {
      for (const array_index_exp_node *x = ident_indexes(node)->first; x; x = x->next) {
        words.push_back(uint64_t(uint32_t(x->value)));
        snapshot(x->index_exp, words, seen);
      }
    }
    const bounds_exp *bounds = node->kind == data_decl   ? data_bounds(node)
                               : node->kind == array_exp ? array_exp_bounds(node)
                                                         : nullptr;
    for (const array_bounds_exp_node *b = bounds ? bounds->first : nullptr; b; b = b->next) {
      words.push_back(uint64_t(uint32_t(b->low)) << 32 | uint32_t(b->high));
      snapshot(b->low_exp, words, seen);
      snapshot(b->high_exp, words, seen);
    }
    if (node->kind >= procedure_stmt && node->kind <= anim_stmt && call_data(node)) {
      snapshot(call_data(node)->first_shader, words, seen);
      snapshot(call_data(node)->second_shader, words, seen);
    }
    unsigned children = child_operands(node->kind);
    for (int n = 1; n <= 10; n++)
      if (children & (1u << (n - 1))) snapshot(ast_operand_at(const_cast<ast_node *>(node), n).node, words, seen);
  }
}

std::vector<uint64_t> tree_words(const ast_node *root) {
  std::vector<uint64_t> words;
  std::set<const ast_node *> seen;
  snapshot(root, words, seen);
  return words;
}

std::string run_tree(ast_node *root) {
  register_run_start();
  reset_console();
  interpret(root);
  std::string out;
  for (char c : console_text())
    if (c != '\r') out += c;
  return out;
}

// Calls of every kind, recursion, arrays indexed and declared with
// bounds computed at run time, a unit value called through a variable
// and shaders bound with frozen arguments in a small picture.
const char *busy_program =
    "do main, pic;\n"
    "procedure holder;\n"
    "function fib integer n; return integer r = 0; is\n"
    "  if n < 2 then r = n; else r = (fib (n - 1)) + (fib (n - 2)); end;\n"
    "end;\n"
    "procedure fill integer n; external integer a[]; is\n"
    "  integer i;\n"
    "  for i = 1 .. n do a[i] = i * i; end;\n"
    "end;\n"
    "procedure main is\n"
    "  integer k = 4, total = 0, x;\n"
    "  integer a[1..k], b[];\n"
    "  procedure inner is total = total + 1; end;\n"
    "  fill k a;\n"
    "  b = a;\n"
    "  for each x within b do total = total + x; end;\n"
    "  holder = inner;\n"
    "  holder;\n"
    "  writeln (fib 10) ' ' a[k] ' ' (max b) ' ' total;\n"
    "end;\n"
    "shader tint scale scalar s = 1; return vector c = 0 0 0; is c = normal * s; end;\n"
    "picture pic with width = 8; height = 6; render_mode = shaded; shading = pixel_shading;\n"
    "  facets = 0; show_pictures = false; save_pictures = false; is\n"
    "  scalar s = 0.5;\n"
    "  tint scale (s * 2) sphere;\n"
    "end;\n";

TEST(CompiledForm, RunningAProgramWritesNothingIntoItsTree) {
  parsed_program p = parse_text(busy_program);
  ASSERT_TRUE(p.ok) << p.console;
  std::vector<uint64_t> before = tree_words(p.root);
  std::string first = run_tree(p.root);
  EXPECT_EQ(first, "55 16 4 31\n");
  EXPECT_EQ(tree_words(p.root), before);
  // Translated again from the same tree, the program runs as it did.
  EXPECT_EQ(run_tree(p.root), first);
  EXPECT_EQ(tree_words(p.root), before);
}

TEST(CompiledForm, CalleesChangedThroughUnitValuesRunWhatTheyWereGiven) {
  // A unit variable called through another unit keeps running that
  // unit's body and frame after the value in its slot changes back.
  parsed_program p = parse_text(
      "do main;\n"
      "procedure holder;\n"
      "procedure relay;\n"
      "procedure one is writeln 'one'; end;\n"
      "procedure two is integer a, b, c; a = 1; b = 2; c = 3; writeln 'two ' (a + b + c); end;\n"
      "procedure main is\n"
      "  holder = one; holder;\n"
      "  holder = two; holder;\n"
      "  relay = holder; relay;\n"
      "end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(run_tree(p.root), "one\ntwo 6\ntwo 6\n");
}
}  // namespace
