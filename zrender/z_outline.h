// The outline and silhouette passes of wireframe items inside shaded and
// hidden-line pictures, through the z buffer, one pass with an edge
// filter: real edges and edges on the silhouette; the outline pass draws
// them in the edge colour over its pseudo edges off the silhouette in the
// half edge colour, the silhouette pass in the item's colour. With a
// second shader bound both colour the lines from the shaded points.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"

// clip: the item may cross the view's border.
void z_outline(surface *s, trans_stack *stack, bool clip);
void z_silhouette(surface *s, trans_stack *stack, bool clip);
