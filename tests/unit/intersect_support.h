// Primitive instances at the identity frame for the ray tests.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/coord_axes.h"
#include "scene/geometry.h"
#include "raytrace/intersect.h"

#include <gtest/gtest.h>

class RayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    init_coord_axes();
    reset_intersect();
  }

  // Unswept, at the identity frame.
  static ray_object_inst make_inst(primitive_kind kind, kind_data data = {}) {
    ray_object_inst inst{};
    inst.kind = int(kind);
    inst.data = data;
    inst.object_frame = identity_coord_axes;
    inst.u_min = 0;
    inst.u_max = 360;
    inst.v_min = -90;
    inst.v_max = 90;
    return inst;
  }

  static ray make_ray(float ox, float oy, float oz, float dx, float dy, float dz) {
    return ray{vec3{ox, oy, oz}, vec3{dx, dy, dz}};
  }
};
