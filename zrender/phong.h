// Pixel shading: the surface's depths laid down first in the background
// colour, then every front face scanned with the shader run at each pixel
// where the surface is nearest, on interpolated normals, locations,
// parametric coordinates and surface vectors.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"

void phong_shade(surface *s, trans_stack *stack, bool clip);
void phong_depth_face(const face *f, smoothness surface_smoothness, bool clipped);
void phong_face(const face *f, smoothness surface_smoothness, bool clipped);
