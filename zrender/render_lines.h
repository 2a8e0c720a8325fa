// Edges of a surface drawn through the z pipeline: as depth-tested lines
// coloured by the shading mode, or as narrow quads (the silhouettes of
// hidden-line pictures).
//
// The ends come from the work arrays: camera coordinates when the edge
// is clipped (the line list is then clipped and projected), else the
// projected x, y and depth. Colours are the z pipeline's current colour,
// which the caller sets, or with a second shader the points' own.
#pragma once

#include "scene/b_rep.h"
#include "scene/xform_b_rep.h"
#include "zrender/z_pipeline.h"

// The shading of the item being drawn and whether its second shader is
// bound; set by the renderer before its passes.
void set_line_shading(int shading, bool second_shader);

// Run start: face shading, no second shader.
void reset_render_lines();

void render_line(const vertex *a, const vertex *b, bool clipped);
void render_wide_line(const vertex *a, const vertex *b, float width, bool clipped);
// Every consecutive vertex pair of every polyline of the chain, projected.
void render_wide_lines(const z_polygon *chain, float width);
// The segment widened by width on each side and lengthened by width at
// each end, filled as a quad; depth is carried unchanged. Ends that meet
// give a square about them.
void render_wide_segment(const z_vertex &a, const z_vertex &b, float width);
