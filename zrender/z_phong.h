// Scan conversion with a shader run at every drawn pixel.
//
// Works on the edges built from a polygon list of exact per-vertex values
// (the normal in the colour slot, the world location, the parametric
// coordinates and two surface vectors) and on polylines of such vertices.
// Every pixel that passes the depth and parity tests gets the shader's
// colour for the interpolated values; hidden pixels are never shaded.
// Messages are pumped and the window refreshed once per polygon row.
#pragma once

#include "zrender/z_buffer.h"
#include "zrender/z_pipeline.h"

// A surface's faces scanned between these two have their pixels shaded
// on worker threads, when there are more threads than one, every shader
// of the current attributes is pure and so is every shader that the
// picture's secondary rays may meet: the pixels that pass are
// listed, shaded by the workers and plotted in the order they passed, so
// that each pixel gets the colour it gets on one thread. The window is
// then polled and refreshed as each row's pixels are plotted. Whether
// they are listed.
// Not for faces that draw anything between them (the frames of a
// hidden-line item), which would be drawn before the pixels.
bool begin_listed_shading();
void end_listed_shading();
// Run start: nothing listed.
void reset_z_phong();
// Registers the layer's per-thread record with the thread-state list: a
// thread's copy of the render hit for the listed pixels, which its reset
// marks as made for no list.
void register_zrender_thread_state();

// Scans the edges that build_z_edges built.
void phong_scan_polygons();
// Draws every polyline of the line list and frees it.
void phong_lines();
void phong_polyline(const z_polygon *polyline);
// One row of spans between consecutive pairs of the x-sorted active list.
void phong_spans(z_edge *pairs, int row);
void phong_spans_set_parity(z_edge *pairs, int row);
void phong_spans_not_parity(z_edge *pairs, int row);
void phong_segment(const z_vertex &a, const z_vertex &b);
void phong_segment_set_parity(const z_vertex &a, const z_vertex &b);
void phong_segment_not_parity(const z_vertex &a, const z_vertex &b);
