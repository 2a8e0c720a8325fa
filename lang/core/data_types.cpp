// Data forms, declared-name attributes and the attributes table.
#include "lang/core/data_types.h"

#include "base/bit_sets.h"
#include "base/console.h"
#include "base/enum_names.h"
#include "base/record_blocks.h"

namespace {
const char *const type_kind_names[type_kind_count] = {
    "boolean", "char", "integer", "scalar", "complex", "vector", "array", "record",
    "enum", "procedure", "function", "shader", "object", "picture", "anim"};
const char *const decl_kind_names[] = {"variable", "type_name"};
const char *const exp_type_names[exp_type_count] = {
    "boolean_exp", "char_exp", "integer_exp", "scalar_exp", "complex_exp",
    "vector_exp", "error_exp"};

// Kinds 0 to 5, boolean to vector, come first in type_kind, so this one number splits the simple
// kinds from the composite kinds 6 to 14.
constexpr int simple_kind_count = 6;
constexpr int attributes_block_size = 64;

// The attributes table: a chain of blocks of 64 entries.
struct attributes_block {
  decl_attributes *entries[attributes_block_size];
  attributes_block *next;
};

record_list<data_form> form_list;
record_list<decl_attributes> attributes_list;
record_list<attributes_block> block_list;
record_list<keyword> keyword_list;
record_list<parameter> parameter_list;
record_list<signature> signature_list;

bit_set simple_kinds, composite_kinds;
data_form *simple_forms[simple_kind_count];

attributes_block *first_block = nullptr;
attributes_block *last_block = nullptr;
int attributes_count = 0;

bool kind_in(type_kind kind, const bit_set &kinds) {
  return set_member(int(kind), &kinds);
}

data_form *make_form(type_kind kind) {
  data_form *form = form_list.take();
  form->size = 1;
  form->kind = kind;
  return form;
}

// The entry slot of an index, or null outside 1..attributes_count.
decl_attributes **attributes_slot(int index) {
  // With an empty table every index fails here, so last_block is not followed while it is null.
  if (index < 1 || index > attributes_count) return nullptr;
  int block_number = (index - 1) / attributes_block_size;
  attributes_block *block = last_block;
  // The last block is reached without a walk. With 130 entries, index 129 lies in block 2, the
  // last, while index 70 lies in block 1 and takes one step from first_block to reach entry 5.
  if (block_number != (attributes_count - 1) / attributes_block_size) {
    block = first_block;
    for (int b = 0; b < block_number; b++) block = block->next;
  }
  return &block->entries[(index - 1) % attributes_block_size];
}
}  // namespace

void init_data_forms() {
  // Only the blocks go back to their list, not the records they point to. The next pointer is read
  // before its block is given up.
  while (first_block) {
    attributes_block *next = first_block->next;
    block_list.give(first_block);
    first_block = next;
  }
  last_block = nullptr;
  attributes_count = 0;
  set_add_range(clear_set(&simple_kinds, 0), 0, simple_kind_count - 1);
  set_add_range(clear_set(&composite_kinds, 0), simple_kind_count, type_kind_count - 1);
  // Another call makes six new forms, so simple forms handed out before it no longer equal the
  // later ones by pointer.
  for (int k = 0; k < simple_kind_count; k++) simple_forms[k] = make_form(type_kind(k));
}

data_form *get_data_form(type_kind kind) {
  // The kind sets and simple_forms are filled by init_data_forms, which has to run before this.
  if (kind_in(kind, simple_kinds)) return simple_forms[int(kind)];
  if (!kind_in(kind, composite_kinds)) {
    console_printf("Error!\n");
    console_printf("Unknown data info!\n");
    return nullptr;
  }
  return make_form(kind);
}

bool is_simple_kind(type_kind kind) { return kind_in(kind, simple_kinds); }
bool is_composite_kind(type_kind kind) { return kind_in(kind, composite_kinds); }

decl_attributes *new_decl_attributes(decl_kind kind) {
  decl_attributes *attrs = attributes_list.take();
  attrs->kind = kind;
  return attrs;
}

int register_decl_attributes(decl_attributes *attrs) {
  // The count is tested before it rises: at 0, 64 or 128 there is no free entry left, so a new
  // block is chained on and becomes last_block, where attributes_slot looks for the newest index.
  if (attributes_count % attributes_block_size == 0) {
    attributes_block *block = block_list.take();
    if (last_block) {
      last_block->next = block;
    } else {
      first_block = block;
    }
    last_block = block;
  }
  // Raised before the store, since attributes_slot refuses an index above the count.
  attributes_count++;
  *attributes_slot(attributes_count) = attrs;
  return attributes_count;
}

decl_attributes *get_decl_attributes(int index) {
  decl_attributes **slot = attributes_slot(index);
  return slot ? *slot : nullptr;
}

void set_decl_attributes(int index, decl_attributes *attrs) {
  decl_attributes **slot = attributes_slot(index);
  // An index outside the table is ignored, and nothing is registered for it.
  if (slot) *slot = attrs;
}

keyword *new_keyword(const std::string &text) {
  keyword *word = keyword_list.take();
  word->text = text;
  return word;
}

parameter *new_parameter(id *name) {
  parameter *param = parameter_list.take();
  param->name = name;
  return param;
}

signature *new_signature() { return signature_list.take(); }

void print_type_kind(type_kind kind) { PRINT_ENUM(type_kind_names, kind); }
void print_decl_kind(decl_kind kind) { PRINT_ENUM(decl_kind_names, kind); }
void print_exp_type(exp_type type) { PRINT_ENUM(exp_type_names, type); }
