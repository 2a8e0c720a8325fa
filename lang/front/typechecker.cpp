// The result-type tables: one 7 x 7 table per family of operators.
#include "lang/front/typechecker.h"

#include "base/error_stops.h"

namespace {
// table_count must stay last: it sizes the tables and bounds the loop in init_type_tables. A new
// family goes before it and needs a case in fill.
enum type_table {
  relational_table, equality_table, add_table, multiply_table, divide_table,
  div_mod_table, power_table, logic_table, table_count
};

exp_type tables[table_count][exp_type_count][exp_type_count];

bool numeric(int t) { return t == integer_exp || t == scalar_exp; }

void fill(type_table table) {
  exp_type(&cells)[exp_type_count][exp_type_count] = tables[table];
  for (int l = 0; l < exp_type_count; l++) {
    for (int r = 0; r < exp_type_count; r++) {
      // Only pairs that a case below accepts change this, so an operand of type error_exp gives
      // error_exp in every table and one error carries on upwards.
      exp_type result = error_exp;
      bool both_numeric = numeric(l) && numeric(r);
      bool both_integer = l == integer_exp && r == integer_exp;
      bool complex_pair = (l == complex_exp && (numeric(r) || r == complex_exp)) ||
                          (numeric(l) && r == complex_exp);
      switch (table) {
        case relational_table:
          if (both_numeric) result = boolean_exp;
          break;
        case equality_table:
          // Outside the numeric types both sides must match: integer = scalar is boolean, vector =
          // vector is boolean, integer = complex is an error.
          if (both_numeric || (l == r && l != error_exp)) result = boolean_exp;
          break;
        case add_table:
        case multiply_table:
        case divide_table:
          // Two integers are numeric as well, so this test has to come before both_numeric.
          // Integer / integer is scalar, while integer * integer stays integer.
          if (both_integer) {
            result = table == divide_table ? scalar_exp : integer_exp;
          } else if (both_numeric) {
            result = scalar_exp;
          } else if (complex_pair) {
            result = complex_exp;
          } else if (l == vector_exp && r == vector_exp) {
            // Vector with vector works for all three tables, but vector with number only for times
            // and divide, and only with the vector on the left.
            result = vector_exp;
          } else if (table != add_table && l == vector_exp && numeric(r)) {
            result = vector_exp;
          }
          break;
        case div_mod_table:
          if (both_integer) result = integer_exp;
          break;
        case power_table:  // an integer power of an integer is a scalar too
          if (both_numeric) result = scalar_exp;
          break;
        case logic_table:
          if (l == boolean_exp && r == boolean_exp) result = boolean_exp;
          break;
        case table_count:
          CASE_NOT_HANDLED();
      }
      cells[l][r] = result;
    }
  }
}

type_table table_of(token_kind op) {
  switch (op) {
    case token_kind::equal: case token_kind::not_equal:
      return equality_table;
    case token_kind::plus: case token_kind::minus:
      return add_table;
    case token_kind::times:
      return multiply_table;
    case token_kind::divide:
      return divide_table;
    case token_kind::div_: case token_kind::mod:
      return div_mod_table;
    case token_kind::power:
      return power_table;
    case token_kind::greater: case token_kind::less:
    case token_kind::greater_equal: case token_kind::less_equal:
      return relational_table;
    default:
      CASE_NOT_HANDLED();
  }
}

// Relies on boolean_exp being the lowest and error_exp the highest operand type in exp_type.
bool valid_type(exp_type t) { return t >= boolean_exp && t <= error_exp; }
}  // namespace

void init_type_tables() {
  for (int t = 0; t < table_count; t++) fill(type_table(t));
}

exp_type result_exp_type(token_kind op, exp_type left, exp_type right) {
  // The operator is looked up first, so an unknown token reaches CASE_NOT_HANDLED even when an
  // operand type is out of range.
  type_table table = table_of(op);
  if (!valid_type(left) || !valid_type(right)) return error_exp;
  return tables[table][left][right];
}
