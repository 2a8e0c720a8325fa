// Drawing octrees while they are built.
//
// With show_voxels on, the builders clear the picture window, draw each
// new cell's twelve edges in the colour of its level (red, green, blue in
// turn) and update the window after each split and each octree.
#pragma once

#include "base/trans.h"

struct voxel;

// Whether cells are drawn as they are made.
extern unsigned char show_voxels;

// Run start: nothing drawn.
void reset_voxel_display();

// On when a display is open, a picture window is current, its hold is
// off and min_feature_size is 0; off otherwise.
void choose_show_voxels();

// The trans that carries the cells of the octree being built into
// camera space.
void set_voxel_draw_trans(trans t);

// With show_voxels: the window cleared to black and framed.
void clear_voxel_display();
// With show_voxels: draws through frame carried by t and then by view,
// from a cleared window.
void begin_voxel_drawing(trans frame, trans t, trans view);
// With show_voxels: the cell's edges in its level's colour.
void draw_voxel(const voxel *cell);
// With show_voxels: what was drawn shown.
void update_voxel_display();
