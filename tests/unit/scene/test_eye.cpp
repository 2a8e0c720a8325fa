/*
 * Places an eye and a look-at point in the global render_state, lets compute_eye_transforms turn
 * them into centre_eye_trans, left_eye_trans and right_eye_trans, and checks where world points
 * and axes land. In camera space x is right, y runs forward along the view and z is up, for both
 * coordinate systems. The globals outlive a test, so the fixture resets them, and after a change
 * to render_state the transforms must be computed again before they are read.
 */
#include "base/console.h"
#include "scene/eye.h"
#include "scene/state_vars.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class Eye : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    reset_state_vars();
    reset_eye();
    // These add turns to the view, so a value left by an earlier test would spoil the expected
    // results.
    render_state.roll = render_state.yaw = render_state.pitch = render_state.stereo = 0;
    render_state.coord_system = right_handed;
  }
};

// Takes p by value because xform_point changes its argument in place; the caller's point, often a
// shared constant such as vec3_zero, stays as it was.
vec3 carried_point(vec3 p, trans t) {
  xform_point(p, t);
  return p;
}

// For directions, which are turned but not moved: world x still lands on (1, 0, 0) when the eye
// stands 10 units from the origin.
vec3 carried_vector(vec3 v, trans t) {
  xform_vector(v, t);
  return v;
}

struct eye_case {
  vec3 eye, lookat;
  vec3 world_origin;  // where the world origin lands in camera space
  vec3 world_x;       // where the world x axis lands
};

TEST_F(Eye, RightHandedCentreEye) {
  const eye_case cases[] = {
      {{0, -10, 0}, {0, 0, 0}, {0, 10, 0}, {1, 0, 0}},
      {{0, 10, 0}, {0, 0, 0}, {0, 10, 0}, {-1, 0, 0}},
      {{0, 0, 10}, {0, 0, 0}, {0, 10, 0}, {1, 0, 0}},    // straight down
      {{10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {0, -1, 0}},   // heading -90: x points back
      {{3, 4, 5}, {3, 4, 5}, {-3, -4, -5}, {1, 0, 0}},   // eye at the look-at point
  };
  // In the last case there is no view direction to take a heading from, and the transform is a
  // plain shift by minus the eye: the origin lands at (-3, -4, -5) and x keeps its direction.
  for (const eye_case &c : cases) {
    render_state.eye = c.eye;
    render_state.lookat = c.lookat;
    compute_eye_transforms();
    expect_near(carried_point(vec3_zero, centre_eye_trans), c.world_origin, 1e-4);
    expect_near(carried_vector(vec3_x, centre_eye_trans), c.world_x, 1e-4);
  }
}

TEST_F(Eye, TranslationWhenLookingAlongY) {
  render_state.eye = {0, -10, 0};
  render_state.lookat = {0, 0, 0};
  compute_eye_transforms();
  trans t = centre_eye_trans;
  EXPECT_TRUE(vec3_equal(t.origin, vec3{0, 10, 0}));
  EXPECT_TRUE(vec3_equal(t.X_axis, vec3_x));
  EXPECT_TRUE(vec3_equal(t.Y_axis, vec3_y));
  EXPECT_TRUE(vec3_equal(t.Z_axis, vec3_z));
}

TEST_F(Eye, LookAtPointLandsOnTheViewAxis) {
  render_state.eye = {3, -7, 2};
  render_state.lookat = {1, 2, -1};
  // The difference is (-2, 9, -3), so dist is the root of 94, about 9.7, and all of it must end up
  // on camera y.
  float dist = vec3_length(vec3_subtract(render_state.lookat, render_state.eye));
  for (handedness h : {right_handed, left_handed}) {
    render_state.coord_system = h;
    compute_eye_transforms();
    expect_near(carried_point(render_state.lookat, centre_eye_trans), vec3{0, dist, 0}, 1e-4);
    expect_near(carried_point(render_state.eye, centre_eye_trans), vec3_zero, 1e-4);
  }
}

TEST_F(Eye, WorldUpIsCameraUp) {
  // Level views: the world's vertical axis is camera z.
  render_state.eye = {4, -6, 0};
  render_state.lookat = {-1, 3, 0};
  compute_eye_transforms();
  expect_near(carried_vector(vec3_z, centre_eye_trans), vec3_z, 1e-4);

  render_state.coord_system = left_handed;
  render_state.eye = {4, 0, -6};
  render_state.lookat = {-1, 0, 3};
  compute_eye_transforms();
  expect_near(carried_vector(vec3_y, centre_eye_trans), vec3_z, 1e-4);
}

TEST_F(Eye, LeftHandedWorldHasYUpAndZForward) {
  render_state.coord_system = left_handed;
  render_state.eye = {0, 0, -10};
  render_state.lookat = {0, 0, 0};
  compute_eye_transforms();
  // With y and z swapped this transform mirrors space, which no rotation could do.
  trans t = centre_eye_trans;
  expect_near(t.origin, vec3{0, 10, 0}, 1e-4);
  expect_near(t.X_axis, vec3_x, 1e-4);  // world x: camera right
  expect_near(t.Y_axis, vec3_z, 1e-4);  // world y: camera up
  expect_near(t.Z_axis, vec3_y, 1e-4);  // world z: camera forward

  // Looking down from above: the elevation comes from world y.
  render_state.eye = {0, 10, 0};
  compute_eye_transforms();
  expect_near(carried_point(vec3_zero, centre_eye_trans), vec3{0, 10, 0}, 1e-4);
}

TEST_F(Eye, RollYawAndPitch) {
  render_state.eye = {0, -10, 0};
  render_state.lookat = {0, 0, 0};
  // From this eye the unturned axes equal the world's, so each carried vector shows one turn
  // alone; the previous angle goes back to 0 before the next is set.
  render_state.roll = 90;  // z towards x
  compute_eye_transforms();
  expect_near(carried_vector(vec3_z, centre_eye_trans), vec3_x, 1e-4);

  render_state.roll = 0;
  render_state.yaw = 90;  // x towards y
  compute_eye_transforms();
  expect_near(carried_vector(vec3_x, centre_eye_trans), vec3_y, 1e-4);

  render_state.yaw = 0;
  render_state.pitch = 90;  // turned by -90 about x: y towards -z
  compute_eye_transforms();
  expect_near(carried_vector(vec3_y, centre_eye_trans), vec3_minus_z, 1e-4);
}

TEST_F(Eye, StereoEyesKeepTheLookAtPoint) {
  render_state.eye = {2, -9, 3};
  render_state.lookat = {1, 1, 0.5f};
  render_state.stereo = 10;
  float dist = vec3_length(vec3_subtract(render_state.eye, render_state.lookat));
  for (handedness h : {right_handed, left_handed}) {
    render_state.coord_system = h;
    compute_eye_transforms();
    for (trans t : {centre_eye_trans, left_eye_trans, right_eye_trans})
      expect_near(carried_point(render_state.lookat, t), vec3{0, dist, 0}, 1e-4);
    // The two eyes stand dist from the look-at point, 10 degrees apart.
    vec3 left = invert_trans(left_eye_trans).origin;
    // The inverse carries camera space back to the world, so its origin is where that eye stands.
    vec3 right = invert_trans(right_eye_trans).origin;
    EXPECT_NEAR(vec3_length(vec3_subtract(left, render_state.lookat)), dist, 1e-4);
    EXPECT_NEAR(vec3_length(vec3_subtract(right, render_state.lookat)), dist, 1e-4);
    double apart = std::acos(vec3_dot(vec3_normalize(vec3_subtract(left, render_state.lookat)),
                                      vec3_normalize(vec3_subtract(right, render_state.lookat))));
    // Near this angle acos magnifies rounding by about 1 / sin 10 = 5.8, and the change to degrees
    // by 57 more, so the tolerance is wider.
    EXPECT_NEAR(apart * 180 / M_PI, 10, 1e-2);
  }
}

TEST_F(Eye, StereoTurnsByHalfTheAngleEachWay) {
  render_state.eye = {0, -10, 0};
  render_state.lookat = {0, 0, 0};
  render_state.stereo = 10;
  compute_eye_transforms();
  float c = std::cos(5 * M_PI / 180), s = std::sin(5 * M_PI / 180);
  // The pivot is the look-at point, here the world origin, so the turn leaves it at (0, 10, 0).
  expect_near(left_eye_trans.origin, vec3{0, 10, 0}, 1e-4);
  expect_near(left_eye_trans.X_axis, vec3{c, -s, 0}, 1e-4);   // turned by -5
  expect_near(right_eye_trans.X_axis, vec3{c, s, 0}, 1e-4);   // turned by +5
  expect_near(left_eye_trans.Y_axis, vec3{s, c, 0}, 1e-4);
}

TEST_F(Eye, StereoAtTheEyeTurnsAboutTheEye) {
  // The look-at distance is 0, so the pivot is the eye itself, and each side still turns by half
  // of the 20 degrees.
  render_state.eye = render_state.lookat = {1, 2, 3};
  render_state.stereo = 20;
  compute_eye_transforms();
  expect_near(carried_point(render_state.eye, left_eye_trans), vec3_zero, 1e-4);
  expect_near(carried_point(render_state.eye, right_eye_trans), vec3_zero, 1e-4);
  expect_near(left_eye_trans.X_axis, vec3_make(std::cos(-10 * M_PI / 180), std::sin(-10 * M_PI / 180), 0), 1e-4);
}

TEST_F(Eye, NoStereoCopiesTheCentreEye) {
  render_state.eye = {2, -9, 3};
  render_state.lookat = {1, 1, 0.5f};
  compute_eye_transforms();
  // memcmp asks for the same bits, not near values; the last check rules out that all three merely
  // hold the identity.
  EXPECT_EQ(std::memcmp(&left_eye_trans, &centre_eye_trans, sizeof(trans)), 0);
  EXPECT_EQ(std::memcmp(&right_eye_trans, &centre_eye_trans, sizeof(trans)), 0);
  EXPECT_EQ(std::memcmp(&centre_eye_trans, &identity_trans, sizeof(trans)) != 0, true);
}

TEST_F(Eye, BadEyeNumberStops) {
  stop_result r = run_to_stop([] { eye_trans(3); });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
  EXPECT_NE(r.output.find("of file eye.cpp"), std::string::npos);
}

// Stores a value outside the enumeration; the sanitizer's enum check
// reports the load while handedness has no fixed underlying type.
TEST_F(Eye, OutOfRangeHandednessStops) {
  stop_result r = run_to_stop([] {
    render_state.coord_system = handedness(2);
    eye_trans(0);
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("of file eye.cpp"), std::string::npos);
}

TEST_F(Eye, PrintHandedness) {
  // The one space in the expected text is printed by the test, so print_handedness must add no
  // blank or newline.
  reset_console();
  print_handedness(left_handed);
  console_printf(" ");
  print_handedness(right_handed);
  EXPECT_EQ(console_text(), "left_handed right_handed");
}

}  // namespace
