// Drawing octree cells into the current picture window.

#include "raytrace/voxel_display.h"

#include "platform/x_display.h"
#include "display/display.h"
#include "scene/state_vars.h"
#include "zrender/show_lines.h"
#include "raytrace/octree.h"

unsigned char show_voxels;

static trans voxel_draw_trans;

void reset_voxel_display() {
  show_voxels = 0;
  voxel_draw_trans = identity_trans;
}

// Queries run outside pictures too: without a picture window there is
// nothing to draw into.
static bool picture_window_current() {
  display_window *w = find_display_window(display_current_id());
  return w && w->picture_window_id != 0;
}

// Without a display open nothing shows the cells: the picture clears
// them away before its window is read or saved.
void choose_show_voxels() {
  show_voxels = platform_windowed() && picture_window_current() && display_get_hold() == 0 &&
                render_state.min_feature_size == 0;
}

void set_voxel_draw_trans(trans t) { voxel_draw_trans = t; }

void clear_voxel_display() {
  if (!show_voxels || !picture_window_current()) return;
  display_set_color(0, 0, 0);
  display_clear();
  display_frame();
}

void begin_voxel_drawing(trans frame, trans t, trans view) {
  if (!show_voxels) return;
  xform_trans(frame, t);
  xform_trans(frame, view);
  set_voxel_draw_trans(frame);
  clear_voxel_display();
}

void draw_voxel(const voxel *cell) {
  if (!show_voxels || !picture_window_current()) return;
  switch (cell->level % 3) {
    case 0:
      display_set_color(1, 0, 0);
      break;
    case 1:
      display_set_color(0, 1, 0);
      break;
    default:
      display_set_color(0, 0, 1);
      break;
  }
  vec3 corners[8];
  extent_corners(cell->leaf.box, corners);
  for (vec3 &corner : corners) xform_point(corner, voxel_draw_trans);
  show_box_outline(corners);
}

void update_voxel_display() {
  if (!show_voxels || !picture_window_current()) return;
  display_update();
}
