// Collision and proximity queries.
#include "raytrace/collision.h"

#include "base/error_stops.h"
#include "base/trans.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/coords.h"
#include "scene/viewing.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/walk_voxels.h"

#include <cmath>

namespace {
// Calls visit for every surface under the item with its points loaded
// into the work arrays in world coordinates.
template <typename visitor>
void walk_surfaces(const view_object_inst *item, trans frame, visitor &visit) {
  // The item's own transformation comes first and the one gathered from its parents second, so
  // nested points are carried from the inside out.
  trans t = item->trans;
  xform_trans(t, frame);
  switch (item->borrowed) {
    case 0:
      for (surface *s = item->surfaces; s; s = s->next) {
        if (!s->topology || !s->geometry) continue;
        // The geometry must be bound before the points are loaded, and the points loaded before
        // they are transformed. The next surface loads its own points, so visit has to take what
        // it needs before it returns.
        bind_point_geometries(s, s->geometry);
        load_point_data(s->topology);
        transform_point_data(t);
        visit(*s->topology);
      }
      break;
    case 1:
      if (!item->group) break;
      for (const view_object_inst *i = item->group->first; i; i = i->next)
        walk_surfaces(i, t, visit);
      break;
    default: CASE_NOT_HANDLED();
  }
}

// Valid only inside a visit, while the point's surface is the one loaded.
vec3 world_position(const point *p) {
  const point_data &d = point_data_of(p);
  return vec3{d.x, d.y, d.z};
}

// The point of the item's surfaces with the least distance by measure.
template <typename measure>
vec3 closest_point_walk(const view_object_inst *item, measure distance) {
  vec3 best = vec3_zero;
  float best_distance = infinity;
  auto visit = [&](const topology &top) {
    for (const point *p = top.points; p; p = p->next) {
      vec3 w = world_position(p);
      float d = distance(w);
      // The strict comparison keeps the first of several equally near points.
      if (d < best_distance) {
        best_distance = d;
        best = w;
      }
    }
  };
  if (item) walk_surfaces(item, identity_trans, visit);
  return best;
}
}  // namespace

void collect_world_segments(const view_object_inst *item, std::vector<world_segment> &out) {
  auto visit = [&](const topology &top) {
    for (const edge *e = top.edges; e; e = e->next) {
      if (!e->first_vertex || !e->second_vertex) continue;
      // The ends are copied as values, so they outlast the loading of the next surface.
      out.push_back(world_segment{world_position(e->first_vertex->point),
                                  world_position(e->second_vertex->point)});
    }
  };
  if (item) walk_surfaces(item, identity_trans, visit);
}

bool first_segment_hit(const std::vector<world_segment> &segments, vec3 &point, vec3 &normal) {
  for (const world_segment &s : segments) {
    // The direction is left unnormalized so that t runs from 0 at from to 1 at to: on a segment 4
    // long, a hit 1 from its start has t = 0.25.
    ray r{s.from, vec3_subtract(s.to, s.from)};
    ray_hit hit;
    clear_ray_hit(hit);
    float t = ray_first_hit(hit, r);
    // Written as a negation so that NaN is rejected too, along with a miss and a touch at either
    // end.
    if (!(t > 0 && t < 1) || !hit.inst) continue;
    ray_hit_point_and_normal(r, hit, t);
    point = r.origin;
    normal = r.direction;
    return true;
  }
  return false;
}

vec3 closest_to_point(const view_object_inst *item, vec3 p) {
  return closest_point_walk(item, [p](vec3 w) {
    vec3 d = vec3_subtract(w, p);
    // The squared distance orders the points as the distance does, without a square root.
    return vec3_dot(d, d);
  });
}

vec3 closest_to_plane(const view_object_inst *item, vec3 p, vec3 n) {
  return closest_point_walk(item, [p, n](vec3 w) {
    // A longer n scales each distance alike, so the order holds. Only tessellation points compete:
    // a plane crossing the middle of an edge still yields a point of the tessellation.
    return std::fabs(vec3_dot(vec3_subtract(w, p), n));
  });
}

void ray_hit_point_and_normal(ray &r, const ray_hit &hit, float t) {
  // The sample is taken with face_forward off and the setting is then put back; the turn against
  // the ray is made once, by vec3_face_away at the end.
  int face_forward = get_face_forward();
  set_face_forward(0);
  begin_hit_sample(r, hit, t, r.direction);
  vec3 normal = vec3_normalize(get_sample_normal(world_coords));
  set_face_forward(face_forward);
  // The origin moves first because the hit point needs the ray's old direction, which the next
  // line overwrites.
  r.origin = vec3_add(r.origin, vec3_scale(r.direction, t));
  r.direction = vec3_face_away(normal, r.direction);
}
