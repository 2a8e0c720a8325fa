/*
 * Checks the node pool of the syntax tree, the copying and freeing of trees, and the records that
 * hang off nodes. Small trees are built by hand with lit, binary and chain, then passed to
 * copy_ast or free_ast, and the result is read back from pointer identity: a recycled address
 * shows what was freed, a new one what was copied. The block and serial counters are shared state,
 * so the fixture restarts them before each test.
 */
#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {
using enum node_kind;

class SyntaxTree : public ::testing::Test {
 protected:
  void SetUp() override { init_syntax_tree(); }
};

ast_node *lit(int value) {
  ast_node *node = new_ast_node(integer_lit);
  node->op1.i = value;
  return node;
}

ast_node *binary(node_kind kind, ast_node *left, ast_node *right) {
  ast_node *node = new_ast_node(kind);
  node->op1.node = left;
  node->op2.node = right;
  return node;
}

ast_node *chain(std::vector<ast_node *> nodes) {
  // The last node's next is left alone; it is null because new_ast_node clears it.
  for (std::size_t i = 0; i + 1 < nodes.size(); i++) nodes[i]->next = nodes[i + 1];
  return nodes.empty() ? nullptr : nodes[0];
}

// The operand numbers (bit n - 1 for operand n) that copy_ast follows.
unsigned child_mask(node_kind kind) {
  ast_node *source = new_ast_node(kind);
  std::vector<ast_node *> operands;
  for (int n = 1; n <= 10; n++) {
    // Operand n holds the literal n, so a child copied into the wrong slot is caught by its value.
    operands.push_back(lit(n));
    ast_operand_at(source, n).node = operands.back();
  }
  ast_node *copy = copy_ast(source);
  unsigned mask = 0;
  for (int n = 1; n <= 10; n++) {
    ast_node *copied = ast_operand_at(copy, n).node;
    // A different pointer means copy_ast made a new node for this operand; an equal one means the
    // slot was carried over as it stood. For assignment, operands 1 and 2 differ, giving 0b11.
    if (copied != operands[n - 1]) {
      mask |= 1u << (n - 1);
      EXPECT_EQ(copied->kind, integer_lit);
      EXPECT_EQ(copied->op1.i, n);
    }
  }
  return mask;
}

// Every node reachable from a list through next and child operands.
void collect(ast_node *list, std::set<ast_node *> &nodes) {
  for (ast_node *node = list; node; node = node->next) {
    nodes.insert(node);
    unsigned mask = 0;
    switch (node->kind) {
      // Operand 1 is left out: it points to the called unit's declaration, which belongs to the
      // unit and not to the call. Kinds without a case count as leaves, so a test that builds
      // other parents must add their masks here.
      case procedure_stmt: mask = 0b1110; break;
      case fclose_stmt: mask = 0b1; break;
      case assignment: case integer_add: mask = 0b11; break;
      default: break;
    }
    for (int n = 1; n <= 10; n++) {
      if (mask & (1u << (n - 1))) collect(ast_operand_at(node, n).node, nodes);
    }
  }
}

TEST_F(SyntaxTree, NewNodesAreClearedAndUnitDeclarationsGetBaseOne) {
  ast_node *node = new_ast_node(identifier);
  // The fields are dirtied before the node is freed, so the values read after its reuse show that
  // it was cleared on the way.
  node->op1.i = 7;
  node->op6.attrs = reinterpret_cast<decl_attributes *>(node);
  free_ast(node);
  ast_node *again = new_ast_node(picture_decl);
  ASSERT_EQ(again, node);
  EXPECT_EQ(again->kind, picture_decl);
  EXPECT_EQ(again->next, nullptr);
  EXPECT_EQ(again->op1.i, 0);
  EXPECT_EQ(again->op2.i, 1);
  EXPECT_EQ(again->op6.attrs, nullptr);
  EXPECT_EQ(new_ast_node(while_loop)->op2.i, 0);
}

TEST_F(SyntaxTree, BlocksOf512AndTheFreeListFirst) {
  std::vector<ast_node *> nodes;
  for (int i = 0; i < 512; i++) nodes.push_back(new_ast_node(integer_lit));
  EXPECT_EQ(ast_block_count(), 1u);
  // A distance of 511 shows that the 512 nodes lie side by side in one block.
  EXPECT_EQ(nodes[511] - nodes[0], 511);
  ast_node *second = new_ast_node(integer_lit);
  EXPECT_EQ(ast_block_count(), 2u);
  // A freed node is taken before the block's next unused one; once the free list is empty,
  // allocation goes on right after second.
  free_ast(nodes[100]);
  EXPECT_EQ(new_ast_node(scalar_lit), nodes[100]);
  EXPECT_EQ(new_ast_node(scalar_lit), second + 1);

  init_syntax_tree();  // the blocks are used again from the first
  EXPECT_EQ(ast_block_count(), 0u);
  new_ast_node(root);
  EXPECT_EQ(ast_block_count(), 1u);
}

TEST_F(SyntaxTree, BadKindsAreCasesNotHandled) {
  for (int kind : {-1, 136}) {
    stop_result r = run_to_stop([kind] { new_ast_node(node_kind(kind)); });
    EXPECT_EQ(r.status, 3) << kind;
    EXPECT_NE(r.output.find("Case value not handled on line "), std::string::npos);
  }
  stop_result r = run_to_stop([] {
    ast_node *node = new_ast_node(root);
    // The kind is spoiled only after creation, since new_ast_node stops on bad kinds itself; here
    // free_ast has to.
    node->kind = node_kind(200);
    free_ast(node);
  });
  EXPECT_EQ(r.status, 3);
}

TEST_F(SyntaxTree, ChildOperandsByKind) {
  struct row {
    node_kind kind;
    unsigned children;
  };
  // Read from the right: 0b111110100 is operands 3 and 5 to 9, and 0b101 for switch_ is operands 1
  // and 3, its second being the case table. min_fn and max_fn follow nothing, so a copy shares
  // their array operand.
  const row rows[] = {
      {root, 0b110},
      {data_decl, 0b110},
      {procedure_decl, 0b111110100},
      {object_decl, 0b111110100},
      {anim_decl, 0b111110100},
      {assignment, 0b11},
      {if_then_else, 0b111},
      {switch_, 0b101},
      {while_loop, 0b11},
      {for_loop, 0b1111},
      {for_each, 0b111},
      {read_stmt, 0b1},
      {writeln_stmt, 0b1},
      {fread_stmt, 0b11},
      {fwriteln_stmt, 0b11},
      {fclose_stmt, 0b1},
      {procedure_stmt, 0b1110},
      {object_stmt, 0b1110},
      {and_op, 0b11},
      {integer_add, 0b11},
      {vector_scalar_divide, 0b11},
      {sin_fn, 0b1},
      {complex_negate, 0b1},
      {imag_fn, 0b1},
      {smaller_fn, 0b11},
      {larger_fn, 0b11},
      {clamp_fn, 0b111},
      {arctan_fn, 0b11},
      {noise1_fn, 0b1},
      {scalar_to_complex, 0b1},
      {min_fn, 0},
      {max_fn, 0},
      {fopen_fn, 0b111},
      {feof_fn, 0b1},
      {array_exp, 0},
      {complex_pair, 0b11},
      {vector_triplet, 0b111},
      {identifier, 0},
      {address_op, 0},
      {deref_op, 0},
      {boolean_lit, 0},
      {complex_lit, 0},
      {string_lit, 0},
  };
  for (const row &r : rows) EXPECT_EQ(child_mask(r.kind), r.children) << int(r.kind);
}

TEST_F(SyntaxTree, CopyOfACallSharesNoNodeWithItsSource) {
  ast_node *unit = new_ast_node(procedure_decl);
  array_index_exp *indexes = new_array_index_exp();
  ast_node *callee = new_ast_node(identifier);
  callee->op4.indexes = indexes;
  ast_node *target = new_ast_node(identifier);
  ast_node *args = chain({binary(assignment, target, binary(integer_add, lit(1), lit(2))),
                          binary(assignment, new_ast_node(identifier), lit(3))});
  ast_node *returns = binary(assignment, new_ast_node(identifier), new_ast_node(string_lit));
  ast_node *call = new_ast_node(procedure_stmt);
  call->op1.node = unit;
  call->op2.node = callee;
  call->op3.node = args;
  call->op4.node = returns;
  stmt_data *data = new_stmt_data();
  call->op5.stmt = data;
  call->next = new_ast_node(fclose_stmt);
  call->next->op1.node = lit(9);

  ast_node *copy = copy_ast(call);
  std::set<ast_node *> source_nodes, copy_nodes;
  collect(call, source_nodes);
  collect(copy, copy_nodes);
  // Counted by collect, the tree has 15 nodes: the call and its callee (2), the first argument
  // with its sum (5), the second argument (3), the return assignment (3), and the fclose_stmt with
  // its literal (2). The unit is not among them.
  EXPECT_EQ(source_nodes.size(), 15u);
  EXPECT_EQ(copy_nodes.size(), 15u);
  for (ast_node *node : copy_nodes) EXPECT_EQ(source_nodes.count(node), 0u);

  EXPECT_EQ(copy->op1.node, unit);  // the callee's declaration is shared
  EXPECT_EQ(copy->op5.stmt, data);
  EXPECT_EQ(copy->op2.node->op4.indexes, indexes);
  EXPECT_EQ(copy->op3.node->op2.node->op2.node->op1.i, 2);
  EXPECT_EQ(copy->op3.node->next->op2.node->op1.i, 3);
  EXPECT_EQ(copy->op4.node->op2.node->kind, string_lit);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->kind, fclose_stmt);
  EXPECT_EQ(copy->next->op1.node->op1.i, 9);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_EQ(copy_ast(nullptr), nullptr);
}

TEST_F(SyntaxTree, FreeingAClampFreesItsThreeOperands) {
  ast_node *a = lit(1), *b = lit(2), *c = new_ast_node(identifier);
  ast_node *clamp = new_ast_node(clamp_fn);
  clamp->op1.node = a;
  clamp->op2.node = b;
  clamp->op3.node = c;
  // Allocated last, so kept + 1 is the block's next unused node. Getting it after four reuses
  // shows that exactly four nodes were freed.
  ast_node *kept = new_ast_node(integer_lit);
  std::size_t blocks = ast_block_count();
  free_ast(clamp);
  std::set<ast_node *> reused;
  for (int i = 0; i < 4; i++) reused.insert(new_ast_node(scalar_lit));
  EXPECT_EQ(reused, (std::set<ast_node *>{a, b, c, clamp}));
  EXPECT_EQ(reused.count(kept), 0u);
  EXPECT_EQ(new_ast_node(scalar_lit), kept + 1);  // the free list is empty again
  EXPECT_EQ(ast_block_count(), blocks);
}

TEST_F(SyntaxTree, FreeingAListFreesEveryNodeButSharedOperands) {
  ast_node *array = new_ast_node(identifier);
  ast_node *min = new_ast_node(min_fn);
  min->op1.node = array;
  ast_node *list = chain({binary(integer_add, lit(1), lit(2)), min});
  // Four nodes are freed: the sum, its two literals and min. The array operand of min_fn is not
  // followed, so four allocations drain the free list without meeting it.
  free_ast(list);
  std::set<ast_node *> reused;
  for (int i = 0; i < 4; i++) reused.insert(new_ast_node(char_lit));
  EXPECT_EQ(reused.count(array), 0u);
  EXPECT_EQ(reused.count(min), 1u);
  EXPECT_EQ(reused.count(list), 1u);
}

TEST_F(SyntaxTree, NodeKindNames) {
  struct row {
    node_kind kind;
    const char *name;
  };
  const row rows[] = {{root, "root"},          {switch_, "switch"},
                      {exponent, "exponent"},  {complex_negate, ""},
                      {vector_negate, "vector_negate"}, {complex_pair, ""},
                      {vector_triplet, "vector_triplet"}, {string_lit, "string_lit"}};
  for (const row &r : rows) {
    reset_console();
    print_node_kind(r.kind);
    EXPECT_EQ(console_text(), r.name);
  }
  stop_result bad = run_to_stop([] { print_node_kind(node_kind(136)); });
  EXPECT_EQ(bad.status, 3);
}

TEST_F(SyntaxTree, DeclarationDataIsNumberedPerParse) {
  decl_data *o1 = new_decl_data(object_decl);
  decl_data *p1 = new_decl_data(picture_decl);
  decl_data *p2 = new_decl_data(picture_decl);
  decl_data *o2 = new_decl_data(object_decl);
  // serial counts declarations of both kinds used here, picture_serial just the pictures, staying
  // 0 on an object.
  EXPECT_EQ(o1->serial, 1);
  EXPECT_EQ(p1->serial, 2);
  EXPECT_EQ(p2->serial, 3);
  EXPECT_EQ(o2->serial, 4);
  EXPECT_EQ(o1->picture_serial, 0);
  EXPECT_EQ(p1->picture_serial, 1);
  EXPECT_EQ(p2->picture_serial, 2);
  init_syntax_tree();
  EXPECT_EQ(new_decl_data(picture_decl)->serial, 1);
}

TEST_F(SyntaxTree, AuxiliaryRecordsAreClearedAndReused) {
  switch_array *cases = new_switch_array();
  // One slot is filled before the free, so a record reused without clearing would fail the loop
  // below.
  cases->cases[256] = lit(1);
  free_switch_array(cases);
  switch_array *again = new_switch_array();
  EXPECT_EQ(again, cases);
  for (ast_node *slot : again->cases) EXPECT_EQ(slot, nullptr);

  case_constant *constant = new_case_constant();
  constant->value = 4;
  free_case_constant(constant);
  EXPECT_EQ(new_case_constant()->value, 0);
}

TEST_F(SyntaxTree, DimensionAndIndexPrinters) {
  bounds_exp *bounds = new_bounds_exp();
  array_bounds_exp_node *d1 = new_array_bounds_exp_node();
  array_bounds_exp_node *d2 = new_array_bounds_exp_node();
  d1->low = 1;
  d1->high = 3;
  d2->low = -2;
  d2->high = 0;
  d1->next = d2;
  d2->previous = d1;
  bounds->first = d1;
  bounds->last = d2;
  bounds->dimensions = 2;
  array_index_exp *indexes = new_array_index_exp();
  array_index_exp_node *i1 = new_array_index_exp_node();
  i1->value = 5;
  indexes->first = indexes->last = i1;
  indexes->count = 1;
  reset_console();
  print_bounds_exp(bounds);
  print_array_index_exp(indexes);
  // Nothing separates the two printers' output: d1 and d2 give the bounds in next order, i1 the
  // index.
  EXPECT_EQ(console_text(), "[1..3][-2..0][5]");
}
}  // namespace
