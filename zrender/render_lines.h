// Edges of a surface drawn through the z pipeline: as depth-tested lines
// coloured by the shading mode, or as narrow quads (the silhouettes of
// hidden-line pictures).
//
// The ends come from the work arrays: camera coordinates when the edge
// is clipped (the line list is then clipped and projected), else the
// projected x, y and depth. Colours are the z pipeline's current colour,
// which the caller sets, or with a second shader the points' own.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/stacks.h"
#include "zrender/line_passes.h"
#include "zrender/z_pipeline.h"

// The shading of the item being drawn and whether its second shader is
// bound; set by the renderer before its passes.
void set_line_shading(int shading, bool second_shader);


// Run start: face shading, no second shader.
void reset_render_lines();

// What every z-buffered edge and point pass does first: the surface's
// points loaded and the chosen ones carried to camera coordinates by the
// top of the stack (object to camera), projected with depth when the
// item is drawn unclipped. With silhouettes, the front faces, silhouette
// edges and silhouette points are marked first. When a second shader
// colours the points or the lines are shaded per pixel, the vertex data
// are loaded and the chosen points pass through world coordinates, where
// their locations are saved and (second shader) their vertices shaded.
void prepare_z_edge_points(surface *s, const trans_stack *stack, bool clipped, pass_points choice,
                           bool silhouettes);
// The start of the z-buffered edge passes: no dithering and, when a second
// shader colours the points, normals turned to the viewer and colours
// interpolated along the lines. True when the second shader is bound.
bool begin_z_edge_pass();
// The topology's points as one z-tested point set, in their own colours
// when a second shader is bound.
void render_surface_points(const topology *t, bool clipped);
// One polyline through the first point of the first edge and the second
// point of every edge, in the current z colour.
void render_edge_polyline(const topology *t, bool clipped);

void render_line(const vertex *a, const vertex *b, bool clipped);
void render_wide_line(const vertex *a, const vertex *b, float width, bool clipped);
// Every consecutive vertex pair of every polyline of the chain, projected.
void render_wide_lines(const z_polygon *chain, float width);
// The segment widened by width on each side and lengthened by width at
// each end, filled as a quad; depth is carried unchanged. Ends that meet
// give a square about them.
void render_wide_segment(const z_vertex &a, const z_vertex &b, float width);
