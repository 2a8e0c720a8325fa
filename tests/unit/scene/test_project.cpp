/*
 * Checks the four projections in both directions: scene points to pixels and depths, and pixels to
 * rays and back to points. set_projection turns the kind, field of view, aspect ratio and picture
 * size into shared scale factors that the later calls read, so it has to run after a change to
 * these. The scene has x to the right, y ahead and z up with the eye at the origin, while pixel
 * rows count downwards, so a height becomes centre minus row.
 */
#include "base/console.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "scene/state_vars.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const projection_kind all_kinds[] = {orthographic, perspective, fisheye, panoramic};

// A 320 x 240 picture centred on (160, 120) on the 1024 x 768 screen;
// aspect ratio 0.75 gives square pixels.
class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    init_math_constants();
    init_vec3();
    init_trans();
    reset_state_vars();
    reset_picture_geometry();
    reset_project();
    set_picture(320, 240);
    render_state.aspect_ratio = 0.75f;
  }
  static void set_picture(int w, int h) {
    picture_width = w;
    picture_height = h;
    picture_center_x = w / 2;
    picture_center_y = h / 2;
  }
  // Picture size and aspect ratio must already be set, since set_projection derives its scales
  // from them.
  static void use(projection_kind kind, float fov) {
    render_state.projection = kind;
    render_state.field_of_view = fov;
    set_projection();
  }
};

TEST_F(Project, ScaleFactors) {
  use(perspective, 90);
  EXPECT_FLOAT_EQ(pixel_aspect, 1);
  // The 320 x 240 picture has the diagonal 400, and perspective takes half of it over tan(45
  // degrees): 200 pixels per unit of x / y.
  EXPECT_FLOAT_EQ(picture_diagonal, 400);
  EXPECT_NEAR(projection_scale, 200, 1e-4);
  EXPECT_LT(projection_scale, 200);  // the literal for degrees to radians
  EXPECT_EQ(vertical_scale, projection_scale);

  use(orthographic, 40);
  // Units per pixel, 40 / 400: here the field of view is a length along the diagonal, not an
  // angle.
  EXPECT_FLOAT_EQ(projection_scale, 0.1f);
  EXPECT_NEAR(vertical_scale, 200, 1e-4);  // left as it was

  use(fisheye, 90);
  EXPECT_NEAR(vertical_scale, 200, 1e-4);
  // Radians per pixel along the diagonal, whereas panoramic below holds pixels per radian across
  // the width, 320 / (pi / 2) = 203.7.
  EXPECT_NEAR(projection_scale, M_PI / 2 / 400, 1e-8);

  use(panoramic, 90);
  EXPECT_NEAR(projection_scale, 320 / (M_PI / 2), 1e-3);
  EXPECT_EQ(vertical_scale, projection_scale);

  render_state.aspect_ratio = 1;  // pixels 4/3 as high as wide
  use(perspective, 90);
  EXPECT_FLOAT_EQ(pixel_aspect, 4.0f / 3);
  // The 320 columns span only 240 pixel heights, so the diagonal is that of a 240 x 240 square.
  EXPECT_FLOAT_EQ(picture_diagonal, std::sqrt(240.0f * 240 + 240 * 240));
}

struct pixel_case {
  projection_kind kind;
  float fov;
  vec3 point;
  int px, py;
};

TEST_F(Project, PointsToPixels) {
  // In the first case 1.234 / 10 * 200 = 24.68 is cut to 24, giving column 184. In the first
  // fisheye case atan(0.5) = 0.4636 lies 106.26 pixels from the centre, split 0.6 to 0.8 into 63
  // and 85. Panoramic takes the angle atan2(1, 2) for the column, 94 pixels, and height over
  // horizontal distance, 0.5 / sqrt(5), for the row, 45 pixels.
  const pixel_case cases[] = {
      {perspective, 90, {1.234f, 10, 0.617f}, 184, 108},
      {perspective, 90, {-1.234f, 10, -0.617f}, 136, 132},  // truncated towards zero
      {orthographic, 40, {1.23f, 5, 0.57f}, 172, 115},
      {orthographic, 40, {1.23f, -5, 0.57f}, 172, 115},     // depth does not matter
      {orthographic, 40, {0, 0, 0}, 160, 120},              // at the eye: the centre
      {fisheye, 100, {0.3f, 1, 0.4f}, 223, 35},             // atan(0.5) off the axis
      {fisheye, 100, {2, 0, 0.5f}, 509, 33},                // beside the eye: 90 degrees
      {fisheye, 100, {1, -1, 0.2f}, 687, 15},               // behind: beyond 90 degrees
      {fisheye, 100, {0, 5, 0}, 160, 120},                  // straight ahead
      {panoramic, 90, {1, 2, 0.5f}, 254, 75},
      {panoramic, 90, {-1.5f, -2, 0.7f}, -348, 63},
      {panoramic, 90, {0, 0, 3}, 160, 120},                 // straight up
  };
  for (const pixel_case &c : cases) {
    use(c.kind, c.fov);
    // No case expects -1, so an output left unwritten shows up.
    int px = -1, py = -1;
    project_point(c.point, px, py);
    EXPECT_EQ(px, c.px) << "kind " << c.kind << " point " << c.point.x;
    EXPECT_EQ(py, c.py) << "kind " << c.kind << " point " << c.point.x;
  }
}

TEST_F(Project, PerspectiveAtScale100) {
  use(perspective, 90);
  // Only projection_scale is replaced, and both offsets follow it: 10 columns and 5 rows.
  projection_scale = 100;
  int px, py;
  project_point({1, 10, 0.5f}, px, py);
  EXPECT_EQ(px, 170);
  EXPECT_EQ(py, 115);
  project_point({1, 0, 0.5f}, px, py);  // y = 0 is taken as 1
  EXPECT_EQ(px, 260);
  EXPECT_EQ(py, 70);
  EXPECT_FLOAT_EQ(project_point_depth({1, 0, 0.5f}).z, -1);
}

TEST_F(Project, TheCurrentDepthProjectionIsTheKindsProjection) {
  const projection_kind kinds[] = {orthographic, perspective, fisheye, panoramic};
  const vec3 points[] = {{1.234f, 10, 0.617f}, {1, -3, 2}, {3, 4, 0}, {0, 0, -4}};
  for (projection_kind kind : kinds) {
    use(kind, 70);
    // The function depends on the kind in force when it is asked for, so it is fetched again after
    // each use().
    depth_projection project = current_depth_projection();
    for (vec3 p : points) {
      vec3 a = project(p), b = project_point_depth(p);
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << kind;
    }
  }
  use(perspective, 70);
  EXPECT_EQ(current_depth_projection(), &project_point_depth_perspective);
}

TEST_F(Project, FloatPixelsAndDepths) {
  use(perspective, 90);
  vec2 f = project_point_float({1.234f, 10, 0.617f});
  EXPECT_NEAR(f.x, 184.68, 1e-3);
  EXPECT_NEAR(f.y, 107.66, 1e-3);
  // The depth is -1 / y = -0.1, which rises toward 0 as points recede.
  expect_near(project_point_depth({1.234f, 10, 0.617f}), vec3{184.68f, 107.66f, -0.1f}, 1e-3f);

  use(orthographic, 40);
  EXPECT_FLOAT_EQ(project_point_depth({1, -3, 2}).z, -3);  // behind the eye: negative

  use(fisheye, 100);
  // The depth is -1 over the distance from the eye, sqrt(9 + 16) = 5.
  EXPECT_FLOAT_EQ(project_point_depth({3, 4, 0}).z, -0.2f);
  EXPECT_FLOAT_EQ(project_point_depth({0, 0, 0.5f}).z, -2);

  use(panoramic, 90);
  // Only the horizontal distance 5 counts, not the height 7. On the vertical axis that distance is
  // 0, and the depth is taken from the height instead, -1 / 4.
  EXPECT_FLOAT_EQ(project_point_depth({3, 4, 7}).z, -0.2f);
  vec3 up = project_point_depth({0, 0, -4});  // on the vertical axis
  expect_near(up, vec3{160, 120, -0.25f}, 1e-6f);
}

TEST_F(Project, PanoramicBehindTheEye) {
  use(panoramic, 90);
  // The column angle jumps from -pi to pi straight behind the eye, so neighbouring points there
  // land almost a whole turn apart, 2 * pi * s = 1280 pixels.
  float s = projection_scale;
  // Straight behind: t = -pi; just to its right: t near +pi.
  EXPECT_NEAR(project_point_float({0, -5, 0}).x, 160 - 3.14159265 * s, 1e-2);
  EXPECT_NEAR(project_point_float({0.001f, -5, 0}).x, 160 + 3.1413927 * s, 1e-2);
  EXPECT_NEAR(project_point_float({2, 0, 0}).x, 160 + 1.5707964 * s, 1e-2);
  EXPECT_NEAR(project_point_float({-2, 0, 0}).x, 160 - 1.5707964 * s, 1e-2);
}

// Every kind at a field of view where it is well defined; the wide
// fisheye also reaches behind the eye.
struct kind_setup {
  projection_kind kind;
  float fov;
};
const kind_setup setups[] = {
    {orthographic, 40}, {perspective, 90}, {fisheye, 100}, {fisheye, 300}, {panoramic, 90},
    {panoramic, 300},
};

TEST_F(Project, PointsOnPixelRaysProjectBack) {
  const int pixels[][2] = {{0, 0}, {37, 201}, {160, 120}, {319, 17}, {250, 239}, {3, 119}};
  // The odd width 321 has the same centre column 160 as 320, because halving rounds down.
  for (int width : {320, 321}) {
    set_picture(width, 240);
    for (const kind_setup &k : setups) {
      use(k.kind, k.fov);
      for (const auto &pixel : pixels) {
        ray r = pixel_ray(pixel[0], pixel[1]);
        for (float t : {0.5f, 3.0f}) {
          vec3 p = vec3_add(r.origin, vec3_scale(r.direction, t));
          vec2 back = project_point_float(p);
          EXPECT_NEAR(back.x, pixel[0], 2e-3) << "kind " << k.kind << " fov " << k.fov;
          EXPECT_NEAR(back.y, pixel[1], 2e-3) << "kind " << k.kind << " fov " << k.fov;
        }
      }
    }
  }
}

TEST_F(Project, ScreenRaysThroughOffsets) {
  for (const kind_setup &k : setups) {
    use(k.kind, k.fov);
    for (float u : {-100.25f, 0.0f, 13.5f})
      for (float v : {-7.75f, 0.0f, 90.5f}) {
        ray r = screen_ray(u, v);
        vec2 back = project_point_float(vec3_add(r.origin, vec3_scale(r.direction, 2)));
        EXPECT_NEAR(back.x - picture_center_x, u, 2e-3);
        EXPECT_NEAR(picture_center_y - back.y, v, 2e-3);
      }
  }
}

TEST_F(Project, CentreRays) {
  use(perspective, 90);
  ray centre = pixel_ray(160, 120);
  expect_near(centre.origin, vec3_zero, 0);
  // Perspective directions are not unit length: x and z are pixel offsets and y is
  // projection_scale.
  expect_near(centre.direction, vec3{0, projection_scale, 0}, 0);
  ray same = screen_ray(0, 0);
  expect_near(same.direction, centre.direction, 0);

  use(orthographic, 40);
  ray side = pixel_ray(170, 100);  // 10 right, 20 up
  expect_near(side.origin, vec3{1, 0, 2}, 1e-5f);
  expect_near(side.direction, vec3_y, 0);

  use(fisheye, 100);
  // At the centre the offset has length 0 and so no direction of its own, yet the ray must point
  // exactly ahead.
  expect_near(screen_ray(0, 0).direction, vec3_y, 0);

  set_picture(321, 241);  // odd sizes: the halves are rounded down
  use(perspective, 90);
  EXPECT_EQ(pixel_ray(0, 0).direction.x, -160);
  EXPECT_EQ(pixel_ray(320, 240).direction.x, 160);
  EXPECT_EQ(pixel_ray(320, 240).direction.z, -120);
}

TEST_F(Project, UnprojectionInvertsProjection) {
  const vec3 points[] = {{3, 4, 0},  {1.2f, 6, -0.7f}, {-2, 0.5f, 1.5f},
                         {1, -3, 0.5f}, {-0.4f, -2, -1}, {2.5f, 0.01f, 0.3f}};
  for (const kind_setup &k : setups) {
    use(k.kind, k.fov);
    for (vec3 p : points) {
      vec3 d = project_point_depth(p);
      vec3 back = unproject_point(d.x - picture_center_x, picture_center_y - d.y, d.z);
      expect_near(back, p, 1e-3f);
    }
  }
}

TEST_F(Project, FisheyeAndPanoramicUnprojectAlongTheRay) {
  // Read as if the depth were -1 / y, (3, 4, 0) came back as (3.75, 5, 0).
  for (projection_kind kind : {fisheye, panoramic}) {
    use(kind, 90);
    // The depth is -1 / 5, where 5 is the distance along the ray; taken for y it would stretch the
    // point by 5 / 4.
    vec3 d = project_point_depth({3, 4, 0});
    vec3 a, b;
    unproject_point_parts(d.x - 160, 120 - d.y, d.z, a, b);
    expect_near(a, vec3_zero, 0);
    expect_near(b, vec3{3, 4, 0}, 1e-4f);
  }
  use(orthographic, 40);
  vec3 a, b;
  unproject_point_parts(10, 20, -3, a, b);
  // Orthographic puts the depth in a and the offsets in b; their sum (1, -3, 2) is the point.
  expect_near(a, vec3{0, -3, 0}, 0);
  expect_near(b, vec3{1, 0, 2}, 1e-5f);
}

TEST_F(Project, ScreenAndDisplayCoordinates) {
  vec3 p{0.25f, 0.75f, -0.125f};
  // y flips, since display rows count from the top: (1 - 0.75) * 240 = 60. z passes unchanged.
  vec3 display = screen_to_display(p);
  expect_near(display, vec3{80, 60, -0.125f}, 0);
  expect_near(display_to_screen(display), p, 1e-6f);
  expect_near(display_to_screen({17.3f, 201.9f, 4}), vec3{17.3f / 320, 1 - 201.9f / 240, 4}, 1e-6f);
}

TEST_F(Project, OffsetsStayWithinIntRange) {
  use(orthographic, 1e-30f);  // a scale so small that offsets overflow an int
  int px, py;
  project_point({1, 1, -1}, px, py);
  // The offset 1 / (1e-30 / 400) is limited to 1e9, so that adding the centre still fits a 32-bit
  // int.
  EXPECT_EQ(px, 160 + 1000000000);
  EXPECT_EQ(py, 120 + 1000000000);
  use(perspective, 90);
  project_point({1, 1e-30f, 1}, px, py);
  EXPECT_EQ(px, 160 + 1000000000);
  EXPECT_EQ(py, 120 - 1000000000);
  project_point({NAN, 2, INFINITY}, px, py);
  // A NAN offset becomes 0, the centre, while infinity is limited like a huge value.
  EXPECT_EQ(px, 160);
  EXPECT_EQ(py, 120 - 1000000000);
}

struct bad_setting {
  float fov, aspect;
  const char *message;
};

TEST_F(Project, BadFieldOfViewOrAspectRatioStops) {
  const char *fov_message = "Error - field_of_view must be a finite number greater than 0\n";
  const char *aspect_message = "Error - aspect_ratio must be a finite number greater than 0\n";
  // Each row spoils one setting and keeps the other valid, so the message has a single cause.
  const bad_setting cases[] = {
      {0, 0.75f, fov_message},          {-30, 0.75f, fov_message},
      {NAN, 0.75f, fov_message},        {INFINITY, 0.75f, fov_message},
      {60, 0, aspect_message},          {60, -1, aspect_message},
      {60, NAN, aspect_message},
  };
  for (projection_kind kind : all_kinds)
    for (const bad_setting &c : cases) {
      stop_result r = run_to_stop([&] {
        render_state.projection = kind;
        render_state.field_of_view = c.fov;
        render_state.aspect_ratio = c.aspect;
        set_projection();
      });
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.output, c.message);
    }
}

// Stores values outside the enumeration; the sanitizer's enum check
// reports the load while projection_kind has no fixed underlying type.
TEST_F(Project, OutOfRangeProjectionKindStops) {
  stop_result r = run_to_stop([] {
    render_state.projection = projection_kind(4);
    int px, py;
    // No set_projection call comes first: project_point rejects the kind by itself.
    project_point(vec3_y, px, py);
  });
  EXPECT_EQ(r.status, 3);
  // Only the text around the line number is matched, so the test holds when that line moves.
  EXPECT_NE(r.output.find("Case value not handled on line"), std::string::npos);
  EXPECT_NE(r.output.find("of file project.cpp"), std::string::npos);
  EXPECT_EQ(run_to_stop([] {
              render_state.projection = projection_kind(-1);
              set_projection();
            }).status,
            3);
}

TEST_F(Project, PrintProjectionKind) {
  reset_console();
  for (projection_kind kind : all_kinds) {
    print_projection_kind(kind);
    console_printf(",");
  }
  EXPECT_EQ(console_text(), "orthographic,perspective,fisheye,panoramic,");
}

}  // namespace
