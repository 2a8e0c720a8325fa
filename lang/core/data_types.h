// Data types: the data form of every type, the attributes of every
// declared name with the table that numbers them, and the records that
// describe unit parameters.
//
// The six simple kinds share one form each, made by init_data_forms;
// every composite type gets a form of its own. Forms and attributes live
// from the parse to the end of the process.
#pragma once

#include "lang/core/identifiers.h"

#include <string>

// The language's data types; 0..5 are simple and equal the exp_type values.
enum class type_kind : int {
  boolean, char_, integer, scalar, complex, vector, array, record, enum_,
  procedure, function, shader, object, picture, anim
};
constexpr int type_kind_count = 15;

// The type of an expression while it is parsed; error_exp also means "no
// particular type wanted".
enum exp_type : int {
  boolean_exp, char_exp, integer_exp, scalar_exp, complex_exp, vector_exp,
  error_exp
};
constexpr int exp_type_count = 7;

enum class decl_kind : int { variable, type_name };

struct signature;

// The form of a type. Only the words of the form's kind are used.
struct data_form {
  int size;        // frame slots (1 for every form)
  int dimensions;  // array dimension count, else 0
  type_kind kind;
  // arrays
  bool open;                // declared with "[]"
  data_form *element;       // the form one dimension in
  data_form *base_element;  // the innermost element's form
  // records and enums: the members (enumerators numbered from 1);
  // units: the unit's parameters and declarations
  symbol_table *symbols;
  // units
  symbol_table *keywords;  // the keywords of its keyword groups
  signature *params;       // its parameter groups in order
  data_form *returned;     // functions and shaders: the returned value
};

// What is known of a declared name (not the render attributes).
struct decl_attributes {
  id *ident;  // the name's id in its symbol table
  data_form *form;
  decl_kind kind;
  bool constant;
  bool builtin;    // declared in kepl_prims
  bool parameter;  // declared in a parameter, "with" or "return" section
  bool returned;   // declared in a "return" section
  bool reference;  // an "external" parameter
  bool builtin_param;  // a parameter of a built-in unit, which only reads it
  bool static_;
  int level;   // scope level of its storage
  int offset;  // offset in its frame
};

// One keyword of a keyword-parameter group (value 0 when made), one
// parameter of a group, and one parameter group.
struct keyword {
  std::string text;
  int value;
  keyword *next;
};
struct parameter {
  id *name;
  parameter *next;
};
struct signature {
  bool optional;       // a keyword group whose parameters have defaults
  parameter *params;   // the group's parameters in order
  keyword *keywords;   // a keyword group's keywords in order
  int count;           // parameter count
  signature *next;     // the unit's next group
};

// Resets the attributes table and makes the kind sets and the simple
// forms. Runs before each parse.
void init_data_forms();

// The shared form of a simple kind, or a new cleared form of a composite
// kind; any other value prints "Error!\n" "Unknown data info!\n" and gives
// null.
data_form *get_data_form(type_kind kind);

bool is_simple_kind(type_kind kind);
bool is_composite_kind(type_kind kind);  // kept without a caller: nothing calls it yet

// The value tag of a slot that holds the zero of the form: a simple
// kind's own tag (tags 0..5 are the kinds 0..5), the integer tag for an
// enum; -1 for the forms without one such value (arrays, records, units).
inline int zero_value_tag(const data_form *form) {
  if (!form) return -1;
  switch (form->kind) {
    case type_kind::boolean:
    case type_kind::char_:
    case type_kind::integer:
    case type_kind::scalar:
    case type_kind::complex:
    case type_kind::vector: return int(form->kind);
    case type_kind::enum_: return int(type_kind::integer);
    default: return -1;
  }
}

// A record with no id and no form, every flag clear, level 0.
decl_attributes *new_decl_attributes(decl_kind kind);
// Appends the record to the attributes table: its index, from 1.
int register_decl_attributes(decl_attributes *attrs);
// The record of an index, or null when no record has it.
decl_attributes *get_decl_attributes(int index);
// Replaces the record registered under an index (a valid index).
// Kept without a caller: nothing calls it yet.
void set_decl_attributes(int index, decl_attributes *attrs);

keyword *new_keyword(const std::string &text);
parameter *new_parameter(id *name);
signature *new_signature();

// Print the names through the console.
void print_type_kind(type_kind kind);
void print_decl_kind(decl_kind kind);  // kept without a caller: a debugging aid
void print_exp_type(exp_type type);  // kept without a caller: a debugging aid
