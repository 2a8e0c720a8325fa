// The colour of a pixel of a ray-traced picture: the camera ray through
// it (carried to the world, once per eye with stereo), its nearest hit
// and the shading of that hit, or the background when it hits nothing.
// The scans reach these through the tracer registered at start.
#pragma once

#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/ray_objects.h"
#include "scene/shade_context.h"

// The camera axes of the picture: the centre eye's, and with stereo the
// left and right eyes'. Set once per ray-traced picture.
extern coord_axes centre_camera_axes, left_camera_axes, right_camera_axes;

// Run start.
void reset_ray_tracer();
// Makes the scans trace through pixel_ray_colour and sample_ray_colour.
void register_ray_tracer();

// Per picture, after the eye transformations: the camera axes, and the
// picture context's camera axes and face-forward rule.
void begin_ray_picture();

// Makes the hit at distance t along the world ray the sample to shade in
// c: the hit's corner records kept in c, the hit resolved with its path's
// attributes and its frames held in c, its location, normal and distance,
// and the view direction given. Returns the attributes it is shaded with
// (held in c with the frames, made again when c holds another hit's).
const attributes &begin_hit_sample(shade_context &c, ray r, const ray_hit &hit, float t,
                                   vec3 direction);
// The same in the context being shaded.
const attributes &begin_hit_sample(ray r, const ray_hit &hit, float t, vec3 direction);
// The hit resolved and its frames made c's, as begin_hit_sample does,
// without touching the sample's values. Frames c holds for the same
// instance through the same path, in the same database generation, are
// kept as they are, with the attributes held with them.
const attributes &set_hit_frames(shade_context &c, const ray_hit &hit);
// Whether h are the frames of the hit's instance through its path, in
// the database generation of now: set_hit_frames keeps them. Inline: every
// traced pixel asks.
inline bool holds_hit_frames(const held_hit_frames &h, const ray_hit &hit) {
  if (!h.made || h.generation != ray_database_generation || h.inst != hit.inst ||
      h.path_count != hit.path_count)
    return false;
  for (int i = 0; i < hit.path_count; i++)
    if (h.path[i] != hit.path[i]) return false;
  return true;
}
// The colour of a world ray's hit at distance t (background at
// infinity), shaded in c.
vec3 shade_ray_hit(shade_context &c, const ray &r, const ray_hit &hit, float t);
// Normalises the direction, finds the nearest hit and shades it in c.
vec3 trace_ray_colour(shade_context &c, ray r);
// The anaglyph colour of a camera ray: the left eye colour carries the
// picture seen from the left viewpoint, the right one the right's.
vec3 stereo_ray_colour(shade_context &c, ray camera_ray);
// The colour of pixel (x, y) (its first jittered sample when
// antialiasing) and of the sample at a sub-pixel position, shaded in the
// running thread's own context.
vec3 pixel_ray_colour(int x, int y);
vec3 sample_ray_colour(float x, float y);
