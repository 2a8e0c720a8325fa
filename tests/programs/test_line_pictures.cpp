// Whole point-plot and wireframe pictures, saved headless and read back:
// checked against the projections of the shapes' edges computed here, by
// what must and must not be lit, and by reruns.
#include "program_cases.h"
#include "test_vectors.h"
#include "tsl_runner.h"
#include "unit/image_reader.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A perspective camera at eye looking at lookat with z up, on a w x h
// picture of the headless 1024 x 768 screen with aspect_ratio 0.75 (square
// pixels): camera x right, y forward, z up; pixel offsets from the
// centre truncated towards zero, as the picture's pixels are.
struct camera {
  v3 eye, right, forward, up;
  double scale, cx, cy;
  camera(v3 e, v3 lookat, double fov, int w, int h) : eye(e) {
    forward = unit(sub(lookat, e));
    right = unit(cross(forward, v3{0, 0, 1}));
    up = cross(right, forward);
    double diagonal = std::sqrt(double(w) * w + double(h) * h);
    scale = diagonal * 0.5 / std::tan(fov * 0.5 * M_PI / 180);
    cx = w / 2, cy = h / 2;
  }
  void project(v3 p, double &px, double &py) const {
    v3 d = sub(p, eye);
    double x = dot(d, right), y = dot(d, forward), z = dot(d, up);
    px = cx + std::trunc(x / y * scale);
    py = cy - std::trunc(z / y * scale);
  }
};

struct segment2 {
  double x0, y0, x1, y1;
};

double distance_to_segment(double px, double py, const segment2 &s) {
  double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / len2, 0.0, 1.0) : 0;
  double ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

bool lit(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) || p.at(x, y, 1) || p.at(x, y, 2);
}

int lit_count(const rgb_picture &p) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) n += lit(p, x, y);
  return n;
}

class LinePictures : public ::testing::Test {
 protected:
  void SetUp() override { scratch.write("tslrc", "search_path = " + source_dir() + "\n"); }
  // Runs a picture named "scene" of the settings and body given and reads
  // its saved file.
  rgb_picture run(const std::string &settings, const std::string &body, int w = 200,
                  int h = 150) {
    scratch.write("p.kepl", "do scene;\npicture scene with\n\twidth = " + std::to_string(w) +
                                ";\n\theight = " + std::to_string(h) +
                                ";\n\tsave_pictures = true;\n\tshow_pictures = false;\n" +
                                settings + "is\n" + body + "end;\n");
    tsl_run_options options;
    options.cwd = scratch.path();
    tsl_result r = run_program({"p.kepl"}, options);
    EXPECT_EQ(r.status, 0) << r.output;
    rgb_picture picture;
    EXPECT_TRUE(read_targa_picture(scratch.path() + "/scen0000.tga", &picture)) << r.output;
    return picture;
  }
  scratch_folder scratch;
};

const char *const cube_view =
    "\trender_mode = wireframe;\n\tedge_mode = all_edges;\n"
    "\teye = 4 -6 3;\n\tlookat = 0 0 0;\n\tfield_of_view = 60;\n";

TEST_F(LinePictures, AllEdgesCubeDrawsItsTwelveEdgesWhereTheyProject) {
  rgb_picture p = run(cube_view, "\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n");
  camera cam(v3{4, -6, 3}, v3{0, 0, 0}, 60, 200, 150);
  std::vector<segment2> edges;
  for (int axis = 0; axis < 3; axis++)
    for (int a = -1; a <= 1; a += 2)
      for (int b = -1; b <= 1; b += 2) {
        double c[3][2] = {{-1, 1}, {double(a), double(a)}, {double(b), double(b)}};
        v3 ends[2];
        for (int k = 0; k < 2; k++) {
          double q[3];
          q[axis] = c[0][k];
          q[(axis + 1) % 3] = c[1][k];
          q[(axis + 2) % 3] = c[2][k];
          ends[k] = v3{q[0], q[1], q[2]};
        }
        segment2 s;
        cam.project(ends[0], s.x0, s.y0);
        cam.project(ends[1], s.x1, s.y1);
        edges.push_back(s);
      }
  ASSERT_EQ(edges.size(), 12u);
  int lit_pixels = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      if (!lit(p, x, y)) continue;
      lit_pixels++;
      double best = 1e9;
      for (const segment2 &s : edges) best = std::min(best, distance_to_segment(x, y, s));
      EXPECT_LE(best, 1.0 + 1e-9) << x << "," << y;
    }
  EXPECT_GT(lit_pixels, 100);
  // Every edge is drawn along its whole length.
  for (const segment2 &s : edges)
    for (double t = 0.05; t < 1; t += 0.1) {
      double x = s.x0 + t * (s.x1 - s.x0), y = s.y0 + t * (s.y1 - s.y0);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++)
          found = lit(p, int(std::floor(x)) + dx, int(std::floor(y)) + dy);
      EXPECT_TRUE(found) << s.x0 << "," << s.y0 << " t " << t;
    }
}

TEST_F(LinePictures, ItemOutsideTheViewDrawsNothing) {
  rgb_picture p = run(cube_view, "\tsphere at 4 -12 3 radius 1;\n\tblock at 20 0 0;\n");
  EXPECT_EQ(lit_count(p), 0);
}

TEST_F(LinePictures, BackgroundShowsWhereNothingIsDrawn) {
  rgb_picture p = run(std::string(cube_view) + "\tbackground = 0.2 0.4 0.6;\n",
                      "\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n");
  EXPECT_EQ(p.at(0, 0, 0), 51);
  EXPECT_EQ(p.at(0, 0, 1), 102);
  EXPECT_EQ(p.at(0, 0, 2), 153);
}

TEST_F(LinePictures, ShadedAttributeInsideAWireframePictureStillDrawsWireframe) {
  const std::string body = "\tsphere at 0 0 0 radius 1.5";
  rgb_picture plain = run(cube_view, body + ";\n");
  rgb_picture shaded =
      run(cube_view, body + " with render_mode = shaded; shading = pixel_shading; end;\n");
  EXPECT_GT(lit_count(plain), 100);
  EXPECT_EQ(plain.rgb, shaded.rgb);
}

TEST_F(LinePictures, RerunsAreByteIdentical) {
  const char *body =
      "\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n"
      "\tcylinder from 1.5 1 -1 to 1.5 1 1 radius 0.5 with color = 1 0.5 0; end;\n"
      "\tsphere at -2 1 0.5 radius 0.7 with edge_mode = outline; end;\n";
  rgb_picture first = run(cube_view, body);
  rgb_picture second = run(cube_view, body);
  EXPECT_GT(lit_count(first), 100);
  EXPECT_EQ(first.rgb, second.rgb);
}

TEST_F(LinePictures, PointPlotLightsOnlyScatteredPoints) {
  rgb_picture points = run(
      "\trender_mode = pointplot;\n\teye = 4 -6 3;\n\tlookat = 0 0 0;\n",
      "\tsphere at 0 0 0 radius 1.5;\n");
  rgb_picture edges = run(cube_view, "\tsphere at 0 0 0 radius 1.5;\n");
  int n = lit_count(points);
  EXPECT_GT(n, 10);
  EXPECT_LT(n, lit_count(edges) / 4);
  // Every point lit in point plot lies on the wireframe's drawing.
  for (int y = 0; y < points.height; y++)
    for (int x = 0; x < points.width; x++)
      if (lit(points, x, y)) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; dy++)
          for (int dx = -1; dx <= 1 && !near; dx++) near = lit(edges, x + dx, y + dy);
        EXPECT_TRUE(near) << x << "," << y;
      }
}

TEST_F(LinePictures, MinFeatureSizeDrawsSmallItemsAsTheirBoundingBox) {
  // Beside a cube large enough to be drawn, so the scene's group is
  // opened.
  const std::string cube = "\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n";
  const std::string white = " with color = 1 1 1; end;\n";
  rgb_picture small = run(std::string(cube_view) + "\tmin_feature_size = 0.1;\n",
                          cube + "\tsphere at 2 0 0 radius 0.05" + white);
  rgb_picture box = run(cube_view, cube + "\tblock at 1.95 -0.05 -0.05 edges 0.1 0 0  0 0.1 0  0 0 0.1" + white);
  rgb_picture sphere = run(cube_view, cube + "\tsphere at 2 0 0 radius 0.05" + white);
  EXPECT_NE(sphere.rgb, box.rgb);
  EXPECT_GT(lit_count(box), 0);
  EXPECT_EQ(small.rgb, box.rgb);
}

TEST_F(LinePictures, AntialiasedWireframeBlendsItsEdges) {
  const char *body = "\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n";
  rgb_picture plain = run(cube_view, body);
  rgb_picture smooth = run(std::string(cube_view) + "\tantialiasing = true;\n", body);
  bool partial = false;
  for (std::size_t i = 0; i < smooth.rgb.size(); i++)
    if (smooth.rgb[i] != 0 && smooth.rgb[i] != 255) partial = true;
  EXPECT_TRUE(partial);
  EXPECT_NE(plain.rgb, smooth.rgb);
}

// Every projection draws a cube in front of the eye, and keeps to the
// picture.
struct projection_case {
  const char *name;
  const char *settings;
};
const projection_case projection_cases[] = {
    {"orthographic", "\tprojection = orthographic;\n\tfield_of_view = 6;\n"},
    {"perspective", "\tprojection = perspective;\n"},
    {"fisheye", "\tprojection = fisheye;\n\tfield_of_view = 120;\n"},
    {"wide fisheye", "\tprojection = fisheye;\n\tfield_of_view = 270;\n"},
    {"panoramic", "\tprojection = panoramic;\n\tfield_of_view = 120;\n"},
};
void check_projection(const projection_case &c) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", std::string("do scene;\npicture scene with\n\twidth = 120;\n"
                                      "\theight = 90;\n\tsave_pictures = true;\n"
                                      "\tshow_pictures = false;\n\trender_mode = wireframe;\n"
                                      "\teye = 4 -6 3;\n\tlookat = 0 0 0;\n") +
                              c.settings +
                              "is\n\tblock at -1 -1 -1 edges 2 0 0  0 2 0  0 0 2;\n"
                              "\tsphere at 0 -9 0 radius 1;\nend;\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({"p.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  rgb_picture p;
  ASSERT_TRUE(read_targa_picture(scratch.path() + "/scen0000.tga", &p));
  EXPECT_GT(lit_count(p), 20) << c.name;
}
CASE_TABLE(Projections, LinePictureProjections, projection_cases, check_projection);
}  // namespace

namespace {
// Orthographic views of a white shape 4 units across the 250-pixel
// diagonal: one unit is 62.5 pixels.
const char *const side_view =
    "\trender_mode = wireframe;\n\tprojection = orthographic;\n\tfield_of_view = 4;\n"
    "\teye = 0 -10 0;\n\tlookat = 0 0 0;\n";
const char *const tilted_view =
    "\trender_mode = wireframe;\n\tprojection = orthographic;\n\tfield_of_view = 4;\n"
    "\teye = 0 -10 5;\n\tlookat = 0 0 0;\n";

bool has_value(const rgb_picture &p, int value) {
  for (uint8_t b : p.rgb)
    if (b == value) return true;
  return false;
}

TEST_F(LinePictures, SphereOutlineIsFullOnItsRimAndHalfOnItsFeatureLines) {
  const char *sphere = "\tsphere at 0 0 0 radius 1 with color = 1 1 1; end;\n";
  rgb_picture p = run(std::string(side_view) + "\tedge_mode = outline;\n", sphere);
  // Half colour along the equator (the centre row) and the quarter line
  // seen edge on (the centre column), near the centre.
  for (int k = -20; k <= 20; k += 5) {
    EXPECT_EQ(p.at(100 + k, 75, 0), 127) << k;
    EXPECT_EQ(p.at(100, 75 + k, 0), 127) << k;
  }
  // Full colour on the rim: every lit pixel 60 or more pixels from the
  // centre, and the rim reaches every direction.
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      if (!lit(p, x, y)) continue;
      double r = std::hypot(x - 100.0, y - 75.0);
      // Away from where the equator and the quarter line meet it.
      bool feature = std::abs(x - 100) <= 2 || std::abs(y - 75) <= 2;
      if (r > 60 && !feature) {
        EXPECT_EQ(p.at(x, y, 0), 255) << x << "," << y;
      }
      EXPECT_LE(r, 64) << x << "," << y;
    }
  EXPECT_EQ(p.at(100 + 62, 75, 0) | p.at(100 + 61, 75, 0) | p.at(100 + 63, 75, 0), 255);
  rgb_picture s = run(std::string(side_view) + "\tedge_mode = silhouette;\n", sphere);
  EXPECT_FALSE(has_value(s, 127));
  EXPECT_GT(lit_count(s), 300);
  EXPECT_EQ(p.at(100, 75, 0), 127);
  EXPECT_EQ(s.at(100, 75, 0), 0);
}

TEST_F(LinePictures, CylinderSilhouetteIsTwoSideLinesAndItsRims) {
  const char *cylinder = "\tcylinder from 0 0 -1 to 0 0 1 radius 1 with color = 1 1 1; end;\n";
  rgb_picture p = run(std::string(tilted_view) + "\tedge_mode = silhouette;\n", cylinder);
  EXPECT_FALSE(has_value(p, 127));
  // The middle row crosses the two side lines only, 62.5 pixels either
  // side of the centre.
  std::vector<int> xs;
  for (int x = 0; x < p.width; x++)
    if (lit(p, x, 75)) xs.push_back(x);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], 100 - 62.5, 1.5);
  EXPECT_NEAR(xs[1], 100 + 62.5, 1.5);
  // The rims: lit above and below the centre, on the axis.
  bool top = false, bottom = false;
  for (int y = 0; y < 75; y++) top = top || lit(p, 100, y);
  for (int y = 76; y < p.height; y++) bottom = bottom || lit(p, 100, y);
  EXPECT_TRUE(top);
  EXPECT_TRUE(bottom);
  // All edges draws the side's other lines too.
  rgb_picture all = run(std::string(tilted_view) + "\tedge_mode = all_edges;\n", cylinder);
  int crossings = 0;
  for (int x = 0; x < all.width; x++) crossings += lit(all, x, 75);
  EXPECT_GT(crossings, 2);
}
}  // namespace

namespace {
// The example that ./setup.sh runs: headless it saves its picture in the
// current folder.
TEST(WireframeExample, SavesItsPictureInTheCurrentFolder) {
  scratch_folder scratch;
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  tsl_run_options options;
  options.cwd = scratch.path();
  tsl_result r = run_program({source_dir() + "/examples/wireframe.kepl"}, options);
  ASSERT_EQ(r.status, 0) << r.output;
  rgb_picture p;
  ASSERT_TRUE(read_targa_picture(scratch.path() + "/wire0000.tga", &p)) << r.output;
  EXPECT_EQ(p.width, 480);
  EXPECT_EQ(p.height, 360);
  int coloured = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) coloured += p.at(x, y, 0) > 100;
  EXPECT_GT(coloured, 1000);
}
}  // namespace
