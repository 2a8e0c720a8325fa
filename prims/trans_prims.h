// The transformation built-ins: the variables origin, x_axis, y_axis and
// z_axis that mirror the top of the current transformation stack, the
// attribute variables that mirror the top attributes, and the procedures
// transform_object, transform_shader, transform, rotate, orient with the
// function transform_vector.
//
// The "current" stack is object_trans_stack or shader_trans_stack by
// current_trans_kind. Every change of those stacks is followed by
// publish_trans_vars so that the program reads what the scene uses.
#pragma once

#include "base/trans.h"
#include "scene/stacks.h"

// The stack that the transformation procedures change.
trans_stack *current_trans_stack();

// Copy the top of the current transformation stack into origin and the
// axes, and the top of object_attributes_stack into color, shadows,
// reflections, refractions, render_mode, edge_mode and shading.
void publish_trans_vars();
void publish_attribute_vars();
// Both, after the stacks were pushed or popped.
void publish_stack_vars();

// t turned by degrees about the line through the world origin along
// axis. A zero axis turns nothing: t comes back unchanged.
trans rotate_trans(trans t, float degrees, vec3 axis);
// t followed by the turn that carries direction a onto direction b, in
// the frame of a. A zero a or b leaves t unchanged.
trans orient_trans(trans t, vec3 a, vec3 b);

// Registers the procedures and transform_vector.
void register_trans_prims();
