/*
 * Fills a surface face by face, each in the single colour held in its face data. flat_shade sets
 * edge colours and z mode before preparing the surface, then hands flat_face to draw_shaded_faces.
 */
#include "zrender/flat_shader.h"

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

void flat_shade(surface *s, trans_stack *stack, bool clip) {
  set_edge_colors(current_attributes.color);
  set_window_dither(1);
  set_face_forward(1);
  set_z_mode(flat_z_mode);
  if (prepare_shaded_surface(s, stack, clip, surface_shading::flat))
    draw_shaded_faces(s, flat_face, clip);
  // Runs once per surface, also when preparation returns false and no face is drawn.
  poll_events();
  display_update();
}

void flat_face(const face *f, smoothness, bool clipped) {
  const face_data &fd = face_data_of(f);
  if (!fd.front_facing) return;
  frame_face(f, clipped);
  set_z_color(fd.color.x, fd.color.y, fd.color.z);
  z_pixel_box box;
  if (face_fills_nothing(f, clipped, box)) {
    stand_for_unfilled_face(box, one_color);
    return;
  }
  begin_z_polygon();
  // The visitor is empty because the one z colour set above holds for the whole face.
  add_face_vertices(f, clipped, [](const vertex *) {});
  fill_face(f, clipped, false);
}
