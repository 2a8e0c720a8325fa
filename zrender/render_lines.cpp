#include "zrender/render_lines.h"

#include <cmath>

#include "base/error_stops.h"
#include "display/display.h"
#include "platform/frame_pump.h"
#include "scene/attributes.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"

namespace {
int line_shading = face_shading;
bool second_shader_bound = false;

// Directions shorter than this are taken as zero.
constexpr float least_length = 1e-6f;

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
  set_z_color_exact(vd.normal);
  set_z_surface_vectors(vd.surface_vector_1, vd.surface_vector_2);
  set_z_location(vec3{d.saved_x, d.saved_y, d.saved_z});
}

// The line list of one edge, by the shading; clipped and projected when
// the ends are in camera coordinates.
void build_edge_line(const vertex *a, const vertex *b, bool clipped) {
  const point_data &pa = point_data_of(a->point), &pb = point_data_of(b->point);
  switch (line_shading) {
    case face_shading:
      if (second_shader_bound) set_point_color(pa);
      begin_z_lines();
      add_end(pa, clipped);
      add_end(pb, clipped);
      break;
    case vertex_shading:
      begin_z_lines()->color_kind = vertex_colors;
      if (second_shader_bound) set_point_color(pa);
      add_end(pa, clipped);
      if (second_shader_bound) set_point_color(pb);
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
  second_shader_bound = second_shader;
}

void reset_render_lines() { set_line_shading(face_shading, false); }

void render_line(const vertex *a, const vertex *b, bool clipped) {
  build_edge_line(a, b, clipped);
  // Per-pixel shaded lines are drawn with the lines' own depth test until
  // the phong scan converter takes them.
  z_render_lines();
  if (line_shading == pixel_shading) {
    poll_events();
    display_update();
  }
}

void render_wide_line(const vertex *a, const vertex *b, float width, bool clipped) {
  build_edge_line(a, b, clipped);
  render_wide_lines(z_line_list, width);
  // The quads are drawn: the line list is done with.
  free_z_polygons(z_line_list);
}

void render_wide_lines(const z_polygon *chain, float width) {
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
  switch (line_shading) {
    case face_shading:
      set_z_color(a.color.x, a.color.y, a.color.z);
      break;
    case vertex_shading: quad->color_kind = vertex_colors; break;
    case pixel_shading: quad->color_kind = exact_values; break;
    default: CASE_NOT_HANDLED();
  }
  for (const corner &c : corners) {
    if (line_shading == vertex_shading) set_z_color(c.from.color.x, c.from.color.y, c.from.color.z);
    if (line_shading == pixel_shading) set_corner_values(c.from);
    add_z_vertex(c.x, c.y, c.from.z);
  }
  clip_polygon_to_screen(z_polygon_list);
  build_z_edges();
  z_render_polygons();
}
