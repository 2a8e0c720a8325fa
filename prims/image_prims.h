// The image built-ins of kepl_prims: load_image, get_image and
// free_image, over the texture image table of the display layer.
#pragma once

#include "base/vectors.h"

// The colour of the live image id at (u, v), each 0..1. The image
// repeats in both directions: only the fractional parts of u and v count,
// (0, 0) is the first pixel stored (the bottom left) and 1 is the far
// edge. Without interpolation the nearest pixel below is read; with it
// the four around are blended bilinearly. Columns and rows are kept
// inside the image.
vec3 sample_image(int id, float u, float v, bool interpolate);

// Registers the handlers of the image built-ins.
void register_image_prims();
