// Shared helpers of the tests that make ray object instances by hand: the
// sweeps and kind data an instance points at, changed one at a time.
#pragma once

#include "scene/geometry.h"
#include "scene/ray_objects.h"
#include "scene/shared_records.h"

inline void set_sweeps(ray_object_inst &inst, float u_min, float u_max, float v_min,
                       float v_max) {
  inst_shape shape = *inst.shape;
  shape.u_min = u_min;
  shape.u_max = u_max;
  shape.v_min = v_min;
  shape.v_max = v_max;
  set_inst_shape(&inst, shape);
}
// The whole turn a sphere's sweeps give by default.
inline void set_full_sweeps(ray_object_inst &inst) { set_sweeps(inst, 0, 360, -90, 90); }
inline void set_kind_data(ray_object_inst &inst, const kind_data &data) {
  inst_shape shape = *inst.shape;
  shape.data = data;
  set_inst_shape(&inst, shape);
}
