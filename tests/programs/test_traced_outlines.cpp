// Ray-traced planar pieces against their exact outlines: polygons whose
// vertices float rounding leaves just off one plane, and triangles that
// share an edge the pixel rays run along, alone and in a mesh.
#include "saved_pictures.h"
#include "test_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
const int bg[3] = {25, 51, 76};  // 0.1 0.2 0.3, truncated

bool background_at(const rgb_picture &p, int x, int y) {
  return p.at(x, y, 0) == bg[0] && p.at(x, y, 1) == bg[1] && p.at(x, y, 2) == bg[2];
}

using pt = v3;

// The perspective view from eye towards lookat with z up, its field of
// view across the picture's diagonal: a world point's place in pixels.
struct view {
  pt eye, forward, right, up;
  double scale;
  int w, h;
  view(pt e, pt lookat, double fov, int width, int height) : eye(e), w(width), h(height) {
    forward = unit(sub(lookat, e));
    right = unit(cross(forward, {0, 0, 1}));
    up = cross(right, forward);
    scale = std::sqrt(double(w * w + h * h)) * 0.5 / std::tan(fov * M_PI / 360);
  }
  void place(pt p, double &px, double &py) const {
    pt q = sub(p, eye);
    double depth = dot(q, forward);
    px = w / 2 + scale * dot(q, right) / depth;
    py = h / 2 - scale * dot(q, up) / depth;
  }
};

// The outline (a closed loop of pixel places) by the even-odd rule, and
// the distance to its nearest edge.
bool inside_outline(const std::vector<double> &xs, const std::vector<double> &ys, double x,
                    double y) {
  bool in = false;
  for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
    if ((ys[i] > y) != (ys[j] > y) &&
        x < xs[j] + (xs[i] - xs[j]) * (y - ys[j]) / (ys[i] - ys[j]))
      in = !in;
  return in;
}

double edge_distance(const std::vector<double> &xs, const std::vector<double> &ys, double x,
                     double y) {
  double best = 1e30;
  for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) {
    double ex = xs[i] - xs[j], ey = ys[i] - ys[j];
    double len2 = ex * ex + ey * ey;
    double s = len2 > 0 ? ((x - xs[j]) * ex + (y - ys[j]) * ey) / len2 : 0;
    s = std::fmax(0, std::fmin(1, s));
    best = std::fmin(best, std::hypot(x - xs[j] - s * ex, y - ys[j] - s * ey));
  }
  return best;
}

// Every pixel more than a pixel from the outline of the points (seen in
// the view) is covered exactly when it lies inside it; the count of
// pixels that break this is returned, and of those covered.
int outline_mismatches(const rgb_picture &p, const view &v, const std::vector<pt> &outline,
                       int &covered) {
  std::vector<double> xs, ys;
  for (pt q : outline) {
    double px, py;
    v.place(q, px, py);
    xs.push_back(px);
    ys.push_back(py);
  }
  int wrong = 0;
  covered = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      bool drawn = !background_at(p, x, y);
      covered += drawn;
      if (edge_distance(xs, ys, x, y) <= 1) continue;
      wrong += drawn != inside_outline(xs, ys, x, y);
    }
  return wrong;
}

std::string picture(const std::string &settings, const std::string &units,
                    const std::string &body) {
  return "do scene;\n" + units +
         "picture scene with\n\tsave_pictures = true;\n\tshow_pictures = false;\n"
         "\tbackground = 0.1 0.2 0.3;\n\trender_mode = shaded;\n\tfacets = 0;\n" +
         settings + "is\n" + body + "end;\n";
}

std::string number(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", d);
  return text;
}

// The eight-pointed star in the plane y = tilt z.
std::vector<pt> star(double tilt) {
  const double xz[8][2] = {{1, 0},  {0.3, 0.3},   {0, 1},  {-0.3, 0.3},
                           {-1, 0}, {-0.3, -0.3}, {0, -1}, {0.3, -0.3}};
  std::vector<pt> points;
  for (const auto &c : xz) points.push_back({c[0], tilt * c[1], c[1]});
  return points;
}

std::string vector_array(const std::string &name, const std::vector<pt> &points) {
  std::string text = "\tvector " + name + "[1.." + std::to_string(points.size()) + "] = [";
  for (std::size_t i = 0; i < points.size(); i++)
    text += (i ? "  " : "") + number(points[i].x) + " " + number(points[i].y) + " " +
            number(points[i].z);
  return text + "];\n";
}

struct star_case {
  double tilt;
  bool shaded;
};

class TracedStar : public ::testing::TestWithParam<star_case> {};

// Rounding leaves most of these tilts' vertices just off the plane of the
// first three; the picture must still be the star.
TEST_P(TracedStar, CoversItsExactOutline) {
  const star_case c = GetParam();
  std::vector<pt> points = star(c.tilt);
  std::vector<pt> loop = points;
  loop.push_back(points[0]);
  std::string arrays = vector_array("v", loop);
  std::string shape = "\tpolygon v with color = 1 1 1; end;\n";
  if (c.shaded) {
    arrays += vector_array("n", std::vector<pt>(loop.size(), pt{0, -1, c.tilt}));
    shape = "\tshaded_polygon v n with color = 1 1 1; end;\n";
  }
  const int size = 120;
  scratch_folder scratch;
  std::vector<rgb_picture> p = run_for_pictures(
      scratch,
      picture("\twidth = 120;\n\theight = 120;\n\teye = 0 -10 3;\n\tlookat = 0 0 0;\n"
              "\tfield_of_view = 20;\n",
              "object shape is\n" + arrays + shape + "end;\n",
              "\tdistant_light direction 0 -1 " + number(c.tilt) + ";\n\tshape;\n"),
      {"scen0000.tga"});
  ASSERT_EQ(p[0].width, size);
  int covered = 0;
  EXPECT_EQ(outline_mismatches(p[0], view({0, -10, 3}, {0, 0, 0}, 20, size, size), points,
                               covered),
            0);
  EXPECT_GT(covered, 1000);
}

INSTANTIATE_TEST_SUITE_P(Tilts, TracedStar,
                         ::testing::Values(star_case{0.1, false}, star_case{0.3, false},
                                           star_case{0.375, false}, star_case{0.7, false},
                                           star_case{0.5, false}, star_case{2, false},
                                           star_case{0.3, true}, star_case{0.7, true}));

const char *const edge_view =
    "\twidth = 64;\n\theight = 48;\n\teye = 0 -12 6;\n\tlookat = 0 0 0;\n"
    "\tfield_of_view = 60;\n";

// The middle column's rays lie in the plane of the edge the two triangles
// share: the pair still covers the outline of the triangle they make.
TEST(TracedEdges, TrianglesSharingAnEdgeLeaveNoCrack) {
  scratch_folder scratch;
  std::vector<rgb_picture> p = run_for_pictures(
      scratch,
      picture(edge_view, "",
              "\tdistant_light direction 0 -1 1;\n"
              "\ttriangle (-4 -4 0) (0 -4 0) (0 4 0) with color = 1 1 1; end;\n"
              "\ttriangle (0 -4 0) (4 -4 0) (0 4 0) with color = 1 1 1; end;\n"),
      {"scen0000.tga"});
  ASSERT_EQ(p[0].width, 64);
  int covered = 0;
  EXPECT_EQ(outline_mismatches(p[0], view({0, -12, 6}, {0, 0, 0}, 60, 64, 48),
                               {{-4, -4, 0}, {4, -4, 0}, {0, 4, 0}}, covered),
            0);
  // The shared edge itself, between the rows the outline covers there.
  int first = -1, last = -1;
  for (int y = 0; y < 48; y++)
    if (!background_at(p[0], 31, y) && !background_at(p[0], 33, y)) {
      if (first < 0) first = y;
      last = y;
    }
  ASSERT_GE(first, 0);
  for (int y = first; y <= last; y++) EXPECT_FALSE(background_at(p[0], 32, y)) << y;
}

// A height field of n x n cells over -4..4, flat along its rim, seen
// along its grid lines: from above, every ray inside its square meets it.
void expect_height_field_without_crack(int n) {
  std::vector<pt> vertices;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      bool rim = i == 0 || j == 0 || i == n || j == n;
      double height = std::round(300 * std::sin(1.7 * i + 2.3 * j)) / 1000;
      vertices.push_back({8.0 * i / n - 4, 8.0 * j / n - 4, rim ? 0 : height});
    }
  auto id = [&](int i, int j) { return i * (n + 1) + j + 1; };
  // Neighbouring cells share their edge, numbered from its lower vertex.
  std::string edges, faces;
  int edge_count = 0, face_count = 0;
  std::map<std::pair<int, int>, int> numbers;
  auto edge = [&](int a, int b) {
    std::pair<int, int> key{std::min(a, b), std::max(a, b)};
    int &number = numbers[key];
    if (!number) {
      edges += " " + std::to_string(key.first) + " " + std::to_string(key.second);
      number = ++edge_count;
    }
    return a == key.first ? number : -number;
  };
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int e1 = edge(id(i, j), id(i + 1, j)), e2 = edge(id(i + 1, j), id(i + 1, j + 1));
      int e3 = edge(id(i + 1, j + 1), id(i, j + 1)), e4 = edge(id(i, j + 1), id(i, j));
      faces += " " + std::to_string(e1) + " " + std::to_string(e2) + " " + std::to_string(e3) +
               " " + std::to_string(e4) + " 0";
      face_count += 5;
    }
  std::string units = "object field is\n" + vector_array("v", vertices) + "\tinteger e[1.." +
                      std::to_string(2 * edge_count) + "] = [" + edges + "];\n\tinteger f[1.." +
                      std::to_string(face_count) + "] = [" + faces +
                      "];\n\tmesh v e f;\nend;\n";
  scratch_folder scratch;
  std::vector<rgb_picture> p = run_for_pictures(
      scratch,
      picture(edge_view, units, "\tdistant_light direction 0 -1 1;\n\tfield with color = 1 1 1; end;\n"),
      {"scen0000.tga"});
  ASSERT_EQ(p[0].width, 64);
  int covered = 0;
  EXPECT_EQ(outline_mismatches(p[0], view({0, -12, 6}, {0, 0, 0}, 60, 64, 48),
                               {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}, covered),
            0);
  EXPECT_GT(covered, 500);
}

// The field of 8 x 8 cells, and one of 64 x 64 whose many small
// triangles its triangle octree sorts into cells below level 5.
TEST(TracedEdges, HeightFieldSeenAlongItsGridLinesLeavesNoCrack) {
  for (int n : {8, 64}) {
    SCOPED_TRACE(n);
    expect_height_field_without_crack(n);
  }
}

}  // namespace
