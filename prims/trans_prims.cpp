// The transformation built-ins and the variables that mirror the stacks.
#include "prims/trans_prims.h"

#include "base/error_stops.h"
#include "base/vectors.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/run/prim_calls.h"
#include "scene/geometry.h"
#include "scene/stacks.h"
#include "prims/enum_maps.h"

namespace {
void set_vector_var(prim_index index, vec3 v) {
  set_slot_value(prim_offset(index), make_vector_value(v));
}
void set_boolean_var(prim_index index, unsigned char on) {
  // Any non-zero flag byte is stored as true, so the program sees a proper boolean whatever value
  // the attribute holds.
  set_slot_value(prim_offset(index), make_boolean_value(on != 0));
}
void set_integer_var(prim_index index, int value) {
  set_slot_value(prim_offset(index), make_integer_value(value));
}

// v in the coordinates of a's axes: its dot product with each axis over
// that axis's squared length. The axes are not zero.
vec3 in_frame(vec3 v, const trans &a) {
  // Dividing by the squared length makes the results multiples of the axes rather than lengths: v
  // = (6,0,0) on an X_axis of (2,0,0) gives 12 / 4 = 3. The origin of a is not subtracted, so a
  // must sit at zero, as it does in rotate_trans.
  return vec3_make(vec3_dot(v, a.X_axis) / vec3_dot(a.X_axis, a.X_axis),
                   vec3_dot(v, a.Y_axis) / vec3_dot(a.Y_axis, a.Y_axis),
                   vec3_dot(v, a.Z_axis) / vec3_dot(a.Z_axis, a.Z_axis));
}

bool is_zero(vec3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Replaces the top and leaves the stack's depth alone. Publishing comes second because it reads
// the top back from the stack.
void change_top(trans t) {
  set_top_trans(current_trans_stack(), t);
  publish_trans_vars();
}

stack_value transform_object_procedure(const stack_value *, int) {
  // Neither stack changes here, but the variables now mirror the other one. The kind must be set
  // before publishing, which picks its stack by it.
  current_trans_kind = trans_object;
  publish_trans_vars();
  return no_prim_result();
}
stack_value transform_shader_procedure(const stack_value *, int) {
  current_trans_kind = trans_shader;
  publish_trans_vars();
  return no_prim_result();
}
stack_value transform_procedure(const stack_value *, int) {
  trans t{get_local_vector(1), get_local_vector(2), get_local_vector(3), get_local_vector(4)};
  // apply_trans works on the stack itself, so change_top is not used and the variables are
  // published separately.
  apply_trans(current_trans_stack(), t);
  publish_trans_vars();
  return no_prim_result();
}
stack_value rotate_procedure(const stack_value *, int) {
  change_top(rotate_trans(top_trans(current_trans_stack()), get_local_scalar(1),
                          get_local_vector(2)));
  return no_prim_result();
}
stack_value orient_procedure(const stack_value *, int) {
  change_top(orient_trans(top_trans(current_trans_stack()), get_local_vector(1),
                          get_local_vector(2)));
  return no_prim_result();
}
stack_value transform_vector_function(const stack_value *, int) {
  vec3 v = get_local_vector(1);
  // The inverse takes v from the outer space into that of the current transformation. Only the
  // local copy changes, so there is nothing to publish.
  xform_vector(v, invert_trans(top_trans(current_trans_stack())));
  return make_vector_value(v);
}
}  // namespace

trans_stack *current_trans_stack() {
  switch (current_trans_kind) {
    case trans_object: return object_trans_stack;
    case trans_shader: return shader_trans_stack;
    // No return follows the switch: a kind other than these two must not get past this stop.
    default: CASE_NOT_HANDLED();
  }
}

void publish_trans_vars() {
  trans t = top_trans(current_trans_stack());
  set_vector_var(origin_index, t.origin);
  set_vector_var(x_axis_index, t.X_axis);
  set_vector_var(y_axis_index, t.Y_axis);
  set_vector_var(z_axis_index, t.Z_axis);
}

void publish_attribute_vars() {
  // The attributes come from the object stack whichever transformation stack is current.
  attributes a = top_attributes(object_attributes_stack);
  set_vector_var(color_index, a.color);
  set_boolean_var(shadows_index, a.shadows);
  set_boolean_var(reflections_index, a.reflections);
  set_boolean_var(refractions_index, a.refractions);
  // The three modes count from 0 in the attributes and from 1 in the program's variables: a
  // render_mode of 0 is read as 1.
  set_integer_var(render_mode_index, a.render_mode + 1);
  set_integer_var(edge_mode_index, a.edge_mode + 1);
  set_integer_var(shading_index, a.shading + 1);
}

void publish_stack_vars() {
  publish_trans_vars();
  publish_attribute_vars();
}

trans rotate_trans(trans t, float degrees, vec3 axis) {
  // A zero axis gives no direction to build a frame on, and in_frame would divide by a zero
  // squared length.
  if (is_zero(axis)) return t;
  trans a = trans_from_direction(vec3{0, 0, 0}, axis);
  // The origin turns with the axes, so an object away from the world origin swings around it: an
  // origin of (2,0,0) turned 180 degrees about z lands on (-2,0,0).
  for (vec3 *v : {&t.origin, &t.X_axis, &t.Y_axis, &t.Z_axis}) {
    vec3 local = in_frame(*v, a);
    rotate_vector_z(local, degrees);
    xform_vector(local, a);
    *v = local;
  }
  return t;
}

trans orient_trans(trans t, vec3 a, vec3 b) {
  if (is_zero(a) || is_zero(b)) return t;
  trans from_a = trans_from_direction(vec3{0, 0, 0}, a);
  // b is first expressed in the frame built on a, so the transformation made from it below holds
  // only the turn from a to b.
  xform_vector(b, invert_trans(from_a));
  xform_trans(t, trans_from_direction(vec3{0, 0, 0}, b));
  return t;
}

void register_trans_prims() {
  using enum prim_form;
  using enum prim_threads;
  // Within this function in_frame is the enumerator that a using line brings in; it hides the
  // function of the same name above.
  static constexpr prim_reg table[] = {
      {transform_object_index, transform_object_procedure, in_frame, main_only},
      {transform_shader_index, transform_shader_procedure, in_frame, main_only},
      {transform_index, transform_procedure, in_frame, main_only},
      {rotate_index, rotate_procedure, in_frame, main_only},
      {orient_index, orient_procedure, in_frame, main_only},
      {transform_vector_index, transform_vector_function, in_frame, main_only},
  };
  register_prim_table(table);
}
