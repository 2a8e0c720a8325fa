// The picture geometry and the screen size.
#include "display/picture_geometry.h"

int picture_width, picture_height;
int picture_center_x, picture_center_y;
int desktop_width = 1024, desktop_height = 768;

void reset_picture_geometry() {
  picture_width = picture_height = 0;
  picture_center_x = picture_center_y = 0;
  desktop_width = 1024;
  desktop_height = 768;
}
