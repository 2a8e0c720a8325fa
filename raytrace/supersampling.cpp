/*
 * Picks the pixels of a displayed picture that need refining and places the samples inside a
 * pixel. Turning the mode on allocates a byte mask for the current picture size; building the mask
 * compares the colours on display, and lookups then read it. Drawing does not update the mask, so
 * it has to be built after the picture is drawn. Sample positions need no mask.
 */
#include "raytrace/supersampling.h"

#include "base/error_stops.h"
#include "display/display.h"
#include "display/picture_geometry.h"

#include <cstddef>
#include <cstdlib>

namespace {
// The jitter multipliers of samples 1..16 (index 0 unused).
constexpr int64_t jitter_p[max_supersampling + 1] = {
    0,      43913,  55949,  68219,  80657,  106243, 132257, 145459, 172169,
    198839, 226267, 240139, 253823, 274583, 198437, 96857,  171233};
constexpr int64_t jitter_q[max_supersampling + 1] = {
    0,      54601,  66923,  79379,  92033,  104743, 117779, 130687, 143879,
    157133, 170689, 184043, 197507, 210961, 224743, 238657, 143879};

supersampling_mode current_mode = ss_off;
// One byte per pixel of (mask_width + 1) x (mask_height + 1), row stride
// mask_width + 1; 1 marks a pixel that needs sub-samples.
uint8_t *mask_buffer = nullptr;
int mask_width = 0, mask_height = 0;

void release_mask() {
  std::free(mask_buffer);
  mask_buffer = nullptr;
  mask_width = mask_height = 0;
}

// Checks nothing: a mask must exist, and x and y may reach the spare column and row. With
// mask_width 4 a row takes 5 bytes, so (1, 2) is byte 11.
uint8_t *mask_cell(int x, int y) {
  return mask_buffer + size_t(x) + size_t(y) * (size_t(mask_width) + 1);
}

bool in_mask(int x, int y) {
  return mask_buffer && x >= 0 && y >= 0 && x < mask_width && y < mask_height;
}
}  // namespace

void init_supersampling() {
  release_mask();
  current_mode = ss_off;
}

void set_supersampling(supersampling_mode mode) {
  switch (mode) {
    case ss_on: {
      // A mask of the right size is kept with its old marks, which stay until
      // make_supersampling_mask clears them.
      if (mask_buffer && mask_width == picture_width && mask_height == picture_height) break;
      release_mask();
      size_t bytes = (size_t(picture_width) + 1) * (size_t(picture_height) + 1);
      mask_buffer = static_cast<uint8_t *>(std::calloc(bytes, 1));
      if (!mask_buffer) FAILED_MALLOC();
      mask_width = picture_width;
      mask_height = picture_height;
      break;
    }
    case ss_off: release_mask(); break;
    default: CASE_NOT_HANDLED();
  }
  current_mode = mode;
}

supersampling_mode get_supersampling_mode() { return current_mode; }

bool colours_differ(const int a[3], const int b[3]) {
  // Channels are tested one by one, not summed: 100 against 114 passes as equal, 100 against 115
  // differs.
  for (int i = 0; i < 3; i++)
    if (std::abs(a[i] - b[i]) > 14) return true;
  return false;
}

// The mask covers the picture's own pixels: the spare row and column of
// the window's buffer are not part of the picture and are not compared.
void make_supersampling_mask() {
  if (!mask_buffer) return;
  for (int y = 0; y <= mask_height; y++)
    for (int x = 0; x <= mask_width; x++) *mask_cell(x, y) = 0;
  for (int y = 0; y < mask_height; y++) {
    for (int x = 0; x < mask_width; x++) {
      int here[3];
      display_pixel_rgb(x, y, &here[0], &here[1], &here[2]);
      // The break below leaves just the inner loop; testing the cell here ends the outer one too.
      for (int dy = -1; dy <= 1 && !*mask_cell(x, y); dy++) {
        for (int dx = -1; dx <= 1; dx++) {
          if ((dx == 0 && dy == 0) || !in_mask(x + dx, y + dy)) continue;
          int there[3];
          display_pixel_rgb(x + dx, y + dy, &there[0], &there[1], &there[2]);
          if (colours_differ(here, there)) {
            *mask_cell(x, y) = 1;
            break;
          }
        }
      }
    }
  }
}

bool supersampling_mask_at(int x, int y) { return in_mask(x, y) && *mask_cell(x, y) == 1; }

// The sums are taken in 64 bits, so no picture size wraps them.
vec2f subsample_position(int n, int x, int y) {
  if (n < 1) n = 1;
  // Numbers past the tables start over: 17 becomes 1, 20 becomes 4.
  if (n > max_supersampling) n = (n - 1) % max_supersampling + 1;
  int64_t p = jitter_p[n], q = jitter_q[n];
  // For x and y from 0 up, both jitters lie from 0 to below 0.98. Sample 5 of pixel (1, 0): 104743
  // % 70783 = 33960, so jx is about 0.47 and jy is 0.
  float jx = float((int64_t(y) * p + int64_t(x) * q) % 70783) / 70783.0f * 0.98f;
  float jy = float((int64_t(y) * (p + q)) % 70901) / 70901.0f * 0.98f;
  float fx = float(x), fy = float(y);
  switch (n) {
    case 1: return {fx + 0.25f * jx + 0.25f, fy + 0.25f * jy + 0.25f};
    case 2: return {fx + 0.25f * jx + 0.25f, fy + 0.25f * jy};
    case 3: return {fx + 0.25f * jx, fy + 0.25f * jy + 0.25f};
    case 4: return {fx + 0.25f * jx, fy + 0.25f * jy};
    default: return {fx + jx, fy + jy};
  }
}
