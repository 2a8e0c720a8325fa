// Primitive instances at the identity frame for the ray tests.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry.h"
#include "raytrace/intersect.h"
#include "ray_inst_support.h"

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
    // The braces zero the instance first, so a field that no later step sets reads as zero, not as
    // leftover stack bytes.
    ray_object_inst inst{};
    inst.kind = int(kind);
    set_kind_data(inst, data);
    inst.object_frame = identity_coord_axes;
    set_full_sweeps(inst);
    return inst;
  }

  // The direction is passed on as given, not scaled to unit length, so a test that needs a unit
  // direction must supply one.
  static ray make_ray(float ox, float oy, float oz, float dx, float dy, float dz) {
    return ray{vec3{ox, oy, oz}, vec3{dx, dy, dz}};
  }
};
