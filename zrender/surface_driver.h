// The skeleton that the flat, gouraud and phong surface renderers share:
// bind and load the work arrays, decide facing and silhouettes, carry the
// surface to world coordinates and shade it there, carry it on to camera
// coordinates (projected when unclipped), then draw its faces, or its
// edges as one polyline, or its points.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/stacks.h"
#include "zrender/z_buffer.h"

enum class surface_shading : int { flat, gouraud, phong };

using face_renderer = void (*)(const face *f, smoothness surface_smoothness, bool clipped);

// Everything up to the drawing of the faces: a true result means the
// surface has faces for the caller to draw.
bool prepare_shaded_surface(surface *s, trans_stack *stack, bool clipped, surface_shading kind);
// Each front-facing face in topology order through draw.
void draw_shaded_faces(surface *s, face_renderer draw, bool clipped);
// A smooth gouraud-shaded surface leaves its face normals in object
// coordinates, since only a face with a vertex on the silhouette needs
// one: the face's normal in camera coordinates, carried through world
// coordinates as the other surfaces carry theirs.
vec3 camera_face_normal(const face *f);
// The item's hidden-line mode: its attributes ask for hidden lines.
bool hidden_line_item();
// The parity framing of a face before it is filled, and its silhouette
// strips after; nothing outside hidden-line items.
void frame_face(const face *f, bool clipped);
void frame_face_silhouettes(const face *f, bool clipped);
// The first cycle's first directed edge's start: the face's first vertex
// (inline).
// Adds every cycle's vertices to the current polygon at their points'
// camera (clipped) or projected positions, a hole before each cycle after
// the first; before each vertex, values(v) sets its vertex values.
template <class Values>
void add_face_vertices(const face *f, bool clipped, Values values);
void add_face_point(const vertex *v, bool clipped);
// An unclipped face outside hidden-line items whose single cycle's
// projected vertices are finite and fill no row of pixels (all within one
// row, or above or below the buffer) or, with at most four vertices, no
// column of pixels (z_pixels_fill_nothing): true, and the pixel box of
// its vertices, when filling it would draw nothing. Reads the pixels that
// prepare_shaded_surface found for the flat and gouraud drivers' points;
// the second form also gives the cycle's last directed edge.
bool face_fills_nothing(const face *f, bool clipped, z_pixel_box &box);
bool face_fills_nothing(const face *f, bool clipped, z_pixel_box &box, const directed_edge *&last);
// Instead of filling such a face: what filling it would have left, for a
// polygon of the colour kind given begun in the current z colour. The
// faces stood for in a row are stood for together, by the next fill_face
// or at the end of draw_shaded_faces, or at once by
// stand_for_pending_faces.
void stand_for_unfilled_face(const z_pixel_box &box, int color_kind);
void stand_for_pending_faces();

// The face's polygon once its vertices are in: holes merged, clipped
// (clipped), cut in triangles when asked, filled through the z buffer;
// then the face's hidden-line silhouette strips.
void fill_face(const face *f, bool clipped, bool triangles);

#include "zrender/surface_driver_inline.h"
