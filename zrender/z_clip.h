// Clipping and projection of the pipeline lists.
//
// The renderers fill the lists in camera coordinates; these leave them
// clipped to what the current projection can show and projected to pixel
// x, pixel y and depth: the plane y = 0 for parallel views, the view
// pyramid for perspective ones, the fisheye/panoramic pyramid below 180
// degrees, and for wider views a split into eight pieces that each project
// without a seam. Projected geometry is then clipped to the picture where
// the pyramid does not already keep it there. Whatever cannot be projected
// to finite numbers (a vertex at the eye) is dropped.
#pragma once

#include "base/vectors.h"
#include "zrender/clip.h"
#include "zrender/z_pipeline.h"

// The head of z_polygon_list (a chain after a wide-view split).
void z_clip_polygons();
// Every polyline of the line list.
void z_clip_lines();
// The point set at the head of the point list.
void z_clip_points();

// Polygons: the result keeps the polygon's place in its list and may have
// no vertices.
void clip_polygon_to_plane(z_polygon *p, vec3 normal);
void clip_polygon_to_pyramid(z_polygon *p, const view_pyramid &pyramid);
// Projected coordinates, against -1..picture_width and -1..picture_height,
// the bounds inside: the low bounds lie a pixel outside the picture so
// that a polygon covering it fills its first row and column. In
// perspective views a crossing takes the values of the surface point that
// projects there, found from the depths of its two ends.
void clip_polygon_to_screen(z_polygon *p);
void clip_polygons_to_screen(z_polygon *chain);

// Polylines: each is replaced in its chain by its pieces.
void clip_lines_to_plane(z_polygon *chain, vec3 normal);
void clip_lines_to_pyramid(z_polygon *chain, const view_pyramid &pyramid);
void clip_lines_to_screen(z_polygon *chain);

// Points survive or go whole, strictly inside.
void clip_points_to_plane(z_polygon *set, vec3 normal);
void clip_points_to_pyramid(z_polygon *set, const view_pyramid &pyramid);
void clip_points_to_screen(z_polygon *set);

// The eight-piece split of views wider than 180 degrees: p (a polygon, or
// the first polyline of a chain for the line version) is replaced by
// front pieces by wedge pairs 4, 1, 2, 3 and back pieces by pairs 1 to 4.
void split_polygon_wide_view(z_polygon *p, const view_pyramid &pyramid);
void split_lines_wide_view(z_polygon *chain, const view_pyramid &pyramid);

// Every vertex to pixel x, pixel y and depth. A polygon with a vertex that
// does not project to finite numbers loses all its vertices.
void project_z_polygons(z_polygon *chain);
