// The silhouette pass of wireframe items inside shaded and hidden-line
// pictures, through the z buffer: real edges and edges on the silhouette.
#pragma once

#include "scene/b_rep.h"
#include "scene/stacks.h"

void z_silhouette(surface *s, trans_stack *stack, bool clip);
void z_silhouette_clipped(surface *s, trans_stack *stack);
void z_silhouette_unclipped(surface *s, trans_stack *stack);
