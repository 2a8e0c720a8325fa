#include "zrender/surface_driver.h"

#include "base/error_stops.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/attributes.h"
#include "scene/project_points.h"
#include "scene/state_vars.h"
#include "zrender/hidden_lines.h"
#include "zrender/render_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_triangulate.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {
// The normal transformations that carry a smooth gouraud surface's face
// normals to camera coordinates, through world coordinates.
trans face_normals_to_world = identity_trans;
trans face_normals_to_camera = identity_trans;

vec3 carried_normal(vec3 n, const trans &normals) {
  xform_vector(n, normals);
  return vec3_normalize(n);
}

void mark_facing(surface *s, trans t) {
  if (render_state.projection == orthographic)
    mark_front_faces_parallel(s, t);
  else
    mark_front_faces_perspective(s, t);
}

void all_front(surface *s) {
  for (const face *f = s->topology->faces; f; f = f->next) face_data_of(f).front_facing = 1;
}

bool is_open(const surface *s) {
  switch (s->closure) {
    case closure::open: return true;
    case closure::closed: return false;
  }
  CASE_NOT_HANDLED();
}

void save_point_locations(const topology *t) {
  for (const point *p = t->points; p; p = p->next) {
    point_data &d = point_data_of(p);
    d.saved_x = d.x, d.saved_y = d.y, d.saved_z = d.z;
  }
}

// The surface vectors of every vertex carried from the object's frame
// into the frame in which its shader was bound.
void surface_vectors_to_shader_frame() {
  trans t = identity_trans;
  for (int level = coord_stack_level(object_axes_stack); level > shader_level; level--)
    axes_xform_trans(t, object_axes_stack->levels[level]);
  axes_unxform_trans(t, shader_axes);
  transform_vertex_surface_vectors(t);
}

void orient_face_normals_to_viewer(const topology *t) {
  for (const face *f = t->faces; f; f = f->next) {
    const vertex *v = first_face_vertex(f);
    if (!v) continue;
    const point_data &d = point_data_of(v->point);
    face_data &fd = face_data_of(f);
    fd.normal = vec3_face_away(fd.normal, vec3_subtract(vec3{d.x, d.y, d.z}, render_state.eye));
  }
}

// The pixel box of every projected point of an unclipped surface outside
// hidden-line items, by point id, found once for the faces that share the
// point. Within the reach a box fits in eight 16-bit lanes, the lows
// negated, so that the box of several points is the greatest of each lane
// (a loop the compiler turns into one vector instruction); a point beyond
// the reach, or whose x, y or depth is not finite, holds no_lanes in its
// bottom row and its face is boxed from its points' positions instead.
// The storage only grows.
struct pixel_lanes {
  alignas(16) std::int16_t lane[8];

  void add(const pixel_lanes &b) {
    for (int k = 0; k < 8; k++) lane[k] = lane[k] > b.lane[k] ? lane[k] : b.lane[k];
  }
};
constexpr std::int16_t no_lanes = std::numeric_limits<std::int16_t>::max();
std::vector<pixel_lanes> point_pixels;
bool pixels_found = false;

pixel_lanes lanes_of(const z_pixel_box &b) {
  auto lane = [](int v) { return std::int16_t(v); };
  return pixel_lanes{{lane(-b.top_row), lane(b.bottom_row), lane(-b.min_x), lane(-b.min_y),
                      lane(b.max_x), lane(b.max_y), lane(-b.left_column), lane(b.right_column)}};
}

z_pixel_box box_of(const pixel_lanes &l) {
  return z_pixel_box{-l.lane[0], l.lane[1], -l.lane[2], -l.lane[3],
                     l.lane[4],  l.lane[5], -l.lane[6], l.lane[7]};
}

bool reached(float x, float y) {
  return x > -column_reach && x < column_reach && y > -column_reach && y < column_reach;
}

void find_point_pixels() {
  const int n = point_records.count;
  if (int(point_pixels.size()) < n) point_pixels.resize(std::size_t(n));
  for (int i = 0; i < n; i++) {
    const point_data &d = point_records.records[i];
    pixel_lanes &l = point_pixels[std::size_t(i)];
    // No infinity or not-a-number lies within the reach.
    if (reached(d.projected_x, d.projected_y) && std::isfinite(d.depth)) {
      l = lanes_of(z_vertex_pixels(d.projected_x, d.projected_y));
    } else {
      l = pixel_lanes{};
      l.lane[1] = no_lanes;
    }
  }
}

// The points' ids lie below the topology's next point id, for which the
// surface's points were loaded and their pixels found.
const pixel_lanes &point_pixels_of(const point *p) { return point_pixels[std::size_t(p->id)]; }

// The box of a cycle some of whose points lie beyond the reach, from their
// positions: false when one of them is not finite.
bool box_cycle_points(const directed_edge *d, z_pixel_box &box) {
  for (bool first = true; d; d = d->next, first = false) {
    const point_data &p = point_data_of(directed_edge_start(d)->point);
    if (!std::isfinite(p.projected_x) || !std::isfinite(p.projected_y) || !std::isfinite(p.depth))
      return false;
    z_pixel_box b = z_vertex_pixels(p.projected_x, p.projected_y);
    if (first)
      box = b;
    else
      box.add(b);
  }
  return true;
}

// The faces stood for since the last one filled: what standing for each
// in turn leaves is what standing once for the box of them all leaves in
// the colour kind and colour of the last (the dirty rectangles only grow,
// and the rest is set, not accumulated), as long as nothing is built or
// scanned in between.
struct unfilled_faces {
  bool pending = false;
  z_pixel_box box;
  int color_kind;
  vec3 color;
};
unfilled_faces unfilled;

void store_vertex_normal_pairs(const topology *t) {
  for (const vertex *v = t->vertices; v; v = v->next) {
    vertex_data &vd = vertex_data_of(v);
    vd.shading_1 = vd.normal;
    vd.shading_2 = vec3_negate(vd.normal);
  }
}
}  // namespace

vec3 camera_face_normal(const face *f) {
  vec3 n = carried_normal(face_data_of(f).normal, face_normals_to_world);
  return carried_normal(n, face_normals_to_camera);
}

void add_face_point(const vertex *v, bool clipped) {
  const point_data &d = point_data_of(v->point);
  if (clipped)
    add_z_vertex(d.x, d.y, d.z);
  else
    add_z_vertex(d.projected_x, d.projected_y, d.depth);
}

bool face_fills_nothing(const face *f, bool clipped, z_pixel_box &box, const directed_edge *&last) {
  if (clipped || !pixels_found || !f->cycles || f->cycles->next) return false;
  const directed_edge *d = f->cycles->directed_edges;
  if (!d) return false;
  const directed_edge *first = d;
  pixel_lanes lanes = point_pixels_of(directed_edge_start(d)->point);
  int corners = 1;
  for (last = d, d = d->next; d; last = d, d = d->next, corners++)
    lanes.add(point_pixels_of(directed_edge_start(d)->point));
  if (lanes.lane[1] != no_lanes)
    box = box_of(lanes);
  else if (!box_cycle_points(first, box))
    return false;
  // Cut in triangles, a face of more than four vertices might leave one
  // out of every triangle, and of the dirty rectangles.
  return corners <= 4 ? z_pixels_fill_nothing(box) : z_pixels_miss_rows(box);
}

bool face_fills_nothing(const face *f, bool clipped, z_pixel_box &box) {
  const directed_edge *last;
  return face_fills_nothing(f, clipped, box, last);
}

void stand_for_unfilled_face(const z_pixel_box &box, int color_kind) {
  if (unfilled.pending)
    unfilled.box.add(box);
  else
    unfilled.box = box;
  unfilled.pending = true;
  unfilled.color_kind = color_kind;
  unfilled.color = get_z_color();
}

void stand_for_pending_faces() {
  if (!unfilled.pending) return;
  unfilled.pending = false;
  z_stand_for_missed_pixels(unfilled.box, unfilled.color_kind, unfilled.color);
}

void fill_face(const face *f, bool clipped, bool triangles) {
  stand_for_pending_faces();
  z_merge_holes();
  if (clipped) z_clip_polygons();
  if (triangles) z_triangulate_polygons();
  build_z_edges();
  z_render_polygons();
  frame_face_silhouettes(f, clipped);
}

bool hidden_line_item() { return current_attributes.render_mode == hidden_line; }

void frame_face(const face *f, bool clipped) {
  if (!hidden_line_item()) return;
  clear_parity_buffer();
  set_parity_mode(set_parity);
  if (clipped)
    draw_face_edges_off_silhouette(f);
  else
    draw_face_edges_off_silhouette_unclipped(f);
  set_parity_mode(not_parity);
}

void frame_face_silhouettes(const face *f, bool clipped) {
  if (!hidden_line_item()) return;
  if (clipped)
    draw_face_silhouette_edges(f);
  else
    draw_face_silhouette_edges_unclipped(f);
}

bool prepare_shaded_surface(surface *s, trans_stack *stack, bool clipped, surface_shading kind) {
  topology *top = s->topology;
  geometry *g = s->geometry;
  bool hidden = hidden_line_item();
  // A hidden-line item frames its faces through the parity buffer; any
  // other item is drawn without it, whatever the last item left.
  if (!hidden) set_parity_mode(no_parity);
  bind_point_geometries(s, g);
  bind_vertex_geometries(s, g);
  bind_face_geometries(s, g);
  if (!g->face_normals_valid) compute_face_normals(s);
  if (!g->vertex_normals_valid) compute_vertex_normals(s);
  if (!g->tangents_valid) compute_vertex_tangents(s);
  load_point_data(top);
  load_face_data(top);
  // The surface vectors are read by phong, by the second shader of a
  // hidden-line item and by the lines of a surface without faces.
  if (kind == surface_shading::phong || (hidden && second_shader_bound()) || !top->faces)
    load_vertex_data(top);
  else
    load_vertex_normals(top);
  load_edge_data(top);

  trans t = top_trans(stack);
  bool silhouettes = kind == surface_shading::gouraud ||
                     (hidden && (current_attributes.edge_mode == silhouette ||
                                 current_attributes.edge_mode == outline));
  if (silhouettes) {
    mark_facing(s, t);
    mark_silhouette_edges(s);
    if (is_open(s)) all_front(s);
  } else if (!is_open(s)) {
    mark_facing(s, t);
  } else {
    all_front(s);
  }

  // Only what is read later is carried: the world normals of front faces
  // that are shaded or oriented (a smooth gouraud surface carries a face's
  // normal on to camera coordinates only when a silhouette vertex tests
  // it), and the vertex normals that are shaded or, in camera
  // coordinates, tested at silhouette points; every vertex normal when
  // phong interpolates them or a second shader shades every vertex.
  trans world = object_to_world(stack);
  transform_point_data(world);
  bool camera_normals_on_demand = kind == surface_shading::gouraud && s->smoothness != flat;
  if (!camera_normals_on_demand) transform_front_face_normals(world);
  bool shader = second_shader_bound();
  bool all_vertex_normals = kind == surface_shading::phong || (hidden && shader);
  if (all_vertex_normals) transform_vertex_normals(world);

  switch (kind) {
    case surface_shading::flat: shade_faces(s); break;
    case surface_shading::gouraud:
      if (s->smoothness == flat) {
        shade_faces(s);
        set_z_mode(flat_z_mode);
      } else {
        shade_vertices(s, all_vertex_normals ? nullptr : &world);
        set_z_mode(gouraud_z_mode);
      }
      break;
    case surface_shading::phong:
      save_point_locations(top);
      surface_vectors_to_shader_frame();
      if (s->smoothness == flat)
        orient_face_normals_to_viewer(top);
      else
        store_vertex_normal_pairs(top);
      break;
  }
  if (hidden && kind != surface_shading::phong) shade_surface_vertices(s);

  transform_point_data(render_eye_trans);
  // Phong keeps its normals in world coordinates: the shader takes them
  // there.
  if (camera_normals_on_demand) {
    transform_silhouette_vertex_normals(top, render_eye_trans);
    face_normals_to_world = normal_trans(world);
    face_normals_to_camera = normal_trans(render_eye_trans);
  }
  if (!clipped) project_point_data_3d();
  pixels_found = !clipped && !hidden && kind != surface_shading::phong;
  if (pixels_found) find_point_pixels();

  if (top->faces) return true;
  set_z_color(edge_color.x, edge_color.y, edge_color.z);
  if (top->edges)
    render_edge_polyline(top, clipped);
  else
    render_surface_points(top, clipped);
  return false;
}

void draw_shaded_faces(surface *s, face_renderer draw, bool clipped) {
  for (const face *f = s->topology->faces; f; f = f->next)
    if (face_data_of(f).front_facing) draw(f, s->smoothness, clipped);
  stand_for_pending_faces();
}
