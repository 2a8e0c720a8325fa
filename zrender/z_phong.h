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
