// Antialiased lines.
//
// Each pixel near the ideal line is blended into what the colour buffer
// already holds, by a weight that falls off with its distance from the
// line: full colour on the line, nothing one pixel or more away. The
// pixels touched lie in the picture; neighbours beyond its border are
// left alone.
#pragma once

// Run start: pictures opened from now on keep a colour buffer, which the
// blending reads back.
void init_antialias();
// At the start of an antialiased picture; the blending keeps no state, so
// there is nothing to prepare.
void begin_antialias_frame();

// Integer pixel ends, in the current display colour, which it leaves as
// it found it. A line whose ends meet plots its one pixel in full colour.
void draw_antialiased_line(int x0, int y0, int x1, int y1);
// d: the pixel's distance from the ideal line, in pixels. |d| >= 1 draws
// nothing; otherwise the weight is 1 - d^2.
void plot_antialiased_pixel(int x, int y, float r, float g, float b, float d);
// The pixel becomes (1 - w) x its colour + w x the colour given.
void plot_blended(int x, int y, float r, float g, float b, float w);
