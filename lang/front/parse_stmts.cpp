/*
 * Turns tokens into statement nodes by recursive descent. parse_stmts loops while starts_stmt
 * accepts the current token, parse_stmt picks a parser from that token, and compound statements
 * call parse_stmts again for their bodies, handing enclosing down so that check_call can judge a
 * nested call. A call's blocks hand down the call's own kind instead. Name lookup hangs on shared
 * flags (scope_skip_innermost, with_block_mode, return_block_mode), which parse_unit_call sets and
 * puts back around a call. On failure the result is false, and since compound parsers store their
 * node before parsing its parts, that node may be half filled.
 */
#include "lang/front/parse_stmts.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/syntax_tree.h"
#include "lang/front/parse_exps.h"
#include "lang/front/parse_utils.h"
#include "lang/front/scanner.h"
#include "lang/front/scope_stack.h"

using enum node_kind;
using tk = token_kind;

namespace {
// Enum values index the switch table directly; slot 0 is never used by
// them.
constexpr int max_switch_members = switch_array_size - 1;

bool end_with(tk last) { return expect_token(tk::end_) && expect_token(last); }
bool end_stmt() { return end_with(tk::semicolon); }

// The lookup flags of a statement's parts in a call's blocks: the target
// of an assignment in a "with" block sees the callee's parameters, its
// value resolves in the caller's scope; in a "return" block the other
// way round.
struct lookup_flags {
  bool saved;
  // The old value is taken in the initializer list, before the body overwrites the flag.
  explicit lookup_flags(bool skip_innermost) : saved(scope_skip_innermost) {
    scope_skip_innermost = skip_innermost;
  }
  // Restoring in the destructor covers the early error returns as well as the normal exit.
  ~lookup_flags() { scope_skip_innermost = saved; }
};

// Outside a block the flag stays as it stands. For "p = x;" in a "with" block this gives false, so
// p is found among the callee's names, while value_skips_innermost gives true and x is found in
// the caller's scope.
bool target_skips_innermost() {
  if (with_block_mode) return false;
  if (return_block_mode) return true;
  return scope_skip_innermost;
}
bool value_skips_innermost() {
  if (with_block_mode) return true;
  if (return_block_mode) return false;
  return scope_skip_innermost;
}

// The call check: which unit kinds a unit of the enclosing kind may call.
bool check_call(node_kind enclosing, type_kind callee) {
  using enum type_kind;
  auto is = [callee](std::initializer_list<type_kind> kinds) {
    for (type_kind k : kinds)
      if (k == callee) return true;
    return false;
  };
  const char *line1 = nullptr, *line2 = nullptr;
  // Declaration and statement kinds share a case because enclosing is either the unit being
  // declared or the call whose block is being parsed.
  switch (enclosing) {
    case procedure_decl:
    case procedure_stmt:
      if (is({procedure, function})) return true;
      line1 = "only procedures and functions\n";
      line2 = "may be called from a procedure\n";
      break;
    case function_decl:
    case function_stmt:
      if (is({procedure, function})) return true;
      line1 = "only procedures and functions\n";
      line2 = "may be called from a function\n";
      break;
    case shader_decl:
    case shader_stmt:
      if (is({procedure, function, shader})) return true;
      line1 = "only procedures and functions, and shaders\n";
      line2 = "may be called from a shader\n";
      break;
    case object_decl:
    case object_stmt:
      if (is({procedure, function, object})) return true;
      line1 = "only procedures, functions and objects\n";
      line2 = "may be called from an object\n";
      break;
    case picture_decl:
    case picture_stmt:
      if (is({procedure, function, object, picture})) return true;
      line1 = "only procedures, functions, objects, and pictures\n";
      line2 = "may be called from a picture\n";
      break;
    // The sets do not simply grow from kind to kind: a picture may call an object, but an anim may
    // not.
    case anim_decl:
    case anim_stmt:
      if (is({procedure, function, picture, anim})) return true;
      line1 = "only procedures, functions, pictures, and anims\n";
      line2 = "may be called from an anim\n";
      break;
    // Other enclosing kinds set no limit. Returning here also keeps the null line1 from reaching
    // parse_error2.
    default: return true;
  }
  parse_error2(line1, line2);
  return false;
}

// The result assignment stands for "not callable as a statement", and parse_identifier_stmt tests
// for it. A function ends up there too, so its name at the start of a statement must be followed
// by "=".
node_kind call_kind(type_kind callee) {
  switch (callee) {
    case type_kind::procedure: return procedure_stmt;
    case type_kind::object: return object_stmt;
    case type_kind::picture: return picture_stmt;
    case type_kind::anim: return anim_stmt;
    case type_kind::shader: return shader_stmt;
    default: return assignment;  // no call
  }
}

// The arguments of a shader in a binding: no "with" or "return" block.
ast_node *parse_shader_call(ast_node *ref, decl_attributes *attrs) {
  ast_node *call = new_ast_node(shader_stmt);
  return parse_callee_args(call, ref, attrs) ? call : nullptr;
}

// A procedure, object, picture or anim call with its blocks and ";".
bool parse_unit_call(ast_node **node, ast_node *ref, decl_attributes *attrs, node_kind enclosing) {
  // attrs->form must not be null; both callers test it first.
  node_kind kind = call_kind(attrs->form->kind);
  if (!check_call(enclosing, attrs->form->kind)) return false;
  ast_node *call = new_ast_node(kind);
  call_callee(call) = callee_declaration(ref, attrs);
  call_ref(call) = ref;
  // The three flags are saved in locals, since calls nest: a call inside a "with" block runs
  // through this routine again and must hand the outer block its modes back.
  bool skip = scope_skip_innermost, with_mode = with_block_mode, return_mode = return_block_mode;
  // From here to pop_dynamic_scope there is no early return. A failure only clears parse_ok, which
  // makes the later steps do nothing, so the scope, the call frame and the flags are put back on
  // errors too.
  push_dynamic_scope(attrs);
  // Arguments belong to the caller, so lookup passes over the scope just pushed. Block statements
  // start from this setting as well; parse_identifier_stmt changes it for its own target and
  // value.
  scope_skip_innermost = true;
  push_call_frame(ref);
  ast_node *tail = nullptr;
  // The result is not tested, as the parse_ok checks below do that. tail stays at the end of the
  // argument list so that the "with" statements can be linked on behind it.
  parse_call_args(&call_args(call), &tail, attrs);
  bool blocks = false;
  if (parse_ok && token_is(tk::with)) {
    next_token();
    blocks = true;
    with_block_mode = true;
    return_block_mode = false;
    ast_node *statements = nullptr;
    // Passing kind rather than enclosing means that calls in the block are judged as if made from
    // the called unit: in the block of a picture call, check_call applies the picture rules.
    parse_stmts(&statements, kind);
    append_nodes(&call_args(call), &tail, statements);
  }
  if (parse_ok && token_is(tk::return_)) {
    next_token();
    blocks = true;
    with_block_mode = false;
    return_block_mode = true;
    // Unlike the "with" statements, these get a list of their own and are not mixed with the
    // arguments.
    parse_stmts(&call_returns(call), kind);
  }
  with_block_mode = with_mode;
  return_block_mode = return_mode;
  // One "end" closes both blocks, as in "p ... with ... return ... end;". A call without blocks
  // has no "end", only the ";".
  if (blocks) expect_token(tk::end_);
  pop_call_frame();
  pop_dynamic_scope();
  scope_skip_innermost = skip;
  // expect_token also fails when parse_ok is already clear, so this one test catches the errors of
  // the arguments and blocks above, and *node is set only for a complete call.
  if (!expect_token(tk::semicolon)) return false;
  *node = call;
  return true;
}

// One or two shader calls and the object statement they are bound to.
bool parse_shader_binding(ast_node **node, ast_node *ref, decl_attributes *attrs,
                          node_kind enclosing) {
  ast_node *shaders[2] = {nullptr, nullptr};
  // Each pass parses the arguments of one shader and then the name after it. "s o;" leaves the
  // loop after one pass with the second slot null; "s t o;" takes two passes. A third shader is
  // not collected: the loop stops at n == 1 and the object check below refuses it.
  for (int n = 0;; n++) {
    if (!(shaders[n] = parse_shader_call(ref, attrs))) return false;
    if (!token_is(tk::identifier)) {
      parse_error("an object stmt is required following a shader stmt\n");
      return false;
    }
    // Overwrites ref and attrs, which the shader call just parsed no longer needs. After the loop
    // they describe the object.
    if (!parse_variable_ref(&ref, &attrs)) return false;
    bool shader = attrs->kind == decl_kind::variable && attrs->form &&
                  attrs->form->kind == type_kind::shader;
    if (!shader || n == 1) break;
  }
  if (attrs->kind != decl_kind::variable || !attrs->form || attrs->form->kind != type_kind::object) {
    parse_error("an object stmt is required following a shader stmt\n");
    return false;
  }
  // Reads the object's arguments, its blocks and the ";" that ends the whole binding. The call
  // node has to exist before the shaders can be attached to it.
  if (!parse_unit_call(node, ref, attrs, enclosing)) return false;
  stmt_data *data = new_stmt_data();
  data->first_shader = shaders[0];
  data->second_shader = shaders[1];
  call_data(*node) = data;
  return true;
}

// The checks of a variable that a statement stores into.
bool check_target(const decl_attributes *attrs) {
  if (attrs->kind == decl_kind::type_name) {
    parse_error("must assign to a variable\n");
    return false;
  }
  if (attrs->constant) {
    parse_error("cannot assign to a constant\n");
    return false;
  }
  return true;
}

// Compares addresses only; the caller must rule out an index list on its own.
bool same_address(const ast_node *a, const ast_node *b) {
  return ident_offset(a) == ident_offset(b) && ident_static_hops(a) == ident_static_hops(b) &&
         ident_dynamic_hops(a) == ident_dynamic_hops(b);
}

bool parse_identifier_stmt(ast_node **node, node_kind enclosing) {
  ast_node *ref = nullptr;
  decl_attributes *attrs = nullptr;
  {
    // The braces end this setting before the value is parsed, because the value needs its own.
    lookup_flags flags(target_skips_innermost());
    assignment_target = with_block_mode;  // the statement refuses returned values itself
    bool found = parse_variable_ref(&ref, &attrs);
    // Cleared before found is tested, so that a failed lookup does not leave the flag set for
    // later names.
    assignment_target = false;
    if (!found) return false;
  }
  if (token_is(tk::assign)) {
    parse_error("please use the = sign for assignments\n");
    return false;
  }
  if (token_is(tk::equal)) {
    // Checked while "=" is still the current token, so the reported position lies next to the
    // target and not inside the value.
    if (!check_target(attrs)) return false;
    if (with_block_mode && attrs->returned) {
      parse_error("can not assign the returned value here\n");
      return false;
    }
    next_token();
    ast_node *value = nullptr;
    {
      lookup_flags flags(value_skips_innermost());
      if (!parse_typed_exp(&value, attrs)) return false;
    }
    // Refuses "x = x;" only for plain variables. A target with an index list passes, since equal
    // base addresses do not show that the same element is meant.
    if (value->kind == identifier && ref->kind == identifier && !ident_indexes(ref) &&
        same_address(value, ref)) {
      parse_error("can not assign a variable to itself\n");
      return false;
    }
    if (!expect_token(tk::semicolon)) return false;
    ast_node *assign = new_ast_node(assignment);
    assign_target(assign) = ref;
    assign_value(assign) = value;
    *node = assign;
    return true;
  }
  // No "=" follows, so the name must be a unit to call. A null form, or a name that is not a
  // variable, falls to assignment and is refused below.
  node_kind kind = attrs->kind == decl_kind::variable && attrs->form
                       ? call_kind(attrs->form->kind)
                       : assignment;
  if (kind == assignment) {
    parse_error("expecting an equal sign here\n");
    return false;
  }
  if (kind == shader_stmt) return parse_shader_binding(node, ref, attrs, enclosing);
  return parse_unit_call(node, ref, attrs, enclosing);
}

// "if" or "elsif" already read: condition, "then" part and what follows.
bool parse_if_rest(ast_node **node, node_kind enclosing) {
  // Each "elsif" becomes a new if node in the else slot of the one before: "if a then x elsif b
  // then y else z end;" gives if(a, x, if(b, y, z)). The closing "end;" is left to parse_if,
  // because the chain has only one however many branches it holds.
  ast_node *if_node = new_ast_node(if_then_else);
  *node = if_node;
  if (!parse_boolean_exp(&if_cond(if_node)) || !expect_token(tk::then)) return false;
  if (!parse_stmts(&if_then(if_node), enclosing)) return false;
  if (token_is(tk::elsif)) {
    // The level lasts until the recursive call below returns, so the levels of a long chain add
    // up.
    nesting_level level;  // each "elsif" nests an if in the else part
    if (!level.ok) return false;
    next_token();
    return parse_if_rest(&if_else(if_node), enclosing);
  }
  if (token_is(tk::else_)) {
    next_token();
    return parse_stmts(&if_else(if_node), enclosing);
  }
  return true;
}

bool parse_if(ast_node **node, node_kind enclosing) {
  next_token();
  return parse_if_rest(node, enclosing) && end_stmt();
}

// The constant of a case: its node and its slot in the switch table.
bool parse_case_constant(ast_node **constant, int *value, const data_form *form) {
  if (form->kind == type_kind::char_) {
    if (!token_is(tk::string_literal)) {
      parse_error("case constant not of the same type as the switch variable\n");
      return false;
    }
    if (!parse_char_exp(constant)) return false;
    // An expression of type char is not enough: the value must be known now, because it picks the
    // table slot.
    if ((*constant)->kind != char_lit) {
      parse_error("case constant not of the same type as the switch variable\n");
      return false;
    }
    *value = static_cast<unsigned char>(lit_byte(*constant));
    return true;
  }
  // Only receives the lookup result. The lookup itself serves to show that the name is a member of
  // this enum, which refuses a variable of the same type.
  id *member;
  if (!token_is(tk::identifier) ||
      !symbol_table_lookup(form->symbols, current_token.identifier, &member)) {
    parse_error("case constant not of the same type as the switch variable\n");
    return false;
  }
  if (!parse_enum_exp(constant, const_cast<data_form *>(form))) return false;
  *value = lit_integer(*constant);
  return true;
}

bool parse_switch(ast_node **node, node_kind enclosing) {
  next_token();
  ast_node *sw = new_ast_node(switch_);
  *node = sw;
  decl_attributes *attrs;
  if (!parse_variable_ref(&switch_var(sw), &attrs)) return false;
  const data_form *form = attrs->form;
  if (attrs->kind != decl_kind::variable || !form ||
      (form->kind != type_kind::enum_ && form->kind != type_kind::char_)) {
    parse_error("switch variable must be an enum or a char\n");
    return false;
  }
  // cases[value] is indexed below without another range check, so an enum too large for the table
  // has to be stopped here. A char needs no such test, as its value comes from an unsigned char.
  if (form->kind == type_kind::enum_ && symbol_table_count(form->symbols) > max_switch_members) {
    parse_error("an enum of more than 256 values can not be switched on\n");
    return false;
  }
  if (!expect_token(tk::if_)) return false;
  // Two structures are filled side by side: the table holds the statements by value, and the
  // constants list keeps the cases in source order. A case 'a' stores its statements in slot 97.
  switch_cases(sw) = new_switch_array();
  case_constant *last = nullptr;
  while (parse_ok && token_is(tk::case_)) {
    next_token();
    ast_node *constant = nullptr;
    int value = 0;
    if (!parse_case_constant(&constant, &value, form)) return false;
    // The list is searched rather than the table, because a case with an empty body stores a null
    // list in its slot and would look as if it had not been given.
    for (case_constant *c = switch_constants(sw); c; c = c->next) {
      if (c->value == value) {
        parse_error("this case constant already specified in switch\n");
        return false;
      }
    }
    case_constant *entry = new_case_constant();
    entry->constant = constant;
    entry->value = value;
    if (last) {
      last->next = entry;
    } else {
      switch_constants(sw) = entry;
    }
    last = entry;
    if (!expect_token(tk::do_)) return false;
    // Each case has its own "end;", apart from the one that closes the switch.
    if (!parse_stmts(&switch_cases(sw)->cases[value], enclosing) || !end_stmt()) return false;
  }
  // The else part has no "end;" of its own; the one read last closes both it and the switch.
  if (parse_ok && token_is(tk::else_)) {
    next_token();
    if (!parse_stmts(&switch_else(sw), enclosing)) return false;
  }
  return end_stmt();
}

bool parse_while(ast_node **node, node_kind enclosing) {
  next_token();
  ast_node *loop = new_ast_node(while_loop);
  *node = loop;
  return parse_boolean_exp(&while_cond(loop)) && expect_token(tk::do_) &&
         parse_stmts(&while_body(loop), enclosing) && end_stmt();
}

// A loop counter: a variable that may be stored into.
bool parse_counter(ast_node **ref, decl_attributes **attrs) {
  if (!parse_variable_ref(ref, attrs)) return false;
  return check_target(*attrs);
}

bool parse_for_each(ast_node **node, node_kind enclosing) {
  next_token();
  ast_node *loop = new_ast_node(for_each);
  *node = loop;
  decl_attributes *counter, *array;
  // The counter is checked before "within" is read, so a constant or a type name is refused at
  // once.
  if (!parse_counter(&for_each_counter(loop), &counter) || !expect_token(tk::within)) return false;
  if (!parse_variable_ref(&for_each_array(loop), &array)) return false;
  const data_form *a = array->form, *c = counter->form;
  if (array->kind != decl_kind::variable || !a || a->kind != type_kind::array) {
    parse_error("require an array here\n");
    return false;
  }
  // Each step hands out one slice of the array, so a counter of one dimension goes with an array
  // of two.
  if (a->dimensions != c->dimensions + 1) {
    parse_error("array dimensions do not match dimensions of counter variable\n");
    return false;
  }
  // An array counter is compared by its element type, any other by its own form. The forms are
  // compared as pointers, so two separate forms do not match even if they are alike.
  const data_form *counter_base = c->kind == type_kind::array ? c->base_element : c;
  if (a->base_element != counter_base) {
    parse_error("array base type does not match base type of counter variable\n");
    return false;
  }
  return expect_token(tk::do_) && parse_stmts(&for_each_body(loop), enclosing) && end_stmt();
}

bool parse_for(ast_node **node, node_kind enclosing) {
  next_token();
  // "for" is already read here; parse_for_each reads "each" itself.
  if (token_is(tk::each)) return parse_for_each(node, enclosing);
  ast_node *loop = new_ast_node(for_loop);
  *node = loop;
  decl_attributes *counter;
  if (!token_is(tk::identifier)) {
    parse_error("expected an identifier here\n");
    return false;
  }
  id_address address;
  // Takes a bare identifier, not a full variable reference, so the counter can not be an indexed
  // element.
  if (!parse_identifier_use(&for_counter(loop), &counter, &address) || !check_target(counter))
    return false;
  // record stands in for a missing form, as it fails the test below like other unsuitable types.
  type_kind kind = counter->form ? counter->form->kind : type_kind::record;
  if (kind != type_kind::integer && kind != type_kind::enum_) {
    parse_error("for loop counter must be an integer or enum\n");
    return false;
  }
  // A counter held by reference is reached through a deref node. The identifier must be moved into
  // that node before the loop's counter slot is overwritten.
  if (counter->reference) {
    ast_node *deref = new_ast_node(deref_op);
    for_counter(deref) = for_counter(loop);
    for_counter(loop) = deref;
  }
  // Both bounds are parsed against the counter's attributes, so an enum counter takes bounds of
  // its own enum.
  return expect_token(tk::equal) && parse_typed_exp(&for_first(loop), counter) &&
         expect_token(tk::dot_dot) && parse_typed_exp(&for_last(loop), counter) &&
         expect_token(tk::do_) && parse_stmts(&for_body(loop), enclosing) && end_stmt();
}

// Variables side by side, up to ";"; at least one unless optional.
bool parse_read_vars(ast_node **list, bool optional) {
  ast_node *tail = nullptr;
  if (!optional && !token_is(tk::identifier)) {
    parse_error("expected an identifier here\n");
    return false;
  }
  // No separator stands between the variables, so the first token that is not an identifier ends
  // the list and must be the ";".
  while (parse_ok && token_is(tk::identifier)) {
    ast_node *ref;
    decl_attributes *attrs;
    if (!parse_variable_ref(&ref, &attrs)) return false;
    // A missing form counts as record, which is not readable.
    type_kind kind = attrs->form ? attrs->form->kind : type_kind::record;
    bool readable = attrs->kind == decl_kind::variable &&
                    (kind == type_kind::char_ || kind == type_kind::integer ||
                     kind == type_kind::scalar || kind == type_kind::complex ||
                     kind == type_kind::vector);
    if (!readable) {
      parse_error("this type of data not allowed in read stmt\n");
      return false;
    }
    append_nodes(list, &tail, ref);
  }
  return expect_token(tk::semicolon);
}

// Items side by side, up to ";"; at least one unless optional.
bool parse_write_items(ast_node **list, bool optional) {
  ast_node *tail = nullptr;
  bool first = true;
  // Unless the list is optional, the first pass runs whatever the token is, so "write;" hands the
  // ";" to parse_write_item instead of passing as an empty list. Stopping at eof leaves the report
  // to expect_token.
  while (parse_ok && ((first && !optional) || (!token_is(tk::semicolon) && !token_is(tk::eof)))) {
    first = false;
    ast_node *item = nullptr;
    if (token_is(tk::string_literal)) {
      if (!parse_string_literal(&item)) return false;
    } else if (!parse_write_item(&item)) {
      return false;
    }
    append_nodes(list, &tail, item);
  }
  return expect_token(tk::semicolon);
}

bool parse_io_stmt(ast_node **node) {
  // Saved first, because next_token overwrites current_token.
  tk k = current_token.kind;
  next_token();
  ast_node *stmt = nullptr;
  switch (k) {
    case tk::read:
    case tk::readln:
      stmt = new_ast_node(k == tk::read ? read_stmt : readln_stmt);
      *node = stmt;
      return parse_read_vars(&io_items(stmt), k == tk::readln);
    case tk::write:
    case tk::writeln:
      stmt = new_ast_node(k == tk::write ? write_stmt : writeln_stmt);
      *node = stmt;
      return parse_write_items(&io_items(stmt), k == tk::writeln);
    case tk::fread_:
    case tk::freadln:
      stmt = new_ast_node(k == tk::fread_ ? fread_stmt : freadln_stmt);
      *node = stmt;
      // The file number is an expression followed directly by the items, without a separator.
      return parse_integer_exp(&file_number(stmt)) &&
             parse_read_vars(&file_items(stmt), k == tk::freadln);
    case tk::fwrite_:
    case tk::fwriteln:
      stmt = new_ast_node(k == tk::fwrite_ ? fwrite_stmt : fwriteln_stmt);
      *node = stmt;
      return parse_integer_exp(&file_number(stmt)) &&
             parse_write_items(&file_items(stmt), k == tk::fwriteln);
    case tk::fclose_:
      stmt = new_ast_node(fclose_stmt);
      *node = stmt;
      return parse_integer_exp(&file_number(stmt)) && expect_token(tk::semicolon);
    default: break;
  }
  // Reached only when parse_stmt is called on a token that starts_stmt refuses; parse_stmts tests
  // for that first.
  CASE_NOT_HANDLED();
}
}  // namespace

// Must agree with parse_stmt and parse_io_stmt. A kind added only here would run into
// CASE_NOT_HANDLED, and one missing here ends the list early, leaving its token to the caller.
bool starts_stmt() {
  switch (current_token.kind) {
    case tk::if_:
    case tk::switch_:
    case tk::while_:
    case tk::for_:
    case tk::read:
    case tk::readln:
    case tk::write:
    case tk::writeln:
    case tk::fread_:
    case tk::freadln:
    case tk::fwrite_:
    case tk::fwriteln:
    case tk::fclose_:
    case tk::identifier: return true;
    default: return false;
  }
}

bool parse_stmt(ast_node **node, node_kind enclosing) {
  *node = nullptr;
  if (!parse_ok) return false;
  switch (current_token.kind) {
    case tk::if_: return parse_if(node, enclosing);
    case tk::switch_: return parse_switch(node, enclosing);
    case tk::while_: return parse_while(node, enclosing);
    case tk::for_: return parse_for(node, enclosing);
    case tk::identifier: return parse_identifier_stmt(node, enclosing);
    default: return parse_io_stmt(node);
  }
}

bool parse_stmts(ast_node **list, node_kind enclosing) {
  *list = nullptr;
  ast_node *tail = nullptr;
  // Counts one level per list, not per statement, so a long flat list costs no more than a short
  // one.
  nesting_level level;
  if (!level.ok) return false;
  while (parse_ok && starts_stmt()) {
    ast_node *node = nullptr;
    if (!parse_stmt(&node, enclosing)) return false;
    append_nodes(list, &tail, node);
  }
  // An empty list is a success with *list null.
  return parse_ok;
}
