// Vertex shading: smooth surfaces shaded at their visible vertices and the
// colours interpolated across each face; flat surfaces one colour a face.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"

void gouraud_shade(surface *s, trans_stack *stack, bool clip);
void gouraud_face(const face *f, smoothness surface_smoothness, bool clipped);
