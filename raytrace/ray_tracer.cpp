// Primary rays of ray-traced pictures and the shading of their hits.
#include "raytrace/ray_tracer.h"

#include "display/picture_geometry.h"
#include "scene/coords.h"
#include "scene/eye.h"
#include "scene/normals.h"
#include "scene/project.h"
#include "scene/shade_context.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "raytrace/intersect.h"
#include "raytrace/make_boxels.h"
#include "raytrace/make_voxels.h"
#include "raytrace/scan.h"
#include "raytrace/supersampling.h"
#include "raytrace/walk_voxels.h"

coord_axes centre_camera_axes, left_camera_axes, right_camera_axes;

namespace {
ray camera_to_world(ray r, const coord_axes &axes) {
  axes_unxform_ray(r, axes);
  return r;
}

// The camera ray through a sub-pixel position.
ray sample_camera_ray(float x, float y) {
  return screen_ray(x - float(picture_center_x), float(picture_center_y) - y);
}

// The built-in shading traces on any thread, and so do pure shaders: a
// scene with any other shader traces on the main thread.
bool traces_on_threads() { return scene_shaders_pure(); }

vec3 camera_ray_colour(shade_context &c, ray camera_ray) {
  if (render_state.stereo != 0) return stereo_ray_colour(c, camera_ray);
  return trace_ray_colour(c, camera_to_world(camera_ray, centre_camera_axes));
}

// The hit's frames, as the walk resolves them, copied into the context's
// frames with the shader's and the hit's attributes.
void hold_hit_frames(coords_frames &f, const ray_hit &hit) {
  coord_stack *objects;
  coord_stack *normals;
  int shader_level;
  const coord_axes *shader_frame;
  const coord_axes *shader_normal_frame;
  resolve_hit_frames(objects, normals, hit, shader_level, shader_frame, shader_normal_frame);
  held_hit_frames &h = f.held;
  h.made = true;
  h.generation = ray_database_generation;
  h.inst = hit.inst;
  h.path_count = hit.path_count;
  for (int i = 0; i < hit.path_count; i++) h.path[i] = hit.path[i];
  h.level = objects->level;
  h.shader_level = shader_level;
  for (int l = 1; l <= h.level; l++) {
    h.positions[l] = objects->levels[l];
    h.normals[l] = normals->levels[l];
  }
  plan_normal_carries(h);
  h.attributes = resolve_hit_object(hit);
  f.shader_axes = *shader_frame;
  f.shader_normal_axes = *shader_normal_frame;
}
}  // namespace

void reset_ray_tracer() {
  centre_camera_axes = left_camera_axes = right_camera_axes = identity_coord_axes;
}

void register_ray_tracer() { set_scan_tracer({pixel_ray_colour, sample_ray_colour, traces_on_threads}); }

void begin_ray_picture() {
  centre_camera_axes = make_coord_axes(centre_eye_trans);
  if (render_state.stereo != 0) {
    left_camera_axes = make_coord_axes(left_eye_trans);
    right_camera_axes = make_coord_axes(right_eye_trans);
  } else {
    left_camera_axes = right_camera_axes = centre_camera_axes;
  }
  coords_frames &f = scene_thread.own_context->frames;
  f.face_forward = 1;
  f.camera_axes = centre_camera_axes;
}

namespace {
// set_hit_frames, inline where a traced pixel's hit is shaded.
[[gnu::always_inline]] inline const attributes &use_hit_frames(shade_context &c,
                                                               const ray_hit &hit) {
  coords_frames &f = c.frames;
  if (!holds_hit_frames(f.held, hit)) hold_hit_frames(f, hit);
  f.source = hit_frames;
  f.object_level = f.held.shader_level;
  f.primitive_level = f.held.level;
  f.primitive = hit.inst;
  return f.held.attributes;
}
}  // namespace

const attributes &set_hit_frames(shade_context &c, const ray_hit &hit) {
  return use_hit_frames(c, hit);
}

namespace {
// What begin_hit_sample does before the sample is begun: the hit's point
// in primitive coordinates and its normal there, its records kept in c
// and its frames held.
[[gnu::always_inline]] inline const attributes &hold_hit(shade_context &c, const ray_hit &hit,
                                                         float t, vec3 &primitive_point,
                                                         vec3 &normal) {
  primitive_point = vec3_add(hit.object_ray.origin, vec3_scale(hit.object_ray.direction, t));
  keep_hit_records(hit, c.records);
  normal = normal_at_point(hit.inst, c.records, primitive_point);
  return use_hit_frames(c, hit);
}

// begin_hit_sample with the hit's world point, r.origin + t r.direction,
// already known.
const attributes &begin_hit_sample_at(shade_context &c, vec3 world_point, const ray_hit &hit,
                                      float t, vec3 direction) {
  vec3 primitive_point, normal;
  const attributes &merged = hold_hit(c, hit, t, primitive_point, normal);
  start_hit_sample(c, world_point, primitive_point, normal, direction, t);
  return merged;
}
}  // namespace

const attributes &begin_hit_sample(shade_context &c, ray r, const ray_hit &hit, float t,
                                   vec3 direction) {
  return begin_hit_sample_at(c, vec3_add(r.origin, vec3_scale(r.direction, t)), hit, t, direction);
}

const attributes &begin_hit_sample(ray r, const ray_hit &hit, float t, vec3 direction) {
  return begin_hit_sample(*scene_thread.shading_context, r, hit, t, direction);
}

vec3 shade_ray_hit(shade_context &c, const ray &r, const ray_hit &hit, float t) {
  if (!(t < infinity) || !hit.inst) return render_state.background;
  vec3 world_point = vec3_add(r.origin, vec3_scale(r.direction, t));
  c.frames.face_forward = 1;
  const vec3 direction = vec3_normalize(vec3_subtract(world_point, render_state.eye));
  vec3 primitive_point, normal;
  const attributes &merged = hold_hit(c, hit, t, primitive_point, normal);
  // The built-in shading reads the sample's world location and normal
  // only: they are passed to it as the sample holds them.
  if (!merged.shader && c.ray_kind != shadow_ray) {
    vec3 n = start_lit_hit_sample(c, world_point, primitive_point, normal, direction, t);
    vec3 colour;
    if (call_builtin_shading(c, merged, hit, world_point, n, colour)) return colour;
  } else {
    start_hit_sample(c, world_point, primitive_point, normal, direction, t);
  }
  return call_shade_point(c, merged, hit);
}

vec3 trace_ray_colour(shade_context &c, ray r) {
  r.direction = vec3_normalize(r.direction);
  ray_hit hit;
  clear_ray_hit(hit);
  float t = ray_first_hit(hit, r);
  return shade_ray_hit(c, r, hit, t);
}

vec3 stereo_ray_colour(shade_context &c, ray camera_ray) {
  // The left eye transformation turns the world the other way, so its
  // viewpoint is on the right: its picture goes with right_color.
  coord_axes &camera_axes = c.frames.camera_axes;
  camera_axes = right_camera_axes;
  vec3 seen_left = trace_ray_colour(c, camera_to_world(camera_ray, right_camera_axes));
  camera_axes = left_camera_axes;
  vec3 seen_right = trace_ray_colour(c, camera_to_world(camera_ray, left_camera_axes));
  camera_axes = centre_camera_axes;
  float l = vec3_dot(seen_left, seen_left) / 3;
  float r = vec3_dot(seen_right, seen_right) / 3;
  return vec3_add(vec3_scale(render_state.left_color, l), vec3_scale(render_state.right_color, r));
}

// With screen bins a primary ray tests only what its boxel lists.
// The hit is read only when the cast finds one, which writes it whole.
vec3 pixel_ray_colour(int x, int y) {
  shade_context &c = *scene_thread.own_context;
  ray r;
  ray_hit hit;
  if (render_state.antialiasing) {
    vec2f s = subsample_position(1, x, y);
    if (!boxels_made) return camera_ray_colour(c, sample_camera_ray(s.x, s.y));
    float t = cast_sample_ray(r, hit, s.x, s.y);
    return shade_ray_hit(c, r, hit, t);
  }
  if (!boxels_made) return camera_ray_colour(c, pixel_ray(x, y));
  float t = cast_pixel_ray(r, hit, x, y);
  return shade_ray_hit(c, r, hit, t);
}

vec3 sample_ray_colour(float x, float y) {
  shade_context &c = *scene_thread.own_context;
  if (!boxels_made) return camera_ray_colour(c, sample_camera_ray(x, y));
  ray r;
  ray_hit hit;
  float t = cast_sample_ray(r, hit, x, y);
  return shade_ray_hit(c, r, hit, t);
}
