#include "zrender/gouraud.h"

#include "platform/frame_pump.h"
#include "display/display.h"
#include "display/video.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/coords.h"
#include "zrender/hidden_lines.h"
#include "zrender/shade_calls.h"
#include "zrender/surface_driver.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_triangulate.h"

#include <optional>

namespace {
// A smooth surface's colour at a vertex of a face: the second colour slot
// when the vertex's point is on the silhouette, its normal agrees with
// its faces' and it does not lie on the side of the face's normal turned
// away from the viewer, else the first. That normal is made when first
// asked for and kept in *normal when given.
void set_vertex_z_color(const face *f, const vertex *v, std::optional<vec3> *normal) {
  const vertex_data &vd = vertex_data_of(v);
  auto face_normal = [&]() {
    if (normal && *normal) return **normal;
    const point_data &fp = point_data_of(first_face_vertex(f)->point);
    vec3 n = vec3_face_toward(camera_face_normal(f), vec3{fp.x, fp.y, fp.z});
    if (normal) *normal = n;
    return n;
  };
  bool own_side = point_data_of(v->point).silhouette && v->geometry &&
                  v->geometry->normal_agrees == 1 && !vec3_same_side(vd.normal, face_normal());
  vec3 c = own_side ? vd.shading_2 : vd.shading_1;
  set_z_color(c.x, c.y, c.z);
}

// A smooth face stood for leaves the z colour of its last vertex; only
// the last such face's counts when no face is filled after it, and its
// colour is set once the surface's faces are drawn.
const face *colored_face;
const vertex *colored_vertex;
}  // namespace

void gouraud_shade(surface *s, trans_stack *stack, bool clip) {
  set_edge_colors(current_attributes.color);
  set_window_dither(1);
  set_face_forward(0);
  set_z_mode(gouraud_z_mode);
  colored_face = nullptr;
  if (prepare_shaded_surface(s, stack, clip, surface_shading::gouraud)) {
    draw_shaded_faces(s, gouraud_face, clip);
    if (colored_face) set_vertex_z_color(colored_face, colored_vertex, nullptr);
  }
}

void gouraud_face(const face *f, smoothness surface_smoothness, bool clipped) {
  const face_data &fd = face_data_of(f);
  if (!fd.front_facing) return;
  const vertex *first = first_face_vertex(f);
  if (!first) return;
  std::optional<vec3> normal;
  auto vertex_color = [&](const vertex *v) {
    if (surface_smoothness == smooth) set_vertex_z_color(f, v, &normal);
  };
  frame_face(f, clipped);
  z_pixel_box box;
  const directed_edge *last;
  // On a smooth surface the face colour is set only to be replaced by the
  // first vertex's (or, unfilled, the last vertex's) before anything reads
  // it, and it is left out.
  if (face_fills_nothing(f, clipped, box, last)) {
    // Nothing to fill: the z colour left as the last vertex would leave it.
    colored_face = nullptr;
    if (surface_smoothness == smooth) {
      colored_face = f;
      colored_vertex = directed_edge_start(last);
    } else {
      set_z_color(fd.color.x, fd.color.y, fd.color.z);
    }
    stand_for_unfilled_face(box, surface_smoothness == smooth ? vertex_colors : one_color);
  } else {
    colored_face = nullptr;
    z_polygon *polygon = begin_z_polygon();
    if (surface_smoothness == smooth)
      polygon->color_kind = vertex_colors;
    else
      set_z_color(fd.color.x, fd.color.y, fd.color.z);
    add_face_vertices(f, clipped, vertex_color);
    fill_face(f, clipped, true);
    // The frame pump and the window follow the faces that are filled: a
    // face that fills no row changes no pixel, and the item drawn pumps
    // and updates once more when it ends.
    poll_events();
    display_update();
  }
}
