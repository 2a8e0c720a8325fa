// The scan loops of a ray-traced picture and their scan buffers.
//
// A scan traces one colour per pixel or per block corner through the
// current tracer and writes the colours to the current display window in
// one of three orders: rows of blocks (linear), coarse-to-fine blocks about
// the picture centre (ordered, progressive) or a dispersed walk over ever
// finer blocks (random, spiral). A scan buffer per picture unit keeps the
// packed colour traced at each block corner, so a block is drawn only when
// its colour changed, also across the frames of an anim. Every order
// traces every pixel of the picture when the block size is 1; after such
// a scan an antialiased picture is refined by supersampling.
#pragma once

#include "base/vectors.h"

#include <cstdint>

// The colour of the ray through pixel (x, y) (its first, jittered sample
// when antialiasing), and of the ray through a sub-pixel position.
// Whether the picture may be traced on worker threads (see
// scene/threads/pixel_threads.h) is the tracer's to say: only when both
// functions may run on any thread.
struct scan_tracer {
  vec3 (*pixel)(int x, int y);
  vec3 (*sample)(float x, float y);
  bool (*on_threads)();
};

// The tracer the scans use; the ray tracer registers its own at run start.
void set_scan_tracer(scan_tracer tracer);

struct packed_colour24 {
  uint8_t r, g, b;
};

// Each channel clamped to 0..1 (not a number as 0), times 255, truncated.
packed_colour24 pack_colour24(vec3 c);
bool same_colour24(packed_colour24 a, packed_colour24 b);

constexpr int max_scan_buffers = 16;

struct scan_buffer {
  int width, height;
  int pixel_bytes;  // 3
  int row_bytes;    // 3 x width
  uint8_t *pixels;  // (width + 1) x (height + 1) packed colours
  int id;
  scan_buffer *next;
};

// Run start: no scan buffers.
void reset_scan_buffers();
// A new buffer, all black, made current; a 17th stops with "Error - opened
// too many scan buffers\n" (status 1).
int create_scan_buffer(int width, int height);
// An id that names no buffer stops with "Error - invalid scan buffer
// id\n" (status 1).
void select_scan_buffer(int id);
int current_scan_buffer_id();  // kept without a caller: a test entry
scan_buffer *current_scan_buffer();  // kept without a caller: a test entry
packed_colour24 scan_buffer_get(const scan_buffer *b, int x, int y);
void scan_buffer_put(scan_buffer *b, int x, int y, packed_colour24 c);

// Per picture: the supersampling mode and the block size B, a power of two
// from min_feature_size and the picture's diagonal.
void setup_ray_picture();
int ray_block_size();  // kept without a caller: a test entry
// The block size of a picture for a min_feature_size (also a power of 2).
int block_size_for(float min_feature, int width, int height, float aspect);

// The three orders over the current display window and scan buffer; a
// scan ends at the next block when a window is closed or Escape pressed.
void ray_render_blocks();
void ray_render_progressive(bool frame_update);
void ray_render_spiral(bool frame_update);

// Marks the pixels whose neighbours differ and gives each the average of
// supersampling samples.
void supersample_picture();
