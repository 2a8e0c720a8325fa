/*
 * Keeps the flags the parsers share, reports errors, and turns the current token into identifier
 * and literal nodes. Each report goes through report_error_position, which clears parse_ok; from
 * then on parse_error2, expect_token and the node parsers return without printing or reading on,
 * so only the first error is shown. Nothing else here sets parse_ok again, so reset_parse_flags
 * has to run before another parse. The parsers read current_token into the node first and call
 * next_token last, since that call overwrites it.
 */
#include "lang/front/parse_utils.h"

#include "base/console.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/scanner.h"
#include "lang/front/source_files.h"

bool parse_ok = true;
bool message_printed = false;
bool declaration_error = false;
bool in_static_decl = false;
bool param_section = false;
bool return_section = false;
bool builtin_decls = false;
bool builtin_params = false;
int statics_count = 0;
bool with_block_mode = false;
bool return_block_mode = false;
bool assignment_target = false;

int parse_nesting = 0;

// The count goes up even when entry is refused, which is why a failed entry must be left as well.
// With the limit at 1000, level 1000 still passes and level 1001 is the first refused.
bool enter_nesting() {
  if (++parse_nesting <= max_parse_nesting) return true;
  if (parse_ok) parse_error("this is nested too deeply\n");
  return false;
}

void reset_parse_flags() {
  parse_nesting = 0;
  parse_ok = true;
  message_printed = false;
  declaration_error = false;
  in_static_decl = false;
  param_section = false;
  return_section = false;
  builtin_decls = false;
  builtin_params = false;
  statics_count = 0;
  with_block_mode = false;
  return_block_mode = false;
  assignment_target = false;
}

// Call this while the offending token is still current, as the position is taken from it. Text
// that follows must be printed with console_printf: parse_error prints nothing once parse_ok is
// clear.
void report_error_position() {
  report_char_error(current_line_number(), token_column(), current_file_name());
  echo_source_line();
  parse_ok = false;
}

void parse_error(const char *message) { parse_error2(message, nullptr); }

void parse_error2(const char *line1, const char *line2) {
  if (!parse_ok) return;
  report_error_position();
  console_printf("%s", line1);
  if (line2) console_printf("%s", line2);
  message_printed = true;
}

bool expect_token(token_kind kind) {
  if (!parse_ok) return false;
  if (current_token.kind == kind) {
    // At the end of the file the token stays, so eof can be expected more than once.
    if (kind != token_kind::eof) next_token();
    return true;
  }
  report_error_position();
  console_printf("Expected ");
  // print_token_kind takes a whole token, so an empty one is made to carry the kind.
  token expected{};
  expected.kind = kind;
  print_token_kind(expected);
  console_printf("\n");
  message_printed = true;
  return false;
}

ast_node *new_identifier_node(id_address address, decl_attributes *attrs) {
  ast_node *node = new_ast_node(node_kind::identifier);
  ident_offset(node) = address.offset;
  ident_static_hops(node) = address.static_hops;
  ident_dynamic_hops(node) = address.dynamic_hops;
  ident_indexes(node) = nullptr;
  // Both attrs and its form may be null; the node then counts as having no dimensions.
  ident_dims(node) = attrs && attrs->form ? attrs->form->dimensions : 0;
  ident_attrs(node) = attrs;
  return node;
}

namespace {
// The checks of a resolved use; false (and a report) when it is refused.
bool check_identifier_use(const std::string &name, decl_attributes *attrs, id_address address) {
  // Only variables that are not static are refused; other kinds of name pass.
  if (in_static_decl && attrs->kind == decl_kind::variable && !attrs->static_) {
    parse_error("expected a static or literal expression here\n");
    declaration_error = true;
    return false;
  }
  // A returned value of a unit being called, named outside its return
  // block: found in a dynamic level (no static links, fewer dynamic links
  // than levels are open).
  bool from_callee = address.static_hops == 0 && address.dynamic_hops < dynamic_scope_level();
  // assignment_target lets the target of a "with" block statement through, because
  // parse_identifier_stmt refuses it later with a message of its own.
  if (attrs->returned && from_callee && !return_block_mode && !assignment_target) {
    parse_error("can not return parameters here\n");
    declaration_error = true;
    return false;
  }
  (void)name;
  return true;
}

// When it fails, *node is null, but *attrs may be set if the name was found and then refused.
// Callers must go by the result.
bool resolve(bool local_only, ast_node **node, decl_attributes **attrs, id_address *address) {
  *node = nullptr;
  *attrs = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::identifier)) {
    parse_error("expected an identifier\n");
    declaration_error = true;
    return false;
  }
  const std::string name = current_token.identifier;
  bool found = local_only ? lookup_local_id(name, attrs, address) : lookup_id(name, attrs, address);
  if (!found) {
    // Printed in pieces rather than through parse_error, which takes only a fixed text without the
    // name.
    report_error_position();
    console_printf("identifier %s", name.c_str());
    console_printf(" not declared\n");
    message_printed = true;
    declaration_error = true;
    next_token();
    return false;
  }
  if (!check_identifier_use(name, *attrs, *address)) {
    next_token();
    return false;
  }
  *node = new_identifier_node(*address, *attrs);
  next_token();
  return true;
}
}  // namespace

bool parse_identifier_use(ast_node **node, decl_attributes **attrs, id_address *address) {
  return resolve(false, node, attrs, address);
}

bool parse_boolean_literal(ast_node **node) {
  *node = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::true_) && !token_is(token_kind::false_)) {
    parse_error("exptected true or false\n");
    return false;
  }
  *node = new_ast_node(node_kind::boolean_lit);
  lit_byte(*node) = token_is(token_kind::true_) ? 1 : 0;
  next_token();
  return true;
}

ast_node *new_char_node_of_token() {
  ast_node *node = new_ast_node(node_kind::char_lit);
  const string_value &text = current_token.string_text;
  // A token without text has no first chunk and gives 0. parse_char_literal lets only a length of
  // 1 through, so this matters to other callers.
  lit_byte(node) = text.first ? static_cast<unsigned char>(text.first->chars[0]) : 0;
  return node;
}

// The node points at the token's own text chunks and does not copy them, so they must not be freed
// while the node is in use.
ast_node *new_string_node_of_token() {
  ast_node *node = new_ast_node(node_kind::string_lit);
  string_length(node) = current_token.string_text.length;
  string_first(node) = current_token.string_text.first;
  string_last(node) = current_token.string_text.last;
  return node;
}

bool parse_char_literal(ast_node **node) {
  *node = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::string_literal)) {
    parse_error("Exptected a character\n");
    return false;
  }
  // Refuses the empty string as well as longer ones.
  if (current_token.string_text.length != 1) {
    parse_error("can not assign a string to a char\n");
    return false;
  }
  *node = new_char_node_of_token();
  next_token();
  return true;
}

bool parse_integer_literal(ast_node **node) {
  *node = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::integer_literal)) {
    parse_error("exptected an integer literal\n");
    return false;
  }
  *node = new_ast_node(node_kind::integer_lit);
  // The sign is already in the value, since the scanner joins a minus directly before a digit to
  // the literal.
  lit_integer(*node) = current_token.integer_value;
  next_token();
  return true;
}

bool parse_scalar_literal(ast_node **node) {
  *node = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::scalar_literal)) {
    parse_error("exptected a scalar literal\n");
    return false;
  }
  *node = new_ast_node(node_kind::scalar_lit);
  lit_scalar(*node) = current_token.scalar_value;
  next_token();
  return true;
}

bool parse_string_literal(ast_node **node) {
  *node = nullptr;
  if (!parse_ok) return false;
  if (!token_is(token_kind::string_literal)) {
    parse_error("expected a string literal\n");
    return false;
  }
  *node = new_string_node_of_token();
  next_token();
  return true;
}

std::string string_token_text() {
  std::string text;
  const string_value &value = current_token.string_text;
  // The last chunk may be only partly used, so both loops also stop at the stored length: a text
  // of 3 characters takes 3 from the first chunk and ignores the rest.
  for (const string_node *chunk = value.first; chunk && int(text.size()) < value.length;
       chunk = chunk->next) {
    for (int i = 0; i < string_node_size && int(text.size()) < value.length; i++)
      text += chunk->chars[i];
  }
  return text;
}
