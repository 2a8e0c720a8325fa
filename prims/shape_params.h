// The parameters of the shape and light statements, by position.
//
// A statement's arguments are bound by position into locals 1 onward of
// its frame, in the order kepl_prims declares its parameters. Each
// statement's table names them in that order, so the statements read an
// argument by its kepl_prims name (`param(sphere_params, "radius")` is
// local 2) and a name that is not in the table does not compile. A unit
// test checks every table against the shipped kepl_prims.
#pragma once

#include "base/error_stops.h"
#include "lang/core/prim_binding.h"

#include <array>
#include <string_view>

constexpr int max_shape_params = 8;

struct shape_params {
  int index;                                              // the statement's built-in index
  std::string_view name;                                  // as kepl_prims declares it
  std::array<std::string_view, max_shape_params> params;  // in order; the rest empty
};

// The local that holds the parameter called name (from 1).
consteval int param(const shape_params &table, std::string_view name) {
  for (int i = 0; i < max_shape_params; i++)
    if (table.params[size_t(i)] == name) return i + 1;
  // Not a constant expression: a name the table does not hold fails to compile.
  CASE_NOT_HANDLED();
}

inline constexpr shape_params sphere_params{
    sphere_index,
    "sphere",
    {"center", "radius", "sweep_from", "sweep_to", "latitude_from", "latitude_to"}};
inline constexpr shape_params cylinder_params{
    cylinder_index, "cylinder", {"end1", "end2", "radius", "sweep_from", "sweep_to"}};
inline constexpr shape_params cone_params{
    cone_index, "cone", {"end1", "end2", "radius1", "radius2", "sweep_from", "sweep_to"}};
inline constexpr shape_params paraboloid_params{
    paraboloid_index, "paraboloid", {"end1", "end2", "radius", "sweep_from", "sweep_to"}};
inline constexpr shape_params hyperboloid1_params{
    hyperboloid1_index,
    "hyperboloid1",
    {"end1", "end2", "radius1", "radius2", "sweep_from", "sweep_to"}};
inline constexpr shape_params hyperboloid2_params{
    hyperboloid2_index,
    "hyperboloid2",
    {"end1", "end2", "radius", "shape", "sweep_from", "sweep_to"}};
inline constexpr shape_params plane_params{plane_index, "plane", {"point", "normal"}};
inline constexpr shape_params disk_params{
    disk_index, "disk", {"center", "normal", "radius", "sweep_from", "sweep_to"}};
inline constexpr shape_params ring_params{
    ring_index, "ring", {"center", "normal", "inner", "outer", "sweep_from", "sweep_to"}};
inline constexpr shape_params triangle_params{
    triangle_index, "triangle", {"corner1", "corner2", "corner3"}};
inline constexpr shape_params parallelogram_params{
    parallelogram_index, "parallelogram", {"corner", "edge1", "edge2"}};
inline constexpr shape_params polygon_params{
    polygon_index, "polygon", {"vertices", "parametric_coords"}};
inline constexpr shape_params torus_params{
    torus_index,
    "torus",
    {"center", "axis", "inner", "outer", "sweep_from", "sweep_to", "tube_from", "tube_to"}};
inline constexpr shape_params block_params{
    block_index, "block", {"corner", "edge1", "edge2", "edge3"}};
inline constexpr shape_params shaded_triangle_params{
    shaded_triangle_index,
    "shaded_triangle",
    {"corner1", "corner2", "corner3", "normal1", "normal2", "normal3"}};
inline constexpr shape_params shaded_polygon_params{
    shaded_polygon_index, "shaded_polygon", {"vertices", "normals", "parametric_coords"}};
inline constexpr shape_params mesh_params{
    mesh_index, "mesh", {"vertices", "edges", "faces", "parametric_coords", "smooth"}};
inline constexpr shape_params blob_params{
    blob_index, "blob", {"centers", "radii", "strengths", "threshold"}};
inline constexpr shape_params point_params{point_index, "point", {"points"}};
inline constexpr shape_params line_params{line_index, "line", {"points"}};
inline constexpr shape_params volume_params{
    volume_index, "volume", {"densities", "positions", "threshold", "closed", "smooth"}};
inline constexpr shape_params distant_light_params{
    distant_light_index, "distant_light", {"direction", "brightness", "color", "shadows"}};
inline constexpr shape_params point_light_params{
    point_light_index, "point_light", {"brightness", "color", "shadows"}};
inline constexpr shape_params spot_light_params{
    spot_light_index, "spot_light", {"direction", "brightness", "angle", "color", "shadows"}};

// Every statement's table, in kepl_prims order.
inline constexpr std::array<const shape_params *, 24> shape_statement_params{
    &sphere_params,         &cylinder_params,      &cone_params,
    &paraboloid_params,     &hyperboloid1_params,  &hyperboloid2_params,
    &plane_params,          &disk_params,          &ring_params,
    &triangle_params,       &parallelogram_params, &polygon_params,
    &torus_params,          &block_params,         &shaded_triangle_params,
    &shaded_polygon_params, &mesh_params,          &blob_params,
    &point_params,          &line_params,          &volume_params,
    &distant_light_params,  &point_light_params,   &spot_light_params};
