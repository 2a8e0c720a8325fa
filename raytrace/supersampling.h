// Supersampling of a finished ray-traced picture: which pixels need more
// samples (a mask over the picture) and where each sample lies inside its
// pixel. The jitter is a fixed function of the pixel and the sample
// number, so a picture renders the same every time.
#pragma once

#include <cstdint>

enum supersampling_mode { ss_on = 0, ss_off = 1 };

// The most samples a pixel can take: the jitter tables have this many.
constexpr int max_supersampling = 16;

struct vec2f {
  float x, y;
};

// Run start: no mask, mode ss_off.
void init_supersampling();

// ss_on: a mask for the current picture size (made again when the size
// changed); ss_off: the mask is released.
void set_supersampling(supersampling_mode mode);
supersampling_mode get_supersampling_mode();  // kept without a caller: a test entry

// Clears the mask and marks every pixel of the picture whose colour in the
// current window differs from one of its 8 neighbours (colours_differ).
void make_supersampling_mask();
bool supersampling_mask_at(int x, int y);

// The position of sample n (1..max_supersampling) of pixel (x, y).
vec2f subsample_position(int n, int x, int y);

// True when some byte channel of the two colours differs by more than 14.
bool colours_differ(const int a[3], const int b[3]);
