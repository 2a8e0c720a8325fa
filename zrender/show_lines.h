// Camera-space lines and points drawn straight onto the display.
//
// Each segment is cut to what the current projection can show, projected
// to pixels, clipped to the picture and drawn in the current display
// colour, plain or antialiased as the picture asks. The clipping volumes
// are those init_clip_pyramid built for the picture.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/xform_b_rep.h"

void show_line(vec3 p0, vec3 p1);
// The same between two work records in camera coordinates: an end that
// the clipping leaves in place takes its pixel from its record, projected
// and stored there the first time.
void show_point_data_line(point_data &a, point_data &b);
// Plotted when it projects strictly inside the picture; with orthographic
// and perspective views a point behind the eye is skipped.
void show_point(vec3 p);

// The four edges of a planar bounds' square or the twelve of a
// non_planar one's box; the infinite kinds draw nothing.
void show_bounds_outline(const bounds &b);  // kept without a caller: nothing calls it yet
void show_box_outline(const vec3 corners[8]);

// A line between two pixels: antialiased when the picture asks for it,
// else plain.
void show_screen_line(int x0, int y0, int x1, int y1);
