// Object, picture and shape statements, and the shaders bound to them.
#include "prims/object_units.h"

#include "base/error_stops.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/eval_exps.h"
#include "lang/run/inst_cache.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"
#include "lang/run/unit_names.h"
#include "scene/geometry.h"
#include "scene/stacks.h"
#include "prims/anim.h"
#include "prims/freeze_args.h"
#include "prims/pictures.h"
#include "prims/shape_statements.h"
#include "prims/trans_prims.h"

namespace {
// The attributes in force when the outermost picture now running was
// called; null while no picture runs.
const attributes *outer_picture_attributes;

// The three stacks of the object being built, one level deeper or back.
void push_scene_stacks() {
  current_trans_kind = trans_object;
  push_trans(object_trans_stack);
  push_trans(shader_trans_stack);
  push_attributes(object_attributes_stack);
  publish_stack_vars();
}
void pop_scene_stacks() {
  current_trans_kind = trans_object;
  pop_trans(object_trans_stack);
  pop_trans(shader_trans_stack);
  pop_attributes(object_attributes_stack);
  publish_stack_vars();
}

// The shaders that an object statement names become the top attributes'
// shaders: the calls bound with their arguments' values, held while the
// statement runs. A first shader whose returned value has an initial
// value also gives the colour.
void bind_object_shaders(const ccall *call, attributes &bound) {
  bound = attributes{};
  if (!call->first_shader && !call->second_shader) return;
  attributes top = top_attributes(object_attributes_stack);
  if (call->first_shader) {
    bound_shader *shader = bind_shader(call->first_shader);
    set_shader_attribute(top, shader);
    set_shader_attribute(bound, shader);
    set_top_attributes(object_attributes_stack, top);
    lang_thread.shader_binding_only = 1;
    lang_thread.shader_colour_known = 1;
    lang_thread.renderer_active = true;
    stack_value colour = run_bound_shader(shader);
    lang_thread.renderer_active = false;
    lang_thread.shader_binding_only = 0;
    top = top_attributes(object_attributes_stack);
    if (lang_thread.shader_colour_known) set_color_attribute(top, colour.vector_);
    lang_thread.shader_colour_known = 0;
  }
  if (call->second_shader) {
    bound_shader *shader = bind_shader(call->second_shader);
    set_second_shader_attribute(top, shader);
    set_second_shader_attribute(bound, shader);
  }
  hold_bound_shaders(bound);
  set_top_attributes(object_attributes_stack, top);
  publish_attribute_vars();
}

// Whether calls of the unit may reuse a declaration made for equal
// arguments: only objects whose parameters are all plain values (an
// external parameter holds a stack index, which no two calls can be
// compared by).
bool cacheable(const ast_node *unit) {
  const decl_data *data = unit_data(unit);
  return unit->kind == node_kind::object_decl && !data->has_array_param &&
         !data->has_return_param && !data->has_reference_param;
}

// Runs the unit's body as a new definition in a frame of its own.
object_decl *define_object(const cunit *compiled) {
  const ast_node *unit = compiled->node;
  decl_data *data = unit_data(unit);
  current_trans_kind = trans_object;
  push_trans(object_trans_stack);
  set_top_trans(object_trans_stack, identity_trans);
  push_trans(shader_trans_stack);
  set_top_trans(shader_trans_stack, identity_trans);
  push_attributes(object_attributes_stack);
  set_top_attributes(object_attributes_stack, default_attributes);
  publish_stack_vars();
  object_decl *decl = begin_object_def(unit_name(unit));
  run_unit_body(compiled);
  decl->serial = data->serial;
  if (cacheable(unit)) add_inst(data->serial, data->param_slots, decl);
  end_object_def();
  pop_scene_stacks();
  return decl;
}

// The object call proper, inside the unit's bound frame: a shape or
// light statement followed by the statement's with list, else the
// declaration (cached or new) placed at the current transformation, the
// with list run (it sees and may change the placed frame), and the
// declaration instanced there.
void exec_object_call(const cunit *compiled, const cstmt *with_list) {
  const ast_node *unit = compiled->node;
  if (int g = compiled->builtin_offset) {
    exec_prim_statement(g);
    run_stmts(with_list);
    return;
  }
  if (unit->kind != node_kind::object_decl && unit->kind != node_kind::picture_decl)
    CASE_NOT_HANDLED();
  const decl_data *data = unit_data(unit);
  object_decl *decl = cacheable(unit) ? find_inst(data->serial, data->param_slots) : nullptr;
  if (!decl) decl = define_object(compiled);
  trans placed = decl->frame;
  xform_trans(placed, top_trans(object_trans_stack));
  set_top_trans(object_trans_stack, placed);
  publish_trans_vars();
  run_stmts(with_list);
  add_object_instance(decl, top_trans(object_trans_stack));
}
}  // namespace

void exec_object_stmt(const ccall *call) {
  push_scene_stacks();
  attributes bound;
  bind_object_shaders(call, bound);
  const cunit *unit = bind_call(call);
  run_unit_decls(unit);
  exec_object_call(unit, call->returns);
  pop_frame();
  pop_scene_stacks();
  release_bound_shaders(bound);
  free_nested_insts(unit);
}

void exec_picture_stmt(const ccall *call) {
  const ast_node *picture = called_unit(call)->node;
  enter_picture_id(unit_data(picture)->picture_serial);
  const attributes called_with = top_attributes(object_attributes_stack);
  const attributes *outer = outer_picture_attributes;
  push_scene_stacks();
  // A picture run while another runs (picture_to_image in its body)
  // starts from the attributes that the outermost one was called with,
  // as a call from the program's top level would, not from those of the
  // body or definition it is run from: it renders as it does alone.
  if (outer) {
    set_top_attributes(object_attributes_stack, *outer);
    publish_attribute_vars();
  } else {
    outer_picture_attributes = &called_with;
  }
  const cunit *unit = bind_call(call);
  begin_picture(unit->node);
  run_unit_decls(unit);
  exec_object_call(unit, nullptr);
  mark_reachable_objects();
  clear_inst_cache();
  end_picture(unit->node);
  free_unreachable_objects();
  run_stmts(call->returns);
  pop_frame();
  pop_scene_stacks();
  outer_picture_attributes = outer;
}

void register_object_units() {
  set_unit_stmt_hooks(exec_object_stmt, exec_picture_stmt);
  register_object_decl_walks();
}
