// The silhouette pass of wireframe pictures: only a surface's real edges
// and the edges on its silhouette as seen from the eye.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/b_rep.h"

// clip: the item may cross the view's border; t: object to camera
// coordinates.
void show_silhouette(surface *s, bool clip, trans t, vec3 color);
