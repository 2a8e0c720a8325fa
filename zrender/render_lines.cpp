/*
 * Feeds edges and points from the work arrays into the z pipeline, as lines, as points or as quads
 * with thickness. The renderer sets the shading with set_line_shading, a pass then calls
 * prepare_z_edge_points, and the render functions read the coordinates and colours that step left
 * behind. Both must be given the same clipped flag, because it decides whether the points wait in
 * camera coordinates or are already projected.
 */
#include "zrender/render_lines.h"

#include "platform/frame_pump.h"
#include "base/error_stops.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/attributes.h"
#include "scene/coords.h"
#include "zrender/shade_calls.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_phong.h"
#include "zrender/z_picture_state.h"

#include <cmath>

namespace {
// Both values persist from one item to the next until set_line_shading changes them, so a stale
// setting would colour the next item by the wrong rule.
int line_shading = face_shading;
bool line_second_shader = false;

// Directions shorter than this are taken as zero.
constexpr float least_length = 1e-6f;

// A clipped end goes in as camera coordinates, since clipping comes before projection; an
// unclipped one needs the projected values, which exist only after project_pass_points_depth has
// run.
void add_end(const point_data &d, bool clipped) {
  if (clipped)
    add_z_vertex(d.x, d.y, d.z);
  else
    add_z_vertex(d.projected_x, d.projected_y, d.depth);
}

void set_point_color(const point_data &d) { set_z_color(d.r, d.g, d.b); }

// The values a per-pixel shaded end carries.
void set_exact_values(const vertex *v, const point_data &d) {
  const vertex_data &vd = vertex_data_of(v);
  set_z_parametric(v->geometry ? v->geometry->parametric : vec3_zero);
  // The normal travels in the colour slot as an exact value, so each end of the line carries its
  // own normal to the per-pixel shading.
  set_z_color_exact(vd.normal);
  set_z_surface_vectors(vd.surface_vector_1, vd.surface_vector_2);
  // These are the world locations saved before the points moved on to camera coordinates; x, y and
  // z no longer hold them here.
  set_z_location(vec3{d.saved_x, d.saved_y, d.saved_z});
}

// The line list of one edge, by the shading; clipped and projected when
// the ends are in camera coordinates.
void build_edge_line(const vertex *a, const vertex *b, bool clipped) {
  const point_data &pa = point_data_of(a->point), &pb = point_data_of(b->point);
  switch (line_shading) {
    case face_shading:
      if (line_second_shader) set_point_color(pa);
      begin_z_lines();
      add_end(pa, clipped);
      add_end(pb, clipped);
      break;
    case vertex_shading:
      begin_z_lines()->color_kind = vertex_colors;
      // The colour is set before each end is added because a vertex takes the colour current at
      // that moment. Without a second shader both ends share the caller's colour.
      if (line_second_shader) set_point_color(pa);
      add_end(pa, clipped);
      if (line_second_shader) set_point_color(pb);
      add_end(pb, clipped);
      break;
    case pixel_shading:
      begin_z_lines()->color_kind = exact_values;
      set_exact_values(a, pa);
      add_end(pa, clipped);
      set_exact_values(b, pb);
      add_end(pb, clipped);
      break;
    default: CASE_NOT_HANDLED();
  }
  if (clipped) z_clip_lines();
}

void set_corner_values(const z_vertex &v) {
  set_z_color_exact(v.color);
  set_z_location(v.location);
  set_z_parametric(v.parametric);
  set_z_surface_vectors(v.surface_vector1, v.surface_vector2);
}
}  // namespace

void set_line_shading(int shading, bool second_shader) {
  line_shading = shading;
  line_second_shader = second_shader;
}


void reset_render_lines() { set_line_shading(face_shading, false); }

void prepare_z_edge_points(surface *s, const trans_stack *stack, bool clipped, pass_points choice,
                           bool silhouettes) {
  topology *top = s->topology;
  bind_point_geometries(s, s->geometry);
  load_point_data(top);
  trans t = top_trans(stack);
  if (silhouettes) mark_surface_silhouette(s, t);
  bool pixel = line_shading == pixel_shading;
  if (line_second_shader || pixel) {
    geometry *g = s->geometry;
    bind_vertex_geometries(s, g);
    bind_face_geometries(s, g);
    // Normals and tangents stay with the geometry and are computed only when their valid flags are
    // off; they must be ready before load_vertex_data fills the work records.
    if (!g->face_normals_valid) compute_face_normals(s);
    if (!g->vertex_normals_valid) compute_vertex_normals(s);
    if (!g->tangents_valid) compute_vertex_tangents(s);
    load_vertex_data(top);
    trans world = object_to_world(stack);
    transform_pass_points(top, world, choice);
    transform_vertex_normals(world);
    // Saved while the points are still in world coordinates, since the step to camera coordinates
    // overwrites x, y and z.
    save_pass_point_locations(top, choice);
    // shade_vertex takes the point's current x, y and z as its world location and measures the
    // direction from the eye to it, so it has to run between the two transformations.
    if (line_second_shader)
      for (const vertex *v = top->vertices; v; v = v->next)
        if (is_pass_point(top, v->point, choice)) shade_vertex(v);
    transform_pass_points(top, render_eye_trans, choice);
  } else {
    transform_pass_points(top, t, choice);
  }
  if (!clipped) project_pass_points_depth(top, choice);
}

bool begin_z_edge_pass() {
  set_window_dither(0);
  if (!second_shader_bound()) return false;
  set_face_forward(1);
  set_z_mode(gouraud_z_mode);
  return true;
}

void render_surface_points(const topology *t, bool clipped) {
  begin_z_points();
  for (const point *p = t->points; p; p = p->next) {
    const point_data &d = point_data_of(p);
    if (line_second_shader) set_point_color(d);
    add_end(d, clipped);
  }
  if (clipped) z_clip_points();
  z_plot_points();
}

// Each edge must start where the one before it ended: edges AB, BC and CD give the polyline A, B,
// C, D, while a gap between edges would be bridged by a straight line.
void render_edge_polyline(const topology *t, bool clipped) {
  if (!t->edges) return;
  begin_z_lines();
  add_end(point_data_of(t->edges->first_vertex->point), clipped);
  for (const edge *e = t->edges; e; e = e->next) add_end(point_data_of(e->second_vertex->point), clipped);
  if (clipped) z_clip_lines();
  z_render_lines();
}

void render_line(const vertex *a, const vertex *b, bool clipped) {
  build_edge_line(a, b, clipped);
  if (line_shading == pixel_shading) {
    phong_lines();
    poll_events();
    display_update();
  } else {
    z_render_lines();
  }
}

// By the time the widening runs, the line list holds projected coordinates, so width is measured
// on the screen and does not shrink with distance.
void render_wide_line(const vertex *a, const vertex *b, float width, bool clipped) {
  build_edge_line(a, b, clipped);
  render_wide_lines(z_line_list, width);
  // The quads are drawn: the line list is done with.
  free_z_polygons(z_line_list);
}

void render_wide_lines(const z_polygon *chain, float width) {
  // A polyline of n vertices gives n - 1 segments, and an empty or single-vertex one gives none.
  // Because each quad reaches past both its ends, neighbouring quads overlap at their joint.
  for (const z_polygon *p = chain; p; p = p->next)
    for (const z_vertex *v = p->first; v && v->next; v = v->next)
      render_wide_segment(*v, *v->next, width);
}

void render_wide_segment(const z_vertex &a, const z_vertex &b, float width) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float length = std::sqrt(dx * dx + dy * dy);
  // A segment whose ends meet (or nearly) has no direction of its own:
  // along x, so that it still draws a finite square.
  if (!(length >= least_length)) dx = 1, dy = 0, length = 1;
  // From here (dx, dy) is the direction scaled to width and (nx, ny) the same turned a quarter.
  // For a = (0, 0), b = (10, 0) and width 2 they are (2, 0) and (0, 2), giving corners (-2, -2),
  // (-2, 2), (12, 2) and (12, -2).
  dx = dx / length * width, dy = dy / length * width;
  float nx = -dy, ny = dx;
  struct corner {
    const z_vertex &from;
    float x, y;
  } corners[4] = {{a, a.x - nx - dx, a.y - ny - dy},
                  {a, a.x + nx - dx, a.y + ny - dy},
                  {b, b.x + nx + dx, b.y + ny + dy},
                  {b, b.x - nx + dx, b.y - ny + dy}};
  z_polygon *quad = begin_z_polygon();
  // A flat z mode fills a quad in one colour: with vertex shading the
  // quad then takes its first end's, as with face shading, rather than
  // whatever colour was set last.
  bool vertex_colored = line_shading == vertex_shading && get_z_mode() != flat_z_mode;
  switch (line_shading) {
    case face_shading:
      set_z_color(a.color.x, a.color.y, a.color.z);
      break;
    case vertex_shading:
      if (vertex_colored)
        quad->color_kind = vertex_colors;
      else
        set_z_color(a.color.x, a.color.y, a.color.z);
      break;
    case pixel_shading: quad->color_kind = exact_values; break;
    default: CASE_NOT_HANDLED();
  }
  // Both corners at one end copy that end's values and depth, so these vary along the segment but
  // not across it.
  for (const corner &c : corners) {
    if (vertex_colored) set_z_color(c.from.color.x, c.from.color.y, c.from.color.z);
    if (line_shading == pixel_shading) set_corner_values(c.from);
    add_z_vertex(c.x, c.y, c.from.z);
  }
  // Widening can push corners off the screen although the segment lies inside: a horizontal one
  // starting at x = 1 with width 3 gets corners at x = -2. The quad is therefore cut before its
  // edges are built.
  clip_polygon_to_screen(z_polygon_list);
  build_z_edges();
  if (line_shading == pixel_shading)
    phong_scan_polygons();
  else
    z_render_polygons();
}
