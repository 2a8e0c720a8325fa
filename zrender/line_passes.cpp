/*
 * Supplies the steps from which the line and z passes over a surface are built. They share the
 * point work array: begin_line_pass loads it, mark_surface_silhouette flags it, the transform
 * rewrites positions in place, and projection turns those into pixels. A pass should give the same
 * point choice to transform and projection, or it would project points still in object
 * coordinates. The outline and silhouette choices read flags, so marking has to come before them.
 */
#include "zrender/line_passes.h"

#include "base/error_stops.h"
#include "display/display.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/project.h"
#include "scene/state_vars.h"
#include "zrender/show_lines.h"

namespace {
// With has_interior_points at 0 the choice is ignored and every point passes; only at 1 are the
// point's own flags tested.
bool chosen(const topology *t, const point *p, pass_points choice) {
  switch (t->has_interior_points) {
    case 0: return true;
    case 1: break;
    default: CASE_NOT_HANDLED();
  }
  switch (choice) {
    case pass_points::all: return true;
    case pass_points::outline_points: return is_outline_point(p);
    case pass_points::silhouette_points: return is_silhouette_point(p);
  }
  CASE_NOT_HANDLED();
}
}  // namespace

bool is_pass_point(const topology *t, const point *p, pass_points choice) {
  return chosen(t, p, choice);
}

void project_pass_points_depth(const topology *t, pass_points choice) {
  for (const point *p = t->points; p; p = p->next) {
    if (!chosen(t, p, choice)) continue;
    point_data &d = point_data_of(p);
    vec3 q = project_point_depth(vec3{d.x, d.y, d.z});
    d.projected_x = q.x, d.projected_y = q.y, d.depth = q.z;
  }
}

void save_pass_point_locations(const topology *t, pass_points choice) {
  for (const point *p = t->points; p; p = p->next) {
    if (!chosen(t, p, choice)) continue;
    point_data &d = point_data_of(p);
    // Copies whatever position the work array holds now, so a call before the transform saves
    // untransformed coordinates and one after it saves transformed ones.
    d.saved_x = d.x, d.saved_y = d.y, d.saved_z = d.z;
  }
}

void begin_line_pass(surface *s, vec3 color) {
  bind_point_geometries(s, s->geometry);
  load_point_data(s->topology);
  display_set_color(color.x, color.y, color.z);
}

// The order matters: missing face normals are computed before load_face_data, faces are marked by
// the kind of projection, and mark_silhouette_edges comes last because a silhouette follows from
// which faces are turned to the eye.
void mark_surface_silhouette(surface *s, trans t) {
  topology *top = s->topology;
  bind_face_geometries(s, s->geometry);
  load_edge_data(top);
  if (!s->geometry->face_normals_valid) compute_face_normals(s);
  load_face_data(top);
  if (render_state.projection == orthographic)
    mark_front_faces_parallel(s, t);
  else
    mark_front_faces_perspective(s, t);
  mark_silhouette_edges(s);
}

const edge_filter outline_edges{pass_points::outline_points, true};
const edge_filter silhouette_edges{pass_points::silhouette_points, false};

bool is_outline_point(const point *p) {
  return p->has_real_edge || p->has_pseudo_edge || point_data_of(p).silhouette;
}

bool is_silhouette_point(const point *p) {
  return p->has_real_edge || point_data_of(p).silhouette;
}

void transform_pass_points(const topology *t, trans to_camera, pass_points choice) {
  for (const point *p = t->points; p; p = p->next) {
    if (!chosen(t, p, choice)) continue;
    point_data &d = point_data_of(p);
    vec3 q{d.x, d.y, d.z};
    xform_point(q, to_camera);
    // The old position is overwritten, so a second call on the same points would apply the
    // transform twice.
    d.x = q.x, d.y = q.y, d.z = q.z;
  }
}

void project_pass_points(const topology *t, pass_points choice) {
  for (const point *p = t->points; p; p = p->next) {
    if (!chosen(t, p, choice)) continue;
    point_data &d = point_data_of(p);
    project_point(vec3{d.x, d.y, d.z}, d.screen_x, d.screen_y);
    d.projected = 1;
  }
}

// The unclipped branch reads stored pixels, so project_pass_points must already have covered both
// end points. The clipped branch takes the point data itself.
void show_edge(const edge *e, bool clip) {
  point_data &a = point_data_of(e->first_vertex->point);
  point_data &b = point_data_of(e->second_vertex->point);
  if (clip)
    show_point_data_line(a, b);
  else
    show_screen_line(a.screen_x, a.screen_y, b.screen_x, b.screen_y);
}

void show_surface_points(const topology *t, bool clip) {
  for (const point *p = t->points; p; p = p->next) {
    point_data &d = point_data_of(p);
    vec3 q{d.x, d.y, d.z};
    if (clip) {
      show_point(q);
    } else {
      // The pixel is kept in locals, so this needs no earlier projection and leaves screen_x and
      // screen_y alone.
      int x, y;
      project_point(q, x, y);
      display_plot(x, y);
    }
  }
}
