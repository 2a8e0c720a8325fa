// The colour quantizer: reduces a list of RGB pixels to at most K
// representative colours (Wu's variance-minimising quantizer: greedy cuts
// of boxes in a 32 x 32 x 32 colour histogram, using cumulative moments)
// and gives each pixel the index of its colour.
#pragma once

#include <cstdint>

// The most colours one call makes: a colour number fits in a byte.
constexpr int max_quantized_colors = 256;

// Quantizes the n pixels (r[i], g[i], b[i]). colors is the number of
// colours asked for, clamped to 1..max_quantized_colors; on return it is
// the number made (fewer when the pixels fill fewer histogram cells), the
// first colors entries of r, g and b hold the palette, and index[i] is
// pixel i's palette entry. A failed allocation prints "Out of memory!\n"
// and ends the process with status 1.
// Kept without a caller: nothing calls it yet.
void quantize_colors(uint8_t *r, uint8_t *g, uint8_t *b, int n, int &colors, int *index);
