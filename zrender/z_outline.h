// The outline pass of wireframe items inside shaded and hidden-line
// pictures, through the z buffer: pseudo edges off the silhouette in the
// half edge colour first, then real edges and edges on the silhouette in
// the edge colour.
#pragma once

#include "scene/b_rep.h"
#include "scene/stacks.h"

void z_outline(surface *s, trans_stack *stack, bool clip);
void z_outline_clipped(surface *s, trans_stack *stack);
void z_outline_unclipped(surface *s, trans_stack *stack);
