// Clipping volumes of the picture and the segment clippers.
//
// Camera space: eye at the origin, x right, y forward, z up. Once per
// picture init_clip_pyramid builds the volume of the current projection:
// four planes for orthographic views, a pyramid through the eye for
// perspective views, and for fisheye and panoramic views an outer
// pyramid, an inner (edge) pyramid and four wedge plane pairs for views
// wider than 180 degrees. The clippers cut 3-D segments by a plane through
// the eye, a pyramid or the outside of a pyramid, and projected integer
// segments by the picture rectangle.
#pragma once

#include "base/bit_sets.h"
#include "base/vectors.h"

// Four side planes through the eye with inward normals (a point p is
// inside a plane when normal . p >= 0.00001), the apex and the four corner
// directions.
struct view_pyramid {
  vec3 right_normal, left_normal, bottom_normal, top_normal;
  vec3 apex;
  vec3 right_bottom, left_bottom, right_top, left_top;
};

// A plane by a point on it and its inward normal.
struct clip_plane {
  vec3 point, normal;
};

// Two plane normals through the view axis.
struct wedge_pair {
  vec3 first, second;
};

enum clip_region : int { pyramid_region, antipyramid_region };

// The ends of a segment, in and out of every clipper.
struct segment3 {
  vec3 p0, p1;
};

// The tolerance of every plane test: an end is outside below it.
constexpr float clip_tolerance = 0.00001f;

// The clipping state of the current picture, built by init_clip_pyramid.
// The volumes of the projections other than the current one keep their
// last values and are not read.
extern clip_plane orthographic_planes[4];  // left, right, bottom, top
extern view_pyramid perspective_pyramid;
// The perspective pyramid widened by two pixels on every side: z-buffered
// polygons are clipped to it and then to the screen, so that a polygon
// crossing the picture's border still reaches its first row and column.
extern view_pyramid z_perspective_pyramid;
// The outer volume of fisheye and panoramic views: what lies outside it
// is certainly not seen. Beyond 180 degrees it is mirrored to the back and
// the visible region is its outside.
extern view_pyramid fisheye_pyramid;
// The inner volume of fisheye and panoramic views: what it holds is
// certainly seen.
extern view_pyramid edge_pyramid;
// Fisheye beyond 180 degrees: the whole front half-space is seen.
extern int edge_flag;
extern wedge_pair wedge_pairs[4];  // left, right, bottom, top

// tx and tz: the tangents of the horizontal and vertical half angles.
void make_view_pyramid(view_pyramid &pyramid, float tx, float tz);
// Opens the pyramid backwards along -y.
view_pyramid mirror_view_pyramid(view_pyramid pyramid);

// Per picture, after set_projection: reads projection, field_of_view, the
// picture size, pixel_aspect and vertical_scale.
void init_clip_pyramid();

// Replaces the end that lies outside the plane through the eye with
// normal n by the crossing, when exactly one does. Returns whether each
// end was outside and the crossing's parameter t along p0 -> p1 (0 when
// nothing was cut).
void clip_to_plane(segment3 &s, bool &p0_outside, bool &p1_outside, float &t, vec3 n);
// Cuts the segment by the four side planes (top, bottom, right, left).
void clip_to_pyramid(segment3 &s, bool &visible, bool &p0_moved, bool &p1_moved,
                     const view_pyramid &pyramid);
// Strictly inside all four side planes (n . p > 0 for each), no tolerance.
bool point_in_pyramid(vec3 p, const view_pyramid &pyramid);
// The parts of the segment outside the pyramid: up to two pieces. The
// inside flags tell that the end lies inside the pyramid.
void clip_to_antipyramid(segment3 &piece1, segment3 &piece2, bool &piece1_exists,
                         bool &piece2_exists, bool &p0_inside, bool &p1_inside,
                         const view_pyramid &pyramid);

// Screen outcode of an integer point: bit 0 x < 0, bit 1 x > width - 1,
// bit 2 y < 0, bit 3 y > height - 1.
void screen_outcode(bit_set &code, long long x, long long y);
// Cohen-Sutherland in one pass, crossings in 64 bits.
void clip_segment_to_screen(int &x0, int &y0, int &x1, int &y1, bool &visible);
// Each coordinate clamped to 0..width or 0..height, the far bounds
// included.
// Kept without a caller: nothing calls it yet.
void clamp_screen_segment(int &x0, int &y0, int &x1, int &y1, bool &visible);
bool point_on_screen(int x, int y);  // kept without a caller: nothing calls it yet
// One step of a parametric segment clip: numerator and denominator of the
// crossing against one side; narrows t_enter..t_leave and returns false
// when nothing of the segment is left.
// Kept without a caller: nothing calls it yet.
bool clip_parameter_step(int denominator, int numerator, float &t_enter, float &t_leave);

void print_clip_region(int region);  // kept without a caller: a debugging aid
void print_view_pyramid(const view_pyramid &pyramid);  // kept without a caller: a debugging aid
void print_segment(const segment3 &s);  // kept without a caller: a debugging aid
