#include "zrender/shade_calls.h"

#include "scene/shade_hook.h"
#include "scene/state_vars.h"
#include "scene/xform_b_rep.h"
#include "zrender/render.h"

namespace {
int face_forward = 1;

vec3 vertex_parametric(const vertex *v) { return v->geometry ? v->geometry->parametric : vec3_zero; }

vec3 shade(vec3 location, vec3 normal, vec3 parametric, vec3 u, vec3 v, bool object_tangents) {
  shade_request r{};
  vec3 d = vec3_subtract(location, eye);
  float distance = vec3_length(d);
  r.location = location;
  r.normal = normal;
  r.direction = distance > 0 ? vec3_scale(d, 1 / distance) : vec3_zero;
  r.parametric = parametric;
  r.tangent_u = u;
  r.tangent_v = v;
  r.distance = distance;
  r.object_tangents = object_tangents;
  r.face_forward = face_forward;
  return shade_point_through_hook(r, current_attributes, render_hit);
}

vec3 point_location(const point *p) {
  const point_data &d = point_data_of(p);
  return vec3{d.x, d.y, d.z};
}

vec3 shade_at_vertex(const vertex *v, vec3 normal) {
  const vertex_data &vd = vertex_data_of(v);
  return shade(point_location(v->point), normal, vertex_parametric(v), vd.surface_vector_1,
               vd.surface_vector_2, false);
}

bool first_face_front(const point *p) {
  if (!p->edge_refs || !p->edge_refs->edge || !p->edge_refs->edge->face_refs) return true;
  return face_data_of(p->edge_refs->edge->face_refs->face).front_facing;
}
}  // namespace

void set_shading_face_forward(int on) { face_forward = on; }
int get_shading_face_forward() { return face_forward; }
void reset_shade_calls() { face_forward = 1; }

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

void shade_vertices(surface *s) {
  render_hit.face = nullptr;
  for (const vertex *v = s->topology->vertices; v; v = v->next) {
    const point *p = v->point;
    bool on_silhouette = point_data_of(p).silhouette != 0;
    if (s->closure == closure::closed && !p->has_real_edge && !on_silhouette &&
        !first_face_front(p))
      continue;
    render_hit.origin_point = const_cast<point *>(p);
    vertex_data &vd = vertex_data_of(v);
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
  vec3 c = shade_line_pixel(point_location(v->point), vd.normal, vec3_zero, vertex_parametric(v),
                            vd.surface_vector_1, vd.surface_vector_2, 0);
  point_data &d = point_data_of(v->point);
  d.r = c.x, d.g = c.y, d.b = c.z;
}

vec3 shade_pixel(vec3 location, vec3 normal, vec3, vec3 parametric, vec3 tangent_u,
                 vec3 tangent_v, float) {
  return shade(location, normal, parametric, tangent_u, tangent_v, true);
}

vec3 shade_line_pixel(vec3 location, vec3 normal, vec3 direction, vec3 parametric,
                      vec3 tangent_u, vec3 tangent_v, float distance) {
  return shade_pixel(location, normal, direction, parametric, tangent_u, tangent_v, distance);
}
