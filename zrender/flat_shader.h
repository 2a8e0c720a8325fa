// Face shading: one shader run per front face, each face filled in its
// one colour.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"

void flat_shade(surface *s, trans_stack *stack, bool clip);
void flat_face(const face *f, smoothness surface_smoothness, bool clipped);
