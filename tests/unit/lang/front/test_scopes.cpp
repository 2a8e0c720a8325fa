/*
 * Checks how names are stored in nested scopes and which address a lookup gives for them. An
 * address is an offset within a level plus the static and dynamic hops that lead there from the
 * innermost level. Static scopes are pushed while units are declared; dynamic scopes stand for
 * calls, lie on top of them and must be popped first. The fixture sets up the data forms and the
 * scope stack anew for each test. Misuse of the stack ends the program, so those cases run inside
 * run_to_stop.
 */
#include "lang/front/scope_stack.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {
class Scopes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_data_forms();
    init_scope_stack();
  }

  // Declares a scalar in the current scope. store_id fills in the offset, level and ident of the
  // attributes, so a test can read them from the returned pointer.
  static decl_attributes *variable(const std::string &name, bool static_ = false,
                                   bool parameter = false) {
    decl_attributes *attrs = new_decl_attributes(decl_kind::variable);
    attrs->form = get_data_form(type_kind::scalar);
    attrs->static_ = static_;
    attrs->parameter = parameter;
    store_id(name, attrs);
    return attrs;
  }

  // Declares a constant of procedure type with an empty symbol table of its own. Pushing the unit
  // opens that table as the new scope, so names stored afterwards land in it.
  static decl_attributes *unit(const std::string &name) {
    decl_attributes *attrs = new_decl_attributes(decl_kind::variable);
    attrs->constant = true;
    attrs->form = get_data_form(type_kind::procedure);
    attrs->form->symbols = new_symbol_table();
    store_id(name, attrs);
    return attrs;
  }

  static id_address address_of(const std::string &name) {
    decl_attributes *attrs = nullptr;
    // The -1 values can not be mistaken for a real address when the lookup fails, since
    // EXPECT_TRUE lets the test go on.
    id_address address{-1, -1, -1};
    EXPECT_TRUE(lookup_id(name, &attrs, &address)) << name;
    return address;
  }

  static bool visible(const std::string &name) {
    decl_attributes *attrs;
    id_address address;
    return lookup_id(name, &attrs, &address);
  }
};

void expect_address(id_address a, int offset, int static_hops, int dynamic_hops,
                    const std::string &what) {
  EXPECT_EQ(a.offset, offset) << what;
  EXPECT_EQ(a.static_hops, static_hops) << what;
  EXPECT_EQ(a.dynamic_hops, dynamic_hops) << what;
}

TEST(SymbolTables, EighthNameMovesIntoAHashTable) {
  symbol_table *table = new_symbol_table();
  id *ids[9];
  for (int i = 0; i < 7; i++) {
    ids[i] = symbol_table_insert(table, "n" + std::to_string(i));
    set_id_value(ids[i], 100 + i);
  }
  // Up to seven names are kept in a list with the newest at its head. The eighth moves them all
  // into a hash table and leaves the list empty.
  EXPECT_EQ(table->table, nullptr);
  EXPECT_EQ(table->list, ids[6]);
  ids[7] = symbol_table_insert(table, "n7");
  set_id_value(ids[7], 107);
  EXPECT_NE(table->table, nullptr);
  EXPECT_EQ(table->list, nullptr);
  ids[8] = symbol_table_insert(table, "n8");
  set_id_value(ids[8], 108);
  EXPECT_EQ(symbol_table_count(table), 9);
  for (int i = 0; i < 9; i++) {
    id *found = nullptr;
    ASSERT_TRUE(symbol_table_lookup(table, "n" + std::to_string(i), &found)) << i;
    // The id pointers handed out while the names were still listed must stay valid after the move.
    EXPECT_EQ(found, ids[i]);
    EXPECT_EQ(get_id_value(found), 100 + i);
    EXPECT_EQ(copy_id_name(found), "n" + std::to_string(i));
  }
  id *found;
  // The table itself distinguishes upper and lower case; it is the scanner that folds names.
  EXPECT_FALSE(symbol_table_lookup(table, "N1", &found));
  EXPECT_FALSE(symbol_table_lookup(table, "n9", &found));
  free_symbol_table(table);
}

TEST(SymbolTables, LongNamesWithACommonPrefixStayTwoNames) {
  // The names differ only at character 301, so a comparison or hash that stops earlier would merge
  // them. Two names test the list, nine the hash table.
  std::string prefix(300, 'a');
  for (int names : {2, 9}) {  // listed and hashed
    symbol_table *table = new_symbol_table();
    for (int i = 0; i < names; i++) {
      set_id_value(symbol_table_insert(table, prefix + char('b' + i) + "z"), i);
    }
    for (int i = 0; i < names; i++) {
      id *found;
      ASSERT_TRUE(symbol_table_lookup(table, prefix + char('b' + i) + "z", &found));
      EXPECT_EQ(get_id_value(found), i);
    }
    id *found;
    // This name was never stored: it lacks the one character that tells the others apart.
    EXPECT_FALSE(symbol_table_lookup(table, prefix + "z", &found));
    free_symbol_table(table);
  }
}

TEST_F(Scopes, StoredNamesGetOffsetsAndAttributes) {
  decl_attributes *g = variable("g");
  EXPECT_EQ(g->offset, 1);
  EXPECT_EQ(g->level, 1);
  EXPECT_EQ(g->ident->name, "g");
  EXPECT_EQ(get_decl_attributes(get_id_value(g->ident)), g);
  decl_attributes *type_name = new_decl_attributes(decl_kind::type_name);
  store_id("colour", type_name);
  // A type name takes up no storage, so its offset is 0 and the next variable, h, follows g
  // directly with offset 2.
  EXPECT_EQ(type_name->offset, 0);
  expect_address(store_id("h", new_decl_attributes(decl_kind::variable)), 2, 0, 0, "h");
  decl_attributes *attrs;
  id_address address;
  EXPECT_TRUE(lookup_id("colour", &attrs, &address));
  EXPECT_EQ(attrs, type_name);
  EXPECT_FALSE(lookup_id("nothing", &attrs, &address));
}

TEST_F(Scopes, StaticsAndLocalsOfNestedUnits) {
  variable("g");                       // global offset 1
  decl_attributes *p = unit("p");      // global offset 2
  push_static_scope(p);
  EXPECT_EQ(static_scope_level(), 2);
  variable("a");                       // p's offset 1
  decl_attributes *s = new_decl_attributes(decl_kind::variable);
  s->static_ = true;
  s->form = get_data_form(type_kind::integer);
  // A static is named in p but has its slot at the global level: g and p hold offsets 1 and 2, so
  // s gets 3, one static hop out from p.
  expect_address(store_id("s", s), 3, 1, 0, "store s");  // global offset 3
  EXPECT_EQ(s->level, 1);
  decl_attributes *q = unit("q");      // p's offset 2
  push_static_scope(q);
  variable("b");

  // Seen from q, which is level 3, its own names need no hop, those of p need one and the global
  // ones two. s counts as global here although it was declared in p.
  expect_address(address_of("b"), 1, 0, 0, "b");
  expect_address(address_of("a"), 1, 1, 0, "a");
  expect_address(address_of("g"), 1, 2, 0, "g");
  expect_address(address_of("s"), 3, 2, 0, "s");
  expect_address(address_of("q"), 2, 1, 0, "q");
  expect_address(address_of("p"), 2, 2, 0, "p");

  decl_attributes *attrs;
  id_address address;
  EXPECT_TRUE(lookup_local_id("b", &attrs, &address));
  // The local lookup searches only the innermost scope. s is hidden from it inside q, but found
  // once q is popped, still with its global address.
  EXPECT_FALSE(lookup_local_id("s", &attrs, &address));
  pop_static_scope();
  EXPECT_TRUE(lookup_local_id("s", &attrs, &address));
  expect_address(address, 3, 1, 0, "local s");
  pop_static_scope();
  EXPECT_FALSE(visible("s"));  // a static is named only inside its unit
  EXPECT_FALSE(visible("a"));
  expect_address(address_of("g"), 1, 0, 0, "global g");
  EXPECT_EQ(variable("k")->offset, 4);  // after the static's slot
}

TEST_F(Scopes, DynamicScopeOfACall) {
  variable("g");
  decl_attributes *r = unit("r");  // a sibling of p
  push_static_scope(r);
  variable("z", false, true);
  pop_static_scope();
  decl_attributes *p = unit("p");
  push_static_scope(p);
  variable("a");
  variable("x");                   // p's offset 2, shadowed by q's parameter
  decl_attributes *q = unit("q");  // declared in p
  push_static_scope(q);
  variable("x", false, true);      // q's parameter, offset 1
  variable("y");                   // q's local, offset 2
  pop_static_scope();

  // q is declared in p, so from the frame of q one static hop reaches p and two reach the global
  // level. No dynamic hop is needed.
  push_dynamic_scope(q);
  EXPECT_EQ(dynamic_scope_level(), 1);
  expect_address(address_of("x"), 1, 0, 0, "parameter x");
  EXPECT_FALSE(visible("y"));      // no parameter: not visible in a call
  expect_address(address_of("a"), 1, 1, 0, "a from q's frame");
  expect_address(address_of("g"), 1, 2, 0, "g from q's frame");

  scope_skip_innermost = true;     // arguments resolve in the caller's scope
  // The parameter x of q hides the x of p, which has offset 2. Skipping the innermost scope brings
  // the x of p back, but the hop is still counted from the frame of q.
  expect_address(address_of("x"), 2, 1, 0, "p's x");
  EXPECT_FALSE(visible("y"));
  scope_skip_innermost = false;
  scope_no_dynamic = true;
  expect_address(address_of("x"), 2, 1, 0, "p's x without dynamic levels");
  scope_no_dynamic = false;
  pop_dynamic_scope();

  push_dynamic_scope(r);           // the callee is declared outside p
  expect_address(address_of("z"), 1, 0, 0, "r's parameter");
  // r is declared at the global level, so no static link leads from it to p. The names of p are
  // reached by one dynamic hop back to the caller, while g is one static hop from r.
  expect_address(address_of("a"), 1, 0, 1, "p's a through the dynamic link");
  expect_address(address_of("g"), 1, 1, 0, "g from r's frame");
  scope_skip_innermost = true;
  // Skipping the innermost scope only puts it last: z exists nowhere else, so it is still found
  // there.
  expect_address(address_of("z"), 1, 0, 0, "r's parameter as a last resort");
  scope_skip_innermost = false;
  pop_dynamic_scope();
  EXPECT_FALSE(visible("z"));
}

TEST_F(Scopes, StaticVariableAddressDuringACall) {
  decl_attributes *p = unit("p");
  push_static_scope(p);
  decl_attributes *s = new_decl_attributes(decl_kind::variable);
  s->static_ = true;
  store_id("s", s);
  decl_attributes *q = unit("q");
  push_static_scope(q);
  pop_static_scope();
  push_dynamic_scope(q);
  // The lookup goes back by one dynamic hop to p, where s is named, and then by one static hop to
  // the global level, where its slot is.
  expect_address(address_of("s"), s->offset, 1, 1, "s");
}

TEST_F(Scopes, Dump) {
  stop_result r = run_to_stop([this] {
    variable("g");
    decl_attributes *p = unit("p");
    push_static_scope(p);
    variable("a");
    decl_attributes *q = unit("q");
    push_static_scope(q);  // an empty level is left out
    print_scope_stack();
  });
  const std::string rule = "---------------------------\n";
  // The innermost level comes first, and within a level the newest name: q was stored after a, and
  // p after g.
  EXPECT_EQ(r.output, "scope_stack:\n" + rule + "q\na\n" + rule + "p\ng\n" + rule + "\n");
}

TEST_F(Scopes, ResetKeepsTheGlobalScope) {
  variable("g");
  push_static_scope(unit("p"));
  reset_scope_stack();
  EXPECT_EQ(static_scope_level(), 1);
  EXPECT_TRUE(visible("g"));
  EXPECT_TRUE(visible("p"));
}

TEST_F(Scopes, Errors) {
  struct row {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the cases can use nothing
    // but the static helpers of the fixture.
    void (*code)();
    const char *message;
  };
  const row rows[] = {
      {"overflow", [] {
         // The global scope is level 1 and the stack holds 16 levels. The pushes for levels 2 to
         // 16 succeed and the one for 17 fails.
         for (int level = 2; level <= 17; level++) push_static_scope(unit("u"));
       },
       "Error - scope stack overflow\n"},
      {"dynamic overflow", [] {
         decl_attributes *u = unit("u");
         // Static and dynamic levels share the same 16 places: these 15 pushes fill the stack, so
         // the first dynamic push already overflows.
         for (int level = 2; level <= 16; level++) push_static_scope(u);
         push_dynamic_scope(u);
       },
       "Error - scope stack overflow\n"},
      {"store while dynamic", [] {
         push_dynamic_scope(unit("u"));
         store_id("v", new_decl_attributes(decl_kind::variable));
       },
       "Error - can not store ids when dynamic \n        scope level <> 0\n"},
      {"push while dynamic", [] {
         decl_attributes *u = unit("u");
         push_dynamic_scope(u);
         push_static_scope(u);
       },
       "Error - can not push a new static scope until\n"
       "        all dynamic scopes have been popped. \n"},
      {"pop while dynamic", [] {
         decl_attributes *u = unit("u");
         push_static_scope(u);
         push_dynamic_scope(u);
         pop_static_scope();
       },
       "Error - can not pop a static scope until\n"
       "        all dynamic scopes are popped off\n"},
      {"static push of a variable", [] {
         push_static_scope(variable("v"));
       },
       "Error - can not push the scope of\n       v\n        because it is of the wrong type\n"},
      {"dynamic push of a variable", [] {
         push_dynamic_scope(variable("v"));
       },
       "Error - can not push the scope of\n        v\n        because it is of the wrong type\n"},
      {"pop the global level", [] { pop_static_scope(); }, "Error - scope stack underflow\n"},
      {"pop no dynamic level", [] { pop_dynamic_scope(); }, "Error - scope stack underflow\n"},
  };
  for (const row &r : rows) {
    // Each case runs on its own through run_to_stop. The message is compared in full, including
    // its line breaks and indentation.
    stop_result result = run_to_stop(r.code);
    EXPECT_EQ(result.status, 255) << r.what;
    EXPECT_EQ(result.output, r.message) << r.what;
  }
}
}  // namespace
