// The edges of one face in hidden-line pictures and around the faces of
// shaded items that ask for edges.
//
// The shaded entries frame each face: its edges off the silhouette drawn
// into the parity buffer (set_parity), the face filled where they did not
// pass (not_parity), then its silhouette edges as one-pixel-wide strips.
// These passes only choose the edges and their colours by the edge mode
// of the current attributes; the line drawing is render_line and
// render_wide_line.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/b_rep.h"

// The colours of the current item's edges: its colour, and half of it for
// pseudo edges. Set by the shaded entries and the z outline and
// silhouette passes.
extern vec3 edge_color;
extern vec3 half_edge_color;
void set_edge_colors(vec3 color);

void draw_face_edges_off_silhouette(const face *f);
void draw_face_edges_off_silhouette_unclipped(const face *f);
void draw_face_silhouette_edges(const face *f);
void draw_face_silhouette_edges_unclipped(const face *f);

// Run start: both colours black.
void reset_hidden_lines();
