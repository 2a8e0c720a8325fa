/*
 * Shades a surface in two passes over its front faces. phong_depth_face first lays down depths in
 * the background colour; phong_face then loads each vertex with a normal, parametric coordinates,
 * surface vectors and a location, and scans the face with these interpolated. Between the passes
 * phong_shade puts back the attributes and z mode it changed, because the second pass needs the
 * item's own.
 */
#include "zrender/phong.h"

#include "display/video.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/state_vars.h"
#include "zrender/hidden_lines.h"
#include "zrender/surface_driver.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_phong.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_triangulate.h"

namespace {
// The previous point colours are not kept, so nothing after this call can count on them.
void set_point_colors(const topology *t, vec3 c) {
  for (const point *p = t->points; p; p = p->next) {
    point_data &d = point_data_of(p);
    d.r = c.x, d.g = c.y, d.b = c.z;
  }
}

}  // namespace

void phong_shade(surface *s, trans_stack *stack, bool clip) {
  set_edge_colors(current_attributes.color);
  set_window_dither(1);
  if (!prepare_shaded_surface(s, stack, clip, surface_shading::phong)) return;
  // The depth pass: the surface's own depths in the background colour,
  // face shaded, so that the shading pass runs the shader only where a
  // face of the surface is nearest.
  set_window_dither(0);
  attributes saved = current_attributes;
  set_shading_attribute(current_attributes, face_shading);
  undefine_attribute(current_attributes, second_shader_attributes);
  if (hidden_line_item()) set_point_colors(s->topology, render_state.background);
  // Preparation has run by now, so this is the mode the shading pass must get back after the flat
  // depth pass.
  int z_mode = get_z_mode();
  set_z_mode(flat_z_mode);
  draw_shaded_faces(s, phong_depth_face, clip);
  set_z_mode(z_mode);
  current_attributes = saved;
  set_window_dither(1);
  // A hidden-line item frames each face as it is drawn: its pixels are
  // plotted at once.
  if (!hidden_line_item()) begin_listed_shading();
  draw_shaded_faces(s, phong_face, clip);
  end_listed_shading();
}

void phong_depth_face(const face *f, smoothness, bool clipped) {
  if (!face_data_of(f).front_facing) return;
  frame_face(f, clipped);
  begin_z_polygon();
  set_z_color(render_state.background.x, render_state.background.y, render_state.background.z);
  add_face_vertices(f, clipped, [](const vertex *) {});
  fill_face(f, clipped, true);
}

void phong_face(const face *f, smoothness surface_smoothness, bool clipped) {
  const face_data &fd = face_data_of(f);
  if (!fd.front_facing) return;
  const vertex *first = first_face_vertex(f);
  if (!first) return;
  const point_data &fp = point_data_of(first->point);
  // The vector from the eye to the face's first vertex orients n away from the viewer. Saved
  // locations are used because the eye is compared with them, not with the points' working
  // positions.
  vec3 n = vec3_face_toward(
      fd.normal, vec3_subtract(vec3{fp.saved_x, fp.saved_y, fp.saved_z}, render_state.eye));
  render_hit.face = f;
  render_hit.origin_point = nullptr;
  frame_face(f, clipped);
  begin_z_polygon()->color_kind = exact_values;
  // On a surface that is not smooth the vertex visitor leaves this value in place, so every vertex
  // carries the face normal and the face shades as flat.
  set_z_color_exact(fd.normal);
  add_face_vertices(f, clipped, [&](const vertex *v) {
    const vertex_data &vd = vertex_data_of(v);
    // A first shading normal on the same side as n points away from the viewer, so the second one
    // is used instead.
    if (surface_smoothness == smooth)
      set_z_color_exact(vec3_same_side(vd.shading_1, n) ? vd.shading_2 : vd.shading_1);
    // A vertex without geometry has no parametric coordinates and gets zero, which also stops the
    // previous vertex's value from carrying over.
    set_z_parametric(v->geometry ? v->geometry->parametric : vec3_zero);
    set_z_surface_vectors(vd.surface_vector_1, vd.surface_vector_2);
    const point_data &d = point_data_of(v->point);
    set_z_location(vec3{d.saved_x, d.saved_y, d.saved_z});
  });
  // Each step works on the polygons the one before it left: holes are joined to their outlines,
  // clipping may change the outline, and only then are triangles cut and edges built for the scan.
  z_merge_holes();
  if (clipped) z_clip_polygons();
  z_triangulate_polygons();
  build_z_edges();
  phong_scan_polygons();
  frame_face_silhouettes(f, clipped);
}
