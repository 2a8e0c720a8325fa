/*
 * Checks the tables behind the type rules: the result type of a binary operator, the form made for
 * each type kind, the numbered table of declaration attributes, and the printers. The forms and
 * the attribute table are global, so the fixture sets them up again before each test, and the test
 * that counts records from 1 relies on that. Values outside the rules end in one of two ways:
 * result_exp_type stops the program, while get_data_form prints a message and returns null.
 */
#include "base/console.h"
#include "lang/core/data_types.h"
#include "lang/front/typechecker.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {
class DataTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    init_data_forms();
    init_type_tables();
  }
};

TEST_F(DataTypes, ResultTypes) {
  using t = token_kind;
  struct row {
    token_kind op;
    exp_type left, right, result;
  };
  // Numbers widen from integer to scalar to complex, so integer / complex is complex. Dividing two
  // integers with / gives a scalar, while div and mod accept integers only. Ordering needs
  // integers or scalars; equality also takes two booleans, chars, complexes or vectors, but not
  // complex with scalar. A vector may be multiplied or divided by an integer or scalar only when
  // it stands on the left.
  const row rows[] = {
      {t::less, integer_exp, scalar_exp, boolean_exp},
      {t::greater_equal, scalar_exp, scalar_exp, boolean_exp},
      {t::less, char_exp, char_exp, error_exp},
      {t::less, vector_exp, vector_exp, error_exp},
      {t::equal, boolean_exp, boolean_exp, boolean_exp},
      {t::equal, char_exp, char_exp, boolean_exp},
      {t::not_equal, integer_exp, scalar_exp, boolean_exp},
      {t::equal, complex_exp, complex_exp, boolean_exp},
      {t::equal, vector_exp, vector_exp, boolean_exp},
      {t::equal, complex_exp, scalar_exp, error_exp},
      {t::equal, boolean_exp, integer_exp, error_exp},
      {t::equal, error_exp, error_exp, error_exp},
      {t::plus, integer_exp, integer_exp, integer_exp},
      {t::minus, integer_exp, scalar_exp, scalar_exp},
      {t::plus, scalar_exp, complex_exp, complex_exp},
      {t::minus, complex_exp, integer_exp, complex_exp},
      {t::plus, vector_exp, vector_exp, vector_exp},
      {t::plus, vector_exp, scalar_exp, error_exp},
      {t::plus, char_exp, integer_exp, error_exp},
      {t::times, integer_exp, integer_exp, integer_exp},
      {t::times, vector_exp, scalar_exp, vector_exp},
      {t::times, vector_exp, integer_exp, vector_exp},
      {t::times, scalar_exp, vector_exp, error_exp},
      {t::times, complex_exp, complex_exp, complex_exp},
      {t::divide, integer_exp, integer_exp, scalar_exp},
      {t::divide, vector_exp, integer_exp, vector_exp},
      {t::divide, integer_exp, complex_exp, complex_exp},
      {t::divide, integer_exp, vector_exp, error_exp},
      {t::div_, integer_exp, integer_exp, integer_exp},
      {t::mod, integer_exp, integer_exp, integer_exp},
      {t::div_, scalar_exp, integer_exp, error_exp},
      {t::mod, integer_exp, scalar_exp, error_exp},
      {t::power, integer_exp, integer_exp, scalar_exp},
      {t::power, scalar_exp, integer_exp, scalar_exp},
      {t::power, integer_exp, scalar_exp, scalar_exp},
      {t::power, complex_exp, integer_exp, error_exp},
  };
  for (const row &r : rows) {
    EXPECT_EQ(result_exp_type(r.op, r.left, r.right), r.result)
        << int(r.op) << " " << r.left << " " << r.right;
  }
}

TEST_F(DataTypes, OtherTokensAreCasesNotHandled) {
  // and_ stops even with two boolean operands, so its result type can't be asked for here.
  for (token_kind op : {token_kind::and_, token_kind::dot, token_kind::assign}) {
    stop_result r = run_to_stop([op] { result_exp_type(op, boolean_exp, boolean_exp); });
    EXPECT_EQ(r.status, 3) << int(op);
    EXPECT_NE(r.output.find("Case value not handled on line "), std::string::npos);
  }
}

TEST_F(DataTypes, SimpleFormsAreSharedCompositeFormsNew) {
  // Kinds 0 to 5 run from boolean to vector. Each has one shared form, so a caller that changed it
  // would change it for all users of the kind.
  for (int k = 0; k <= 5; k++) {
    data_form *form = get_data_form(type_kind(k));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form, get_data_form(type_kind(k)));
    EXPECT_EQ(form->kind, type_kind(k));
    EXPECT_EQ(form->size, 1);
    EXPECT_TRUE(is_simple_kind(type_kind(k)));
    EXPECT_FALSE(is_composite_kind(type_kind(k)));
  }
  // Kinds 6 to 14 run from array to anim, enum included. Each call makes a new form, so one type's
  // dimensions, element and symbols can be filled in without touching another's.
  for (int k = 6; k <= 14; k++) {
    data_form *form = get_data_form(type_kind(k));
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form, get_data_form(type_kind(k)));
    EXPECT_EQ(form->kind, type_kind(k));
    EXPECT_EQ(form->size, 1);
    EXPECT_EQ(form->dimensions, 0);
    EXPECT_EQ(form->element, nullptr);
    EXPECT_EQ(form->symbols, nullptr);
    EXPECT_EQ(form->returned, nullptr);
    EXPECT_TRUE(is_composite_kind(type_kind(k)));
  }
}

TEST_F(DataTypes, UnknownKindGivesNoForm) {
  for (int k : {-1, 15}) {
    reset_console();
    EXPECT_EQ(get_data_form(type_kind(k)), nullptr);
    EXPECT_EQ(console_text(), "Error!\r\nUnknown data info!\r\n");
  }
}

TEST_F(DataTypes, AttributesTableInBlocksOf64) {
  decl_attributes *fresh = new_decl_attributes(decl_kind::type_name);
  EXPECT_EQ(fresh->kind, decl_kind::type_name);
  EXPECT_EQ(fresh->ident, nullptr);
  EXPECT_EQ(fresh->form, nullptr);
  EXPECT_FALSE(fresh->constant || fresh->builtin || fresh->parameter || fresh->returned ||
               fresh->reference || fresh->static_);
  EXPECT_EQ(fresh->level, 0);

  std::vector<decl_attributes *> records;
  // 130 records fill the first two blocks (1 to 64, 65 to 128) and open a third. Numbering starts
  // at 1, so 0 finds nothing. The lookups below sit on the block borders.
  for (int i = 1; i <= 130; i++) {
    records.push_back(new_decl_attributes(decl_kind::variable));
    EXPECT_EQ(register_decl_attributes(records.back()), i);
  }
  for (int i : {1, 63, 64, 65, 128, 129, 130}) EXPECT_EQ(get_decl_attributes(i), records[i - 1]) << i;
  EXPECT_EQ(get_decl_attributes(0), nullptr);
  EXPECT_EQ(get_decl_attributes(131), nullptr);

  set_decl_attributes(65, fresh);
  EXPECT_EQ(get_decl_attributes(65), fresh);

  // Starting over empties the table and the next record is numbered 1 again, so numbers must not
  // be kept across init_data_forms.
  init_data_forms();
  EXPECT_EQ(get_decl_attributes(1), nullptr);
  EXPECT_EQ(register_decl_attributes(fresh), 1);
}

TEST_F(DataTypes, UnitDescriptionRecords) {
  keyword *word = new_keyword("radius");
  EXPECT_EQ(word->text, "radius");
  EXPECT_EQ(word->value, 0);
  EXPECT_EQ(word->next, nullptr);
  parameter *param = new_parameter(nullptr);
  EXPECT_EQ(param->next, nullptr);
  signature *group = new_signature();
  EXPECT_FALSE(group->optional);
  EXPECT_EQ(group->params, nullptr);
  EXPECT_EQ(group->keywords, nullptr);
  EXPECT_EQ(group->count, 0);
}

TEST_F(DataTypes, Printers) {
  reset_console();
  for (int k = 0; k < type_kind_count; k++) {
    print_type_kind(type_kind(k));
    console_printf(" ");
  }
  print_decl_kind(decl_kind::variable);
  console_printf(" ");
  print_decl_kind(decl_kind::type_name);
  console_printf(" ");
  print_exp_type(scalar_exp);
  console_printf(" ");
  print_exp_type(error_exp);
  // The loop prints in the order of the enum's values, so this text also pins that order, with
  // array as kind 6.
  EXPECT_EQ(console_text(),
            "boolean char integer scalar complex vector array record enum procedure "
            "function shader object picture anim variable type_name scalar_exp error_exp");
}
}  // namespace
