// Texture coordinates: a point of a primitive's unit shape to its
// parametric coordinates (u, v, w), by the primitive's kind, sweep angles
// and shape parameter.
#pragma once

#include "base/vectors.h"

struct hit_records;
struct ray_object_inst;

// Polygons, meshes and volumes read the parametric corner records that
// their hit keeps in records.
vec3 texture_coords(const ray_object_inst *inst, const hit_records &records, vec3 point);

// The angle of (x, y) about the z axis, 0 <= angle < 360.
float longitude_degrees(double x, double y);
// The angle of (x, y, z) above the x-y plane, -90..90.
float latitude_degrees(double x, double y, double z);

// Makes the shaded point's parametric coordinates come from here.
void register_textures();
