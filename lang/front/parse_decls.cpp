/*
 * Parses declarations by recursive descent and builds the program's syntax tree. The main path
 * resets the front end, reads the header, then kepl_prims, then the program's own declarations,
 * and at the end turns the header names into calls. Names enter the current scope and reserve
 * slots in a parse-time frame as they are read, so storage follows source order. The parsers share
 * the current token and flags such as param_section, return_section and builtin_decls, which a
 * unit saves and restores around its inside. A failure travels up as false, and parse_ok and
 * declaration_error together decide whether a tree is handed out.
 */
#include "lang/front/parse_decls.h"

#include "platform/frame_pump.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/hashtables.h"
#include "base/search_paths.h"
#include "base/vectors.h"
#include "lang/core/data_types.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/parse_exps.h"
#include "lang/front/parse_stmts.h"
#include "lang/front/parse_utils.h"
#include "lang/front/scanner.h"
#include "lang/front/scope_stack.h"
#include "lang/front/source_files.h"
#include "lang/front/typechecker.h"

#include <string>
#include <vector>

using enum node_kind;
using tk = token_kind;

namespace {
// One entry of the program's header.
struct task {
  std::string name;
  int serial;
};

// The names of the files read so far, with the program's own file and kepl_prims among them. It
// lives from the start to the end of one parse_program call.
hashtable *include_table = nullptr;

// Included files open at once: each holds a descriptor while the files it
// includes are read, so a chain stops at a fixed depth long before the
// process runs out of descriptors.
constexpr int max_include_depth = 32;
int include_depth = 0;
std::vector<task> tasks;
// These slots belong to no declaration in the global list, so count_decl_slots does not see them
// and parse_program adds them to the global frame size.
int global_statics = 0;  // static slots reserved in the global frame

// Both range tests depend on the order of token_kind: a new token placed between the two ends
// would count as a type or unit keyword.
bool is_type_keyword(tk k) { return k >= tk::boolean && k <= tk::vector_; }
bool is_unit_keyword(tk k) { return k >= tk::procedure && k <= tk::anim; }

// The attributes of the current identifier when it names a type.
decl_attributes *type_name_of_token() {
  // The token is not consumed. An undeclared name and a name that is no type both give null, so
  // callers that need different messages look the name up again.
  if (!token_is(tk::identifier)) return nullptr;
  decl_attributes *attrs;
  id_address address;
  if (!lookup_id(current_token.identifier, &attrs, &address)) return nullptr;
  return attrs->kind == decl_kind::type_name ? attrs : nullptr;
}

// The current identifier, when it is one not yet declared in this level;
// otherwise the report.
bool new_name_of_token(std::string *name, const char *not_identifier) {
  if (!parse_ok) return false;
  if (!token_is(tk::identifier)) {
    parse_error(not_identifier);
    return false;
  }
  decl_attributes *old;
  id_address address;
  // The lookup covers the current level alone, so a name may hide one of an outer level. The token
  // is left in place when it is refused.
  if (lookup_local_id(current_token.identifier, &old, &address)) {
    report_error_position();
    console_printf("identifier %s", current_token.identifier.c_str());
    console_printf(" already declared\n");
    message_printed = true;
    declaration_error = true;
    return false;
  }
  *name = current_token.identifier;
  next_token();
  return true;
}

// Declares a name read by new_name_of_token: its flags from the parse
// flags, its storage, its identifier node.
ast_node *declare_name(const std::string &name, decl_attributes *attrs) {
  if (builtin_decls) attrs->builtin = true;
  if (builtin_params) attrs->builtin_param = true;
  if (param_section) attrs->parameter = true;
  if (return_section) attrs->returned = true;
  id_address address = store_id(name, attrs);
  return new_identifier_node(address, attrs);
}

// The type of a data declaration: a type keyword or a type name.
data_form *parse_decl_type() {
  if (!parse_ok) return nullptr;
  if (is_type_keyword(current_token.kind)) {
    // The type keywords and the first type kinds must stand in the same order: the keyword n
    // places after boolean becomes type kind n.
    data_form *form = get_data_form(type_kind(int(current_token.kind) - int(tk::boolean)));
    next_token();
    return form;
  }
  if (token_is(tk::identifier)) {
    decl_attributes *attrs;
    id_address address;
    if (!lookup_id(current_token.identifier, &attrs, &address)) {
      report_error_position();
      console_printf("identifier %s", current_token.identifier.c_str());
      console_printf(" not declared\n");
      message_printed = true;
      declaration_error = true;
      return nullptr;
    }
    if (attrs->kind == decl_kind::type_name) {
      next_token();
      return attrs->form;
    }
  }
  // A name that is declared but is no type ends up here; an undeclared one has its own message
  // above.
  parse_error("expected the name of a type here\n");
  return nullptr;
}

// Dimensions after a name: each wraps the element form in an array form.
bool parse_array_dims(bounds_exp **bounds, data_form **form) {
  *bounds = nullptr;
  // Without a bracket the form stays as it came and the bounds stay null, which marks a non-array
  // in the data_decl node.
  if (!token_is(tk::left_bracket)) return parse_ok;
  bounds_exp *dims = new_bounds_exp();
  while (parse_ok && token_is(tk::left_bracket)) {
    next_token();
    array_bounds_exp_node *dim = new_array_bounds_exp_node();
    if (token_is(tk::right_bracket)) {
      // One "[]" opens the whole list, even when other dimensions have bounds. The dimension
      // itself keeps null low and high expressions.
      dims->open = true;
    } else if (!parse_integer_exp(&dim->low_exp) || !expect_token(tk::dot_dot) ||
               !parse_integer_exp(&dim->high_exp)) {
      return false;
    }
    if (!expect_token(tk::right_bracket)) return false;
    append_dimension(dims, dim);
  }
  data_form *base = *form;
  data_form *element = base;
  // The array forms are built from the inside out. For integer a[1..3][1..4], the first pass makes
  // a one-dimensional array of integer and the second a two-dimensional array whose element is the
  // first; the second becomes the type of a, and both have integer as base element.
  for (int n = 1; n <= dims->dimensions; n++) {
    data_form *array = get_data_form(type_kind::array);
    array->dimensions = n;
    array->element = element;
    array->base_element = base;
    array->open = dims->open;
    element = array;
  }
  *form = element;
  *bounds = dims;
  return true;
}

enum class data_decl_kind { var, const_, static_ };

// name [dimensions] [= value] {"," ...} ";" of one type.
bool parse_data_names(data_form *type, data_decl_kind kind, ast_node **list, ast_node **tail) {
  for (;;) {
    std::string name;
    if (!new_name_of_token(&name, "expected an identifier\n")) return false;
    data_form *form = type;
    bounds_exp *bounds = nullptr;
    // Bounds and initial value of a static are parsed with in_static_decl set. The earlier value
    // is put back, also before an error return, so that an enclosing static declaration keeps its
    // own setting.
    bool restricted = in_static_decl;
    if (kind == data_decl_kind::static_) in_static_decl = true;
    bool ok = parse_array_dims(&bounds, &form);
    in_static_decl = restricted;
    if (!ok) return false;
    decl_attributes *attrs = new_decl_attributes(decl_kind::variable);
    attrs->form = form;
    attrs->constant = kind == data_decl_kind::const_;
    attrs->static_ = kind == data_decl_kind::static_;
    ast_node *decl = new_ast_node(data_decl);
    data_bounds(decl) = bounds;
    // The name is declared before its slots are reserved and before its value is parsed, so it is
    // already in scope inside its own initial value.
    data_ident(decl) = declare_name(name, attrs);
    if (kind == data_decl_kind::static_) {
      // A static is just counted here, as one, whatever its form. end_unit reserves the slots in
      // the global frame when the outermost unit closes.
      statics_count++;
    } else {
      reserve_slots(form->size);
    }
    bool open_array = form->kind == type_kind::array && form->open;
    // A constant must have a value, and so must a declaration in a "with" or "return" section,
    // since param_section is set in both; an open array there is exempt. When the value is
    // missing, the expect_token below reports it.
    bool required = kind == data_decl_kind::const_ || (param_section && !open_array);
    if (token_is(tk::equal) || required) {
      if (!expect_token(tk::equal)) return false;
      if (kind == data_decl_kind::static_) in_static_decl = true;
      ok = parse_typed_exp(&data_init(decl), attrs);
      in_static_decl = restricted;
      if (!ok) return false;
    }
    append_nodes(list, tail, decl);
    if (!token_is(tk::comma)) return expect_token(tk::semicolon);
    next_token();
  }
}

// The type must not be null. Callers test that the token starts a type before they let
// parse_decl_type read it; the two functions below cannot know what follows their keyword and test
// the result instead.
bool parse_var_decl(data_form *type, ast_node **list, ast_node **tail) {
  return parse_data_names(type, data_decl_kind::var, list, tail);
}

bool parse_const_decl(ast_node **list, ast_node **tail) {
  next_token();
  data_form *type = parse_decl_type();
  return type && parse_data_names(type, data_decl_kind::const_, list, tail);
}

bool parse_static_decl(ast_node **list, ast_node **tail) {
  next_token();
  data_form *type = parse_decl_type();
  return type && parse_data_names(type, data_decl_kind::static_, list, tail);
}

// "enum" name "=" a {"," b} ";" or "enum" name "is" "end" ";".
bool parse_type_decl() {
  // A type adds no node to the tree: it exists as a scope entry whose attributes point to its
  // form.
  next_token();
  std::string name;
  if (!new_name_of_token(&name, "expected an identifier here\n")) return false;
  data_form *form;
  if (token_is(tk::equal)) {
    next_token();
    form = get_data_form(type_kind::enum_);
    form->symbols = new_symbol_table();
    int count = 0;
    for (;;) {
      if (!token_is(tk::identifier)) {
        parse_error("expected an identifier for this enum value\n");
        return false;
      }
      id *member;
      // The table belongs to this one enum, so two enums may use the same member name, but one
      // enum may not use it twice.
      if (symbol_table_lookup(form->symbols, current_token.identifier, &member)) {
        report_error_position();
        console_printf("identifier %s", current_token.identifier.c_str());
        console_printf(" already declared\n");
        message_printed = true;
        declaration_error = true;
        return false;
      }
      // Values count from 1: the members a, b, c get 1, 2 and 3.
      set_id_value(symbol_table_insert(form->symbols, current_token.identifier), ++count);
      next_token();
      if (!token_is(tk::comma)) break;
      next_token();
    }
    if (!expect_token(tk::semicolon)) return false;
  } else if (token_is(tk::is)) {
    next_token();
    // No fields are read between "is" and "end", so the symbol table of a record form starts
    // empty.
    if (!expect_token(tk::end_) || !expect_token(tk::semicolon)) return false;
    form = get_data_form(type_kind::record);
    form->symbols = new_symbol_table();
  } else {
    parse_error("expected a type declaration here\n");
    return false;
  }
  decl_attributes *attrs = new_decl_attributes(decl_kind::type_name);
  attrs->form = form;
  declare_name(name, attrs);
  return true;
}

// Skips the header ("do" names ";") at the start of an included file.
void skip_header() {
  // An included file may be a whole program with a header of its own. Its names are passed over
  // and do not become tasks, so they are not run. The loop also stops at the end of the file,
  // where expect_token reports the missing semicolon.
  if (!token_is(tk::do_)) return;
  while (!token_is(tk::semicolon) && !token_is(tk::eof)) next_token();
  expect_token(tk::semicolon);
}

// "include" string {"," string} ";": each file read once.
bool parse_include(ast_node **list, ast_node **tail) {
  next_token();
  for (;;) {
    if (!token_is(tk::string_literal)) {
      parse_error("expected a string literal\n");
      return false;
    }
    std::string name = string_token_text();
    int seen;
    // A file that was already read is passed over without being opened, so it does not count
    // towards the depth limit either.
    if (!lookup_name(include_table, name, &seen)) {
      // The depth counts files that are nested, not files in total: 32 levels below the program's
      // file are accepted and the next one is refused.
      if (include_depth >= max_include_depth) {
        console_printf("Error - include files nested deeper than %d levels\n",
                       max_include_depth);
        message_printed = true;
        parse_ok = false;
        return false;
      }
      if (!Open_file(name)) {
        parse_error2("file not found\n", open_failure_line(name).c_str());
        return false;
      }
      // The name is entered before the file is read, so a file that includes itself, directly or
      // through another, is not opened again.
      insert_name(include_table, name, 1);
      next_token();
      skip_header();
      include_depth++;
      // The result needs no test here: a list that stops early leaves a token other than the end
      // of the file, which the expect_token below refuses.
      parse_decls(list, tail);
      include_depth--;
      if (!expect_token(tk::eof)) return false;
      close_file();
    }
    // After close_file the tokens come from the including file again, and its current string is
    // used up. This step therefore serves both the file just read and the one passed over.
    next_token();
    if (!token_is(tk::comma)) break;
    next_token();
  }
  // Names declared after an include are not marked as built-in, even when the include itself
  // stands among built-in declarations.
  builtin_decls = false;
  return expect_token(tk::semicolon);
}

// The parse flags that a unit declaration changes for its inside.
struct unit_flags {
  // The members take the flags at the moment of construction, so the object must exist before
  // begin_unit changes them.
  bool builtin = builtin_decls, params = param_section, returns = return_section;
  void restore() const {
    builtin_decls = builtin;
    param_section = params;
    return_section = returns;
  }
};

bool parse_unit_decl(ast_node **node);
bool parse_function_decl(ast_node **node);

void add_signature(data_form *form, signature *group) {
  // The pointer walks over the links, not the records, so an empty list needs no case of its own
  // and the groups keep their source order.
  signature **end = &form->params;
  while (*end) end = &(*end)->next;
  *end = group;
}

void add_parameter(signature *group, const ast_node *decl) {
  const ast_node *name = decl->kind == data_decl ? data_ident(decl) : unit_ident(decl);
  parameter *p = new_parameter(ident_attrs(name)->ident);
  parameter **end = &group->params;
  while (*end) end = &(*end)->next;
  *end = p;
  group->count++;
}

// Keyword words up to the group's type, entered in the unit's keyword
// table with the group's number.
bool parse_group_keywords(data_form *form, signature *group, int number) {
  keyword **end = &group->keywords;
  // A type keyword is not an identifier token and a type name is tested for, so both end the
  // words. A word that names a type in scope can therefore not serve as a keyword.
  while (parse_ok && token_is(tk::identifier) && !type_name_of_token()) {
    id *old;
    // The table is that of the whole unit, so a word may not return in a later group either.
    if (symbol_table_lookup(form->keywords, current_token.identifier, &old)) {
      parse_error("this is a duplicate keyword\n");
      return false;
    }
    // The words of one group share its number. In "size width integer w = 1; depth integer d = 2;"
    // size and width give 1 and depth gives 2.
    set_id_value(symbol_table_insert(form->keywords, current_token.identifier), number);
    *end = new_keyword(current_token.identifier);
    (*end)->value = number;
    end = &(*end)->next;
    next_token();
  }
  return parse_ok;
}

// name {"," name} ";" of a parameter group, after its type. Names of a
// keyword group take defaults, all of them or none (an open array needs
// none); positional and reference names take none.
bool parse_param_names(data_form *type, signature *group, bool keyword_group, bool reference,
                       ast_node **list, ast_node **tail) {
  bool first = true;
  for (;;) {
    std::string name;
    if (!new_name_of_token(&name, "expected an identifier\n")) return false;
    data_form *form = type;
    bounds_exp *bounds = nullptr;
    if (!parse_array_dims(&bounds, &form)) return false;
    decl_attributes *attrs = new_decl_attributes(decl_kind::variable);
    attrs->form = form;
    attrs->reference = reference;
    ast_node *decl = new_ast_node(data_decl);
    data_bounds(decl) = bounds;
    data_ident(decl) = declare_name(name, attrs);
    reserve_slots(form->size);
    bool open_array = form->kind == type_kind::array && form->open;
    // The first name decides for the group: after "integer a = 1, b" the missing value of b is an
    // error, and after "integer a, b = 1" the "=" is, because a comma or semicolon is expected
    // there. An open array as first name makes the group optional.
    if (first && keyword_group) group->optional = open_array || token_is(tk::equal);
    first = false;
    if (group->optional && !open_array) {
      if (!expect_token(tk::equal) || !parse_typed_exp(&data_init(decl), attrs)) return false;
    }
    append_nodes(list, tail, decl);
    add_parameter(group, decl);
    if (!token_is(tk::comma)) return expect_token(tk::semicolon);
    next_token();
  }
}

// The parameter groups of a unit.
bool parse_params(data_form *form, ast_node **list, ast_node **tail) {
  int number = 0;
  while (parse_ok) {
    tk k = current_token.kind;
    // A type declared among the parameters takes effect for the groups after it but forms no group
    // itself.
    if (k == tk::type) {
      if (!parse_type_decl()) return false;
      continue;
    }
    signature *group;
    // This test has to come before the one for keyword words: an identifier that names a type
    // starts a positional group, and any other identifier starts a keyword group.
    if (k == tk::var || is_type_keyword(k) || (k == tk::identifier && type_name_of_token())) {
      if (k == tk::var) next_token();
      data_form *type = parse_decl_type();
      group = new_signature();
      if (!type || !parse_param_names(type, group, false, k == tk::var, list, tail)) return false;
    } else if (is_unit_keyword(k)) {
      // A unit can itself be a parameter. It is parsed as a complete declaration and makes a group
      // with one entry.
      ast_node *unit = nullptr;
      bool ok = k == tk::function_ || k == tk::shader ? parse_function_decl(&unit)
                                                     : parse_unit_decl(&unit);
      if (!ok) return false;
      append_nodes(list, tail, unit);
      group = new_signature();
      add_parameter(group, unit);
    } else if (k == tk::identifier) {
      group = new_signature();
      // The number rises for keyword groups alone, so positional and unit groups between them
      // leave no gap.
      if (!parse_group_keywords(form, group, ++number)) return false;
      data_form *type = parse_decl_type();
      if (!type || !parse_param_names(type, group, true, false, list, tail)) return false;
    } else {
      // Any other token ends the groups without an error; whether it may stand there is for the
      // caller to decide.
      return true;
    }
    add_signature(form, group);
  }
  return false;
}

// The declaration list after "is", or of a "with" or "return" section.
bool parse_section_decls(ast_node **list, bool params, bool returns) {
  bool saved_params = param_section, saved_returns = return_section;
  param_section = params;
  return_section = returns;
  // The list may already hold nodes: a "with" section goes on behind the parameters that
  // begin_unit read, so the new nodes must be added after the last of them.
  ast_node *tail = *list;
  while (tail && tail->next) tail = tail->next;
  bool ok = parse_decls(list, &tail);
  param_section = saved_params;
  return_section = saved_returns;
  return ok;
}

node_kind unit_decl_kind(tk k) {
  switch (k) {
    case tk::procedure: return procedure_decl;
    case tk::function_: return function_decl;
    case tk::shader: return shader_decl;
    case tk::object: return object_decl;
    case tk::picture: return picture_decl;
    case tk::anim: return anim_decl;
    default: CASE_NOT_HANDLED();
  }
}

// The start of every unit declaration: keyword, name, form, scope,
// parse-time frame and parameter groups. Gives the node and the unit's
// attributes (the node also after an error in the parameters).
bool begin_unit(ast_node **node, decl_attributes **attrs) {
  node_kind kind = unit_decl_kind(current_token.kind);
  next_token();
  std::string name;
  if (!new_name_of_token(&name, "expected an identifier\n")) return false;
  ast_node *decl = new_ast_node(kind);
  // The unit kinds of node_kind and type_kind must stand in the same order: function_decl is one
  // past procedure_decl and so gives the type kind one past procedure.
  data_form *form = get_data_form(type_kind(int(kind) - int(procedure_decl) + int(type_kind::procedure)));
  form->symbols = new_symbol_table();
  form->keywords = new_symbol_table();
  decl_attributes *unit = new_decl_attributes(decl_kind::variable);
  unit->form = form;
  // The name goes into the enclosing scope, before the unit's own scope is pushed, so the unit can
  // refer to itself and its siblings can see it.
  unit_ident(decl) = declare_name(name, unit);
  if (kind == object_decl || kind == picture_decl) unit_data(decl) = new_decl_data(kind);
  // This value fills the slot of the unit's name with its declaration node. It is the one slot
  // that count_decl_slots counts for a unit.
  push_value(make_unit_value(decl));
  remember_unit_declaration(unit, decl);
  // Names inside a built-in unit are not marked as built-in themselves. Its parameters get
  // builtin_param instead, through the flag set below, which is cleared again before the later
  // sections are parsed.
  builtin_decls = false;
  return_section = false;
  push_static_scope(unit);
  push_frame(0);
  *node = decl;
  *attrs = unit;
  param_section = true;
  builtin_params = unit->builtin;
  ast_node *tail = nullptr;
  bool ok = parse_params(form, &unit_params(decl), &tail);
  builtin_params = false;
  return ok;
}

// The end of every unit declaration: frame size, unit data, scope and
// frame popped, the statics of an outermost unit reserved.
void end_unit(ast_node *decl, const unit_flags &flags) {
  // The lists include the "with" declarations, which were appended to the parameters, so these
  // also count in param_slots below.
  unit_frame_size(decl) = count_decl_slots(unit_params(decl)) +
                          count_decl_slots(unit_returns(decl)) + count_decl_slots(unit_decls(decl));
  if (decl_data *data = unit_data(decl)) {
    data->param_slots = count_decl_slots(unit_params(decl));
    data->has_return_param = unit_returns(decl) != nullptr;
    for (const ast_node *p = unit_params(decl); p; p = p->next) {
      // Parameters that are units have neither an array form nor a reference mark to look at.
      if (p->kind != data_decl) continue;
      const decl_attributes *param = ident_attrs(data_ident(p));
      if (param->form->kind == type_kind::array) data->has_array_param = true;
      if (param->reference) data->has_reference_param = true;
    }
  }
  pop_frame();
  pop_static_scope();
  flags.restore();
  // Statics of nested units add up until the outermost unit closes. A unit with two statics around
  // one with a single static reserves three slots here. The pops must come first, so that the
  // slots go to the global frame.
  if (static_scope_level() == 1 && statics_count > 0) {
    reserve_slots(statics_count);
    global_statics += statics_count;
    statics_count = 0;
  }
}

// A whole unit declaration: its start, then the parts after the
// parameters (given the start's outcome, they tell whether the unit has a
// body), then its end. The node is given also after an error in the parts.
template <class parts_fn>
bool parse_unit(ast_node **node, parts_fn parts) {
  *node = nullptr;
  nesting_level level;
  // Nothing has been declared or pushed yet, so this return needs no end_unit.
  if (!level.ok) return false;
  unit_flags flags;
  ast_node *decl = nullptr;
  decl_attributes *unit;
  bool ok = begin_unit(&decl, &unit);
  // Without a node, begin_unit failed at the name, before it pushed a scope and a frame. With a
  // node, end_unit must run even after an error, or the scopes and frames would be out of step.
  if (!decl) return false;
  bool body = false;
  ok = parts(decl, unit, ok, &body);
  // For a unit, constant says that it has a body. It is set after the body has been parsed.
  unit->constant = body;
  end_unit(decl, flags);
  *node = decl;
  return ok;
}

bool parse_unit_decl(ast_node **node) {
  return parse_unit(node, [](ast_node *decl, decl_attributes *, bool ok, bool *body) {
    node_kind kind = decl->kind;
    // This chooses the ending of a unit without a body: "procedure p;" has no parts and ends at
    // the semicolon, while one with parameters, a "with" or a "return" section needs "end;".
    bool parts = unit_params(decl) != nullptr;
    if (ok && token_is(tk::with)) {
      next_token();
      parts = true;
      ok = parse_section_decls(&unit_params(decl), true, false);
      param_section = false;
      ok = ok && parse_stmts(&unit_with_stmts(decl), kind);
    }
    if (ok && token_is(tk::return_)) {
      next_token();
      parts = true;
      ok = parse_section_decls(&unit_returns(decl), true, true);
    }
    // begin_unit leaves param_section set, and parse_section_decls puts back the value it found.
    // Without this line the statements of the body would be parsed as if still among the
    // parameters.
    param_section = false;
    *body = ok && token_is(tk::is);
    if (*body) {
      next_token();
      ok = parse_section_decls(&unit_decls(decl), false, false) &&
           parse_stmts(&unit_body(decl), kind) && expect_token(tk::end_) &&
           expect_token(tk::semicolon);
    } else if (ok) {
      ok = parts ? expect_token(tk::end_) && expect_token(tk::semicolon)
                 : expect_token(tk::semicolon);
    }
    return ok;
  });
}

bool parse_function_decl(ast_node **node) {
  return parse_unit(node, [](ast_node *decl, decl_attributes *unit, bool ok, bool *body) {
    node_kind kind = decl->kind;
    ok = ok && expect_token(tk::return_);
    if (ok) {
      // The type is checked before it is read, because parse_var_decl below takes the result of
      // parse_decl_type untested.
      bool type_start = is_type_keyword(current_token.kind) || type_name_of_token();
      if (!type_start && token_is(tk::identifier)) {
        decl_attributes *attrs;
        id_address address;
        parse_error(lookup_id(current_token.identifier, &attrs, &address)
                        ? "this is not a recognized type name\n"
                        : "expected a variable declaration here\n");
        ok = false;
      } else if (!type_start) {
        parse_error("expected a variable declaration here\n");
        ok = false;
      }
    }
    if (ok) {
      // Both flags are set, so the variable is marked as parameter and as returned, and it needs
      // an initial value unless it is an open array.
      param_section = return_section = true;
      ast_node *returns_tail = nullptr;
      ok = parse_var_decl(parse_decl_type(), &unit_returns(decl), &returns_tail);
      param_section = return_section = false;
      // The result type is the form of the first return name. It is stored before the body is
      // parsed, so a recursive call in the body already finds it.
      if (ok) unit->form->returned = ident_attrs(data_ident(unit_returns(decl)))->form;
    }
    *body = ok && token_is(tk::is);
    if (*body) {
      next_token();
      ok = parse_section_decls(&unit_decls(decl), false, false) &&
           parse_stmts(&unit_body(decl), kind);
    }
    // A function ends with "end;" with or without a body, since its return section is mandatory.
    return ok && expect_token(tk::end_) && expect_token(tk::semicolon);
  });
}

// One declaration; false with no node when the token starts none (a
// declared name that is no type).
bool parse_decl(ast_node **list, ast_node **tail, bool *added) {
  *added = false;
  ast_node *before = *tail;
  tk k = current_token.kind;
  bool ok = true;
  if (k == tk::const_) {
    // The return test comes first because a return section sets param_section too and would
    // otherwise get the message about parameters.
    if (return_section) {
      parse_error("return value may not be a constant\n");
      return false;
    }
    if (param_section) {
      parse_error("constants may not be declared as parameters\n");
      return false;
    }
    ok = parse_const_decl(list, tail);
  } else if (k == tk::static_) {
    if (return_section) {
      parse_error("return value may not be a static var\n");
      return false;
    }
    if (param_section) {
      parse_error("static vars may not be declared as parameters\n");
      return false;
    }
    // Level 1 is the global level, where no unit encloses the declaration.
    if (static_scope_level() == 1) {
      parse_error2("static vars may not be declared outside\n", "of a subprogram declaration\n");
      return false;
    }
    ok = parse_static_decl(list, tail);
  } else if (is_type_keyword(k)) {
    ok = parse_var_decl(parse_decl_type(), list, tail);
  } else if (is_unit_keyword(k)) {
    // Long programs keep their windows alive this way while they are parsed. The call may end the
    // process, on Escape or a close.
    poll_events();
    ast_node *unit = nullptr;
    ok = k == tk::function_ || k == tk::shader ? parse_function_decl(&unit) : parse_unit_decl(&unit);
    // The unit is appended before its outcome is returned, so a unit with an error in its parts
    // still takes its place in the list.
    append_nodes(list, tail, unit);
  } else if (k == tk::identifier) {
    decl_attributes *attrs;
    id_address address;
    if (!lookup_id(current_token.identifier, &attrs, &address)) {
      parse_error("this is not a valid declaration\n");
      return false;
    }
    if (attrs->kind != decl_kind::type_name) return true;  // a statement starts here
    ok = parse_var_decl(parse_decl_type(), list, tail);
  }
  *added = *tail != before;
  return ok;
}

bool starts_decl(tk k) {
  // An identifier may also start a statement. It is let through here, and parse_decl tells the two
  // apart by looking the name up.
  return k == tk::const_ || k == tk::static_ || k == tk::type || is_type_keyword(k) ||
         is_unit_keyword(k) || k == tk::include || k == tk::identifier;
}

// The header: "do" name {[","] name} ";".
bool parse_header() {
  tasks.clear();
  if (!expect_token(tk::do_)) return false;
  // The comma is optional, so "do a b, c;" gives three tasks with serials 1, 2 and 3.
  do {
    if (!token_is(tk::identifier)) {
      parse_error("expected an identifier\n");
      return false;
    }
    tasks.push_back(task{current_token.identifier, int(tasks.size()) + 1});
    next_token();
    if (token_is(tk::comma)) next_token();
  } while (token_is(tk::identifier));
  return expect_token(tk::semicolon);
}

// The header's names, each a procedure, picture or anim of the program,
// become its calls. Errors print no position and the check goes on.
void check_header(ast_node *root) {
  ast_node *tail = nullptr;
  for (const task &t : tasks) {
    decl_attributes *attrs;
    id_address address;
    if (!lookup_id(t.name, &attrs, &address)) {
      console_printf("Error - the identifier, %s, was found in the header\n", t.name.c_str());
      console_printf("        but not declared in the body of the program.\n");
      message_printed = true;
      declaration_error = true;
      continue;
    }
    // A missing form is treated as a record, which none of the calls below accepts, so the name
    // gets the ordinary error.
    type_kind kind = attrs->form ? attrs->form->kind : type_kind::record;
    // Here assignment stands for "no call": it is no valid result, and the test below rejects it.
    node_kind call = kind == type_kind::procedure ? procedure_stmt
                     : kind == type_kind::picture ? picture_stmt
                     : kind == type_kind::anim    ? anim_stmt
                                                  : assignment;
    if (attrs->kind != decl_kind::variable || call == assignment) {
      console_printf("Error - %s is not a procedure, picture or anim.\n", t.name.c_str());
      message_printed = true;
      declaration_error = true;
      continue;
    }
    ast_node *node = new_ast_node(call);
    call_ref(node) = new_identifier_node(address, attrs);
    call_callee(node) = callee_declaration(call_ref(node), attrs);
    append_nodes(&root_calls(root), &tail, node);
  }
}

// Reads kepl_prims into the head of the declaration list.
bool parse_kepl_prims(ast_node **list, ast_node **tail) {
  // The token after the header has already been read from the program's file. It is kept and put
  // back after close_file, or the first declaration would lose its first token.
  token after_header = current_token;
  if (!Open_file(kepl_prims_name)) {
    console_printf("Error - can not find configuration file: kepl_prims\n");
    if (!rc_file_path().empty()) {
      console_printf("        searched the folders named in %s\n", rc_file_path().c_str());
    } else if (!search_paths().empty()) {
      console_printf("        searched the default folder %s\n", search_paths().front().c_str());
    }
    message_printed = true;
    parse_ok = false;
    return false;
  }
  builtin_decls = true;
  insert_name(include_table, current_file_name(), 1);
  next_token();
  parse_decls(list, tail);
  if (!expect_token(tk::eof)) return false;
  close_file();
  current_token = after_header;
  // The check must run now, while the list holds nothing from the program itself.
  check_prims_count(*list);
  builtin_decls = false;
  return true;
}

// The include table is not among these, because parse_program has made it and entered the
// program's file before the call.
void reset_front_end() {
  init_vec3();
  init_vec2();
  init_scanner();
  init_data_forms();
  init_syntax_tree();
  init_scope_stack();
  init_type_tables();
  init_prim_tables();
  init_stack();
  reset_unit_declarations();
  global_statics = 0;
  include_depth = 0;
}
}  // namespace

bool parse_decls(ast_node **list, ast_node **tail) {
  while (parse_ok && starts_decl(current_token.kind)) {
    if (token_is(tk::type)) {
      // The results of types and includes are not tested here; the loop condition looks at
      // parse_ok before the next declaration.
      parse_type_decl();
    } else if (token_is(tk::include)) {
      parse_include(list, tail);
    } else {
      bool added;
      if (!parse_decl(list, tail, &added)) return false;
      // The token starts a statement, so the list ends without an error and the caller goes on
      // from this token.
      if (!added) break;
    }
  }
  return parse_ok;
}

int count_decl_slots(const ast_node *list) {
  int slots = 0;
  for (const ast_node *d = list; d; d = d->next) {
    switch (d->kind) {
      case data_decl: slots += ident_attrs(data_ident(d))->form->size; break;
      case procedure_decl:
      case function_decl:
      case shader_decl:
      case object_decl:
      case picture_decl:
      case anim_decl: slots += 1; break;
      default: CASE_NOT_HANDLED();
    }
  }
  return slots;
}

void check_prims_count(const ast_node *list) {
  int count = 0;
  for (const ast_node *d = list; d; d = d->next, count++) {
    const ast_node *name = d->kind == data_decl ? data_ident(d) : unit_ident(d);
    // The count takes the unbroken run of built-in names at the head of the list; an empty list
    // gives 0. Built-ins are found by position, so a wrong count stops the process instead of
    // failing the parse.
    if (!name || !ident_attrs(name) || !ident_attrs(name)->builtin) break;
  }
  if (count == prims_entry_count) return;
  console_printf("Error - Your kepl_prims file contains the wrong\n");
  console_printf("        number of entries. If you change this file,\n");
  console_printf("        then you must be careful not to change the\n");
  console_printf("        number or order of the entries in this file.\n");
  console_printf("        A correct version of kepl prims is neccessary\n");
  console_printf("        to run the program.\n");
  fatal_exit();
}

bool parse_program(ast_node **root_out) {
  *root_out = nullptr;
  reset_parse_flags();
  include_table = new_hashtable();
  insert_name(include_table, current_file_name(), 1);
  reset_front_end();
  // The root can be made only after reset_front_end, because init_syntax_tree empties the node
  // blocks.
  ast_node *root = new_ast_node(node_kind::root);
  ast_node *list = nullptr, *tail = nullptr;
  if (parse_header() && parse_kepl_prims(&list, &tail)) {
    parse_decls(&list, &tail);
    root_decls(root) = list;
    if (parse_ok) check_header(root);
    // The global frame holds the slots of the declarations and the statics of the units: 40
    // declared slots and 3 statics give 43.
    if (parse_ok) root_frame_size(root) = count_decl_slots(list) + global_statics;
  }
  if (parse_ok) expect_token(tk::eof);
  // A parse that failed without printing a message still shows where it stopped.
  if (!parse_ok && !message_printed) report_error_position();
  // A declaration error lets parsing go on, so that later errors are reported too, but no tree is
  // handed out.
  bool ok = parse_ok && !declaration_error;
  if (ok) {
    close_file();
    *root_out = root;
  }
  free_keyword_table();
  free_hashtable(include_table);
  include_table = nullptr;
  return ok;
}
