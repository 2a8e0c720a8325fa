// The picture geometry and the screen size that the projections read.
//
// The size and half size of the current display window, written when a
// window is selected (display.h), and the size of the screen in pixels,
// read when the picture windows start (video.h): the X screen's when
// windowed, 1024 x 768 headless.
#pragma once

extern int picture_width, picture_height;        // pixels
extern int picture_center_x, picture_center_y;   // the picture's centre pixel
extern int desktop_width, desktop_height;        // the screen, pixels

// Picture 0 by 0 with centre (0, 0), screen 1024 by 768.
void reset_picture_geometry();
