// The outline and silhouette passes of wireframe pictures, one pass with
// an edge filter: a surface's real edges and its silhouette in the colour
// given; the outline pass also its other feature lines (pseudo edges) in
// half that colour underneath.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/b_rep.h"

// clip: the item may cross the view's border; t: object to camera
// coordinates.
void show_outline(surface *s, bool clip, trans t, vec3 color);
void show_silhouette(surface *s, bool clip, trans t, vec3 color);
