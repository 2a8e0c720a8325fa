// Picture flow: the display and the renderers around a picture unit.
//
// Before the picture's declarations run, begin_picture opens (or selects)
// the picture's window and sets up the eye and projection; after its body
// and the reachability marking, end_picture prepares the renderer's
// buffers and databases, makes the lights, renders (once per eye in
// stereo), adds the logo and the frame, shows the window and saves the
// image file. A picture keeps its window and buffers from call to call.
#pragma once

#include "base/trans.h"

struct ast_node;
struct object_decl;
struct object_inst;

// Set while a picture runs to be copied into an image (picture_to_image):
// the picture keeps its colour buffer.
extern bool picture_to_image_active;

// Run-start reset.
void reset_pictures();

void begin_picture(const ast_node *picture);
// The grid resolution of previews that are not ray traced: facets, or 4
// while facets asks for ray tracing.
int preview_grid_resolution();
void end_picture(const ast_node *picture);

// What a picture run inside another picture's body (picture_to_image)
// replaces and the enclosing picture goes on drawing with: the current
// window (with its size and buffers), the eye and the projection.
struct picture_view {
  int window_id;  // 0 when no window was current
  trans centre_eye, left_eye, right_eye;
  float pixel_aspect, picture_diagonal, projection_scale, vertical_scale;
};
picture_view save_picture_view();
void restore_picture_view(const picture_view &view);

// A light for each distant, point and spot light of the instances (those
// of holder, or the root instance when holder is null) and of the
// declarations they hold, placed by t: its colour the instance's colour,
// its brightness the mean length of the placed axes.
void make_lights(const object_inst *inst, const object_decl *holder, trans t);
// The lights of the whole scene.
void make_scene_lights();
