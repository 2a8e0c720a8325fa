// The points of the per-object work arrays (scene/geometry/xform_b_rep.h), in
// camera coordinates, projected to the picture by the current projection
// (scene/project.h).
#pragma once

// Every point's integer pixel, or its float pixel and depth.
void project_point_data_2d();  // kept without a caller: nothing calls it yet
void project_point_data_3d();
