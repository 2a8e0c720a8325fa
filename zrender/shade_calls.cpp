#include "zrender/shade_calls.h"

#include "scene/geometry/xform_b_rep.h"
#include "scene/coords.h"
#include "scene/shade_context.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "zrender/z_picture_state.h"

namespace {
vec3 vertex_parametric(const vertex *v) { return v->geometry ? v->geometry->parametric : vec3_zero; }

enum class tangent_frame { primitive, object };

// The built-in shading of the current attributes on the hit when they
// have no shader and it is registered: true with colour set.
bool builtin_shade(const ray_hit &hit, vec3 location, vec3 normal, vec3 direction,
                   vec3 &colour) {
  if (current_attributes.shader) return false;
  shade_context &c = *scene_thread.own_context;
  return call_builtin_shading(c, current_attributes, hit, location,
                              faced_world_normal(c, normal, direction), colour);
}

// The z buffer hits no triangle: the hit's records, from which a
// polygon's, mesh's or volume's parametric coordinates are read once a
// shader has moved the location, hold the point drawn, whose parametric
// coordinates are given, and nothing of the last ray-traced hit. (The
// corner tangents stay empty: the z buffer always gives the tangents.)
void keep_drawn_point_records(shade_context &c, vec3 parametric) {
  hit_records &records = c.records;
  records = hit_records{};
  records.corners[corner_parametrics] =
      interpolation{0, 0, 0, parametric, parametric, parametric, parametric};
}

// Builds the point's context in the thread's own (world coordinates
// unless said otherwise) and shades it with the current attributes and
// the hit.
vec3 shade_sample(const ray_hit &hit, vec3 location, vec3 normal, vec3 direction,
                  double distance, vec3 parametric, vec3 u, vec3 v, tangent_frame frame) {
  shade_context &c = *scene_thread.own_context;
  use_stack_frames(c.frames, object_axes_stack, object_normal_axes_stack, shader_level,
                   shader_axes, shader_normal_axes, hit.inst);
  keep_drawn_point_records(c, parametric);
  start_drawn_sample(c, location, normal, direction, parametric, distance, u, v,
                     frame == tangent_frame::primitive);
  return call_shade_point(c, current_attributes, hit);
}

// The unit direction from the eye to location and the distance between.
vec3 direction_from_eye(vec3 location, float &distance) {
  vec3 d = vec3_subtract(location, render_state.eye);
  distance = vec3_length(d);
  return distance > 0 ? vec3_scale(d, 1 / distance) : vec3_zero;
}

vec3 point_location(const point *p) {
  const point_data &d = point_data_of(p);
  return vec3{d.x, d.y, d.z};
}

// Face and vertex shading: tangents from the vertex geometry, in the
// primitive's frame.
vec3 shade_at_vertex(const vertex *v, vec3 normal) {
  vec3 location = point_location(v->point);
  float distance = 0;
  vec3 direction = direction_from_eye(location, distance);
  vec3 colour;
  if (builtin_shade(render_hit, location, normal, direction, colour)) return colour;
  vec3 u = v->geometry ? v->geometry->u_tangent : vec3_zero;
  vec3 w = v->geometry ? v->geometry->v_tangent : vec3_zero;
  return shade_sample(render_hit, location, normal, direction, distance, vertex_parametric(v),
                      u, w, tangent_frame::primitive);
}

bool first_face_front(const point *p) {
  if (!p->newest_edge || !p->newest_edge->newest_face) return true;
  return face_data_of(p->newest_edge->newest_face).front_facing;
}
}  // namespace

void shade_faces(surface *s) {
  for (face *f = s->topology->faces; f; f = f->next) {
    face_data &fd = face_data_of(f);
    if (!fd.front_facing || !f->cycles || !f->cycles->directed_edges) continue;
    const directed_edge *de = f->cycles->directed_edges;
    const vertex *v = de->orientation ? de->edge->first_vertex : de->edge->second_vertex;
    render_hit.face = f;
    render_hit.origin_point = v->point;
    fd.color = shade_at_vertex(v, fd.normal);
  }
}

void shade_vertices(surface *s, const trans *to_world) {
  trans normals = to_world ? normal_trans(*to_world) : identity_trans;
  render_hit.face = nullptr;
  for (const vertex *v = s->topology->vertices; v; v = v->next) {
    const point *p = v->point;
    bool on_silhouette = point_data_of(p).silhouette != 0;
    if (s->closure == closure::closed && !p->has_real_edge && !on_silhouette &&
        !first_face_front(p))
      continue;
    render_hit.origin_point = const_cast<point *>(p);
    vertex_data &vd = vertex_data_of(v);
    if (to_world) transform_vertex_normal(vd, normals);
    int &face_forward = scene_thread.own_context->frames.face_forward;
    if (on_silhouette && v->geometry && v->geometry->normal_agrees == 1) {
      face_forward = 0;
      vd.shading_2 = shade_at_vertex(v, vd.normal);
      vd.shading_1 = shade_at_vertex(v, vec3_negate(vd.normal));
    } else {
      face_forward = 1;
      vd.shading_1 = shade_at_vertex(v, vd.normal);
    }
  }
}

void shade_surface_vertices(surface *s) {
  if (!second_shader_bound()) return;
  for (const vertex *v = s->topology->vertices; v; v = v->next) shade_vertex(v);
}

void shade_vertex(const vertex *v) {
  const vertex_data &vd = vertex_data_of(v);
  vec3 location = point_location(v->point);
  float distance = 0;
  vec3 direction = direction_from_eye(location, distance);
  vec3 c = shade_line_pixel(location, vd.normal, direction, vertex_parametric(v),
                            vd.surface_vector_1, vd.surface_vector_2, distance);
  point_data &d = point_data_of(v->point);
  d.r = c.x, d.g = c.y, d.b = c.z;
}

vec3 shade_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric, vec3 tangent_u,
                 vec3 tangent_v, float distance) {
  return shade_hit_pixel(render_hit, location, normal, direction, parametric, tangent_u,
                         tangent_v, distance);
}

vec3 shade_hit_pixel(const ray_hit &hit, vec3 location, vec3 normal, vec3 direction,
                     vec3 parametric, vec3 tangent_u, vec3 tangent_v, float distance) {
  vec3 colour;
  if (builtin_shade(hit, location, normal, direction, colour)) return colour;
  return shade_sample(hit, location, normal, direction, distance, parametric, tangent_u,
                      tangent_v, tangent_frame::object);
}

vec3 shade_line_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric,
                      vec3 tangent_u, vec3 tangent_v, float distance) {
  return shade_pixel(location, normal, direction, parametric, tangent_u, tangent_v, distance);
}
