// The work arrays' points projected to the picture.
#include "scene/project_points.h"

#include "base/vectors.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/project.h"

// Both passes walk point_records and update each record in place, projecting its x, y, z into
// either integer screen pixels or float pixels with depth, using the scales set_projection left
// behind.
void project_point_data_2d() {
  for (int i = 0; i < point_records.count; i++) {
    point_data &d = point_records.records[i];
    project_point(vec3{d.x, d.y, d.z}, d.screen_x, d.screen_y);
  }
}

void project_point_data_3d() {
  const depth_projection project = current_depth_projection();
  for (int i = 0; i < point_records.count; i++) {
    point_data &d = point_records.records[i];
    vec3 q = project(vec3{d.x, d.y, d.z});
    d.projected_x = q.x, d.projected_y = q.y, d.depth = q.z;
  }
}
