// The repository's kepl_prims: 137 built-ins in the order and with the
// kinds and value types that tsl binds by position.
#include "lang/core/data_types.h"
#include "lang/core/identifiers.h"
#include "prims/enum_maps.h"
#include "prims/shape_params.h"
#include "parse_support.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {
using enum node_kind;

// One letter per index: V state variable, F function, P procedure, S
// shape or light.
const char *const entry_kinds =
    "VVVVVVVVVFFVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV"  // 0-44
    "VVVVVVVVVVVVVVVVVVVVV"                          // 45-65 kind colours
    "SSSSSSSSSSSSSSSSSSSSSSSS"                       // 66-89
    "VVVV" "PPPPP" "F" "FFFF" "FFFFFFFFF"            // 90-112
    "FFFP" "PPPP" "FFFF" "F" "FFFFFF" "PFPPP";       // 113-136

// The value type of each state variable, by index; enums are 'e'.
char value_type(int index) {
  static const char *const types =
      "svvsssse" "e" "xx" "siiii" "eee" "vbbb" "e" "iiibi" "vvssss" "vv" "bbbbbb" "e" "i";
  if (index <= 44) return types[index];
  if (index <= 65 || (index >= 90 && index <= 93)) return 'v';
  return 'x';
}

char letter_of(type_kind kind) {
  switch (kind) {
    case type_kind::boolean: return 'b';
    case type_kind::integer: return 'i';
    case type_kind::scalar: return 's';
    case type_kind::vector: return 'v';
    case type_kind::enum_: return 'e';
    default: return '?';
  }
}

TEST(KeplPrims, DeclaresTheBuiltInsInOrder) {
  ASSERT_EQ(std::string(entry_kinds).size(), 137u);
  parsed_program p = parse_text("do main;\nprocedure main is end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(prims_entry_count, 137);
  const ast_node *d = p.root->op3.node;
  for (int index = 0; index < 137; index++, d = d->next) {
    ASSERT_NE(d, nullptr) << index;
    char kind = entry_kinds[index];
    node_kind expected = kind == 'V'   ? data_decl
                         : kind == 'F' ? function_decl
                         : kind == 'P' ? procedure_decl
                                       : object_decl;
    ASSERT_EQ(d->kind, expected) << index;
    const ast_node *name = d->kind == data_decl ? d->op2.node : d->op3.node;
    const decl_attributes *attrs = name->op6.attrs;
    EXPECT_TRUE(attrs->builtin) << index;
    EXPECT_EQ(attrs->offset, index + 1) << index;  // global offset i + 1
    EXPECT_EQ(prim_index_of_offset(attrs->offset), index);
    if (kind == 'V') {
      EXPECT_EQ(letter_of(attrs->form->kind), value_type(index)) << index;
    }
    if (kind == 'F') {
      // The returned value comes right after the parameters.
      int params = count_decl_slots(d->op5.node);
      ASSERT_NE(d->op9.node, nullptr) << index;
      EXPECT_EQ(d->op9.node->op2.node->op6.attrs->offset, params + 1) << index;
    }
  }
  EXPECT_FALSE(d->op3.node->op6.attrs->builtin);  // the program's main
}

// The initial values agree with the render state's reset.
TEST(KeplPrims, InitialValuesOfTheStateVariables) {
  parsed_program p = parse_text("do main;\nprocedure main is end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  auto value = [&](int index) { return nth_decl(p.root, index)->op3.node; };
  EXPECT_FLOAT_EQ(value(0)->op1.f, 1.6f);
  EXPECT_EQ(value(1)->kind, vector_lit);
  EXPECT_FLOAT_EQ(value(1)->op2.f, -10.0f);
  EXPECT_EQ(value(7)->op1.i, 2);   // perspective
  EXPECT_EQ(value(8)->op1.i, 2);   // right_handed
  EXPECT_EQ(value(16)->op1.i, 3);  // shaded
  EXPECT_EQ(value(17)->op1.i, 2);  // outline
  EXPECT_EQ(value(18)->op1.i, 2);  // vertex_shading
  EXPECT_EQ(value(23)->op1.i, 1);  // linear_scan
  EXPECT_EQ(value(24)->op1.i, 4);  // facets
  EXPECT_EQ(value(44), nullptr);   // frame_number starts from the starting frame
}

TEST(KeplPrims, EnumerationMapsAndNames) {
  init_prim_tables();
  EXPECT_EQ(map_projection(2), 1);
  EXPECT_EQ(map_coord_system(1), 0);
  EXPECT_EQ(map_render_mode(3), 2);
  EXPECT_EQ(map_coords(4), 3);   // world
  EXPECT_EQ(map_coords(5), 5);   // shader
  EXPECT_EQ(map_coords(7), 8);   // parametric
  EXPECT_EQ(map_coords(8), -1);
  EXPECT_EQ(map_projection(0), -1);
  EXPECT_EQ(prim_index_of_offset(0), -1);
  EXPECT_EQ(prim_index_of_offset(138), -1);
  reset_console();
  print_prim_index(0);
  console_putc(' ');
  print_prim_index(99);
  console_putc(' ');
  print_prim_index(114);
  print_prim_index(136);
  console_flush();
  EXPECT_EQ(console_text(), "version_index transform_vector system_index");
  reset_console();
}
}  // namespace

namespace {
// The names of a unit declaration's parameters, in order.
std::vector<std::string> parameter_names(const ast_node *unit) {
  std::vector<std::string> names;
  for (const ast_node *d = unit->op5.node; d; d = d->next)
    if (d->kind == node_kind::data_decl) names.push_back(copy_id_name(d->op2.node->op6.attrs->ident));
  return names;
}

// Each shape and light statement reads its arguments through a table of
// kepl_prims' parameter names: the tables must name every parameter of
// the shipped declarations, in their order.
TEST(KeplPrims, ShapeStatementTablesNameTheParametersInOrder) {
  parsed_program p = parse_text("do main;\nprocedure main is end;\n");
  ASSERT_TRUE(p.ok) << p.console;
  int previous = -1;
  for (const shape_params *table : shape_statement_params) {
    EXPECT_GT(table->index, previous) << table->name;
    previous = table->index;
    const ast_node *unit = nth_decl(p.root, table->index);
    ASSERT_EQ(unit->kind, node_kind::object_decl) << table->name;
    EXPECT_EQ(copy_id_name(unit->op3.node->op6.attrs->ident), table->name);
    std::vector<std::string> expected = parameter_names(unit);
    std::vector<std::string> named;
    for (std::string_view n : table->params)
      if (!n.empty()) named.emplace_back(n);
    EXPECT_EQ(named, expected) << table->name;
  }
  EXPECT_EQ(previous, spot_light_index);
  EXPECT_EQ(int(shape_statement_params.size()), spot_light_index - sphere_index + 1);
}

// A name resolves to its position at compile time.
static_assert(param(sphere_params, "center") == 1);
static_assert(param(torus_params, "tube_to") == 8);
static_assert(param(spot_light_params, "shadows") == 5);
}  // namespace
