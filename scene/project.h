// Projections: camera space to the picture and back.
//
// Camera space: eye at the origin, x right, y forward, z up. Display
// coordinates are pixels, x right, y down; screen coordinates run 0..1
// across the picture, x right, y up. Each projected point also has a
// depth that grows with the distance from the eye. Every operation
// dispatches on projection to one variant per kind.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "display/picture_geometry.h"

// Written by set_projection.
extern float pixel_aspect;      // height over width of one pixel
extern float picture_diagonal;  // pixels, widths counted in square pixels
extern float projection_scale;
extern float vertical_scale;

// The scale factors of the picture, from field_of_view, aspect_ratio,
// the picture size and the screen size. A field of view or aspect ratio
// that is not a finite number above 0 is a run-time error.
void set_projection();

// Camera point to integer pixel: the two offsets from the centre are
// truncated towards zero (and kept within int range) before they are
// added to it.
void project_point(vec3 p, int &px, int &py);
vec2 project_point_float(vec3 p);  // kept without a caller: nothing calls it yet
vec3 project_point_depth(vec3 p);  // float pixel x, pixel y, depth
// project_point_depth of the current projection kind, the kind checked
// once, for a run of points projected alike.
using depth_projection = vec3 (*)(vec3);
depth_projection current_depth_projection();

// The camera ray through an integer pixel, or through the point at
// offsets (u, v) from the picture centre (u right, v up, pixels).
// Directions are not normalised.
ray pixel_ray(int px, int py);
ray screen_ray(float u, float v);

// The camera point at centre offsets (u, v) and depth d, as two parts
// whose sum is the point.
void unproject_point_parts(float u, float v, float d, vec3 &a, vec3 &b);
vec3 unproject_point(float u, float v, float d);

vec3 screen_to_display(vec3 p);
vec3 display_to_screen(vec3 p);

// The variants of each kind.
void project_point_orthographic(vec3 p, int &px, int &py);
void project_point_perspective(vec3 p, int &px, int &py);
void project_point_fisheye(vec3 p, int &px, int &py);
void project_point_panoramic(vec3 p, int &px, int &py);
vec2 project_point_float_orthographic(vec3 p);
vec2 project_point_float_perspective(vec3 p);
vec2 project_point_float_fisheye(vec3 p);
vec2 project_point_float_panoramic(vec3 p);
vec3 project_point_depth_orthographic(vec3 p);
vec3 project_point_depth_perspective(vec3 p);
vec3 project_point_depth_fisheye(vec3 p);
vec3 project_point_depth_panoramic(vec3 p);
ray pixel_ray_orthographic(int px, int py);
ray pixel_ray_fisheye(int px, int py);
ray pixel_ray_panoramic(int px, int py);
ray screen_ray_orthographic(float u, float v);
// The perspective ray is made inline: a traced picture makes one for
// every pixel.
inline ray screen_ray_perspective(float u, float v) {
  return ray{vec3_zero, vec3_make(u / double(pixel_aspect), projection_scale, v)};
}
// The centre offsets of an integer pixel; the halves are integer halves.
inline float pixel_centre_u(int px) { return float(px - picture_width / 2); }
inline float pixel_centre_v(int py) { return float(picture_height / 2 - py); }
inline ray pixel_ray_perspective(int px, int py) {
  return screen_ray_perspective(pixel_centre_u(px), pixel_centre_v(py));
}
ray screen_ray_fisheye(float u, float v);
ray screen_ray_panoramic(float u, float v);
void unproject_point_parts_orthographic(float u, float v, float d, vec3 &a, vec3 &b);
void unproject_point_parts_perspective(float u, float v, float d, vec3 &a, vec3 &b);
void unproject_point_parts_fisheye(float u, float v, float d, vec3 &a, vec3 &b);
void unproject_point_parts_panoramic(float u, float v, float d, vec3 &a, vec3 &b);

void print_projection_kind(int kind);  // kept without a caller: a debugging aid

// The four scale globals back to 0.
void reset_project();
