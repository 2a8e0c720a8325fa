// The shape and light statements run from whole KEPL programs inside the
// test process: the program is parsed and interpreted, and the scene its
// last picture leaves behind is read back through the object records.
#include "base/console.h"
#include "lang/run/interpreter.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/preview.h"
#include "scene/viewing.h"
#include "prims/pictures.h"
#include "app/run_start.h"
#include "parse_support.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Runs the program; true when it parsed. The console text the run
// printed is kept.
struct program_run {
  bool parsed = false;
  // Holds the parser's messages when parsing failed, otherwise what the run printed, without
  // carriage returns.
  std::string console;
};

// Parses the text and, only if that succeeds, interprets it in this process. The scene stays
// behind in globals such as root_object_inst, which is where the tests read it. After a failed
// parse nothing is run, so those globals say nothing about this program.
program_run run_in_process(const std::string &program) {
  parsed_program p = parse_text(program);
  program_run r;
  r.parsed = p.ok;
  if (!p.ok) {
    r.console = p.console;
    return r;
  }
  register_run_start();
  // Cleared just before the run, so that console_text() afterwards holds this run's output and
  // none from earlier tests.
  reset_console();
  interpret(p.root);
  // Dropping the carriage returns lets expected texts be written with plain newlines.
  for (char c : console_text())
    if (c != '\r') r.console += c;
  return r;
}

// A picture, with the settings given, that instances the object "thing"
// (defined by the declarations given).
std::string picture_of_thing(const std::string &thing, const std::string &settings) {
  // The settings land between "with" and "is", so each must end in a semicolon and the last needs
  // a space after it, as in "cone_color = 0 1 0; ".
  return "do pic;\n" + thing + "picture pic with show_pictures = false; " + settings +
         "is\n  thing;\nend;\n";
}

// The instances of "thing": the scene's root is the picture, which holds
// one instance of thing.
std::vector<const object_inst *> thing_instances() {
  // Goes down two levels, from the root instance to the picture's declaration and from its first
  // instance to thing's declaration, then collects that list in order. A missing level gives an
  // empty result. The pointers lead into the current scene and are not owned here, so read them
  // before running another program.
  std::vector<const object_inst *> out;
  if (!root_object_inst) return out;
  const object_decl *picture = std::get<object_decl *>(root_object_inst->data);
  if (!picture || !picture->first) return out;
  const object_decl *thing = std::get<object_decl *>(picture->first->data);
  for (const object_inst *i = thing ? thing->first : nullptr; i; i = i->next) out.push_back(i);
  return out;
}

// Runs the picture of a "thing" whose body is given and returns thing's
// instances; none, after a failure, when the run printed anything.
std::vector<const object_inst *> build_thing(const std::string &body,
                                             const std::string &settings = "") {
  // The body goes straight before "end;", so it must finish with its own newline or space.
  program_run r =
      run_in_process(picture_of_thing("object thing is\n" + body + "end;\n", settings));
  EXPECT_TRUE(r.parsed);
  EXPECT_EQ(r.console, "");
  // The empty result makes the caller's ASSERT_EQ on the size stop the test before it indexes an
  // instance.
  if (!r.parsed || !r.console.empty()) return {};
  return thing_instances();
}

// Compares exactly, without a tolerance, which suits small whole numbers that should arrive
// unchanged.
bool same_vec(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The fixture takes the place of the declarations, so it has to define thing itself, with one
// statement for each kind in the order of the kinds' numbers.
TEST(ShapeStatements, EveryStatementAddsAnInstanceOfItsKind) {
  program_run r = run_in_process(picture_of_thing(
      "include '" + std::string(TSL_SOURCE_DIR) + "/tests/fixtures/every_shape.kepl';\n", ""));
  ASSERT_TRUE(r.parsed) << r.console;
  EXPECT_EQ(r.console, "");
  std::vector<const object_inst *> insts = thing_instances();
  ASSERT_EQ(insts.size(), 24u);
  // Kinds are numbered from 1 and the vector from 0, so the instance at index k - 1 must have kind
  // k.
  for (int k = 1; k <= 24; k++) EXPECT_EQ(int(insts[std::size_t(k - 1)]->kind), k) << k;
}

// Gives arguments distinct values where it can, so that a swapped pair shows up in the stored
// records.
TEST(ShapeStatements, ArgumentsArriveByPosition) {
  std::vector<const object_inst *> insts = build_thing(
      "  scalar d[1..2][1..3][1..4];\n"
      "  sphere at 1 2 3 radius 2 sweep 0 90 latitude 0 45;\n"
      "  torus at 0 0 0 axis 0 0 1 radii 1 3 sweep 10 20 tube_sweep 30 40;\n"
      "  spot_light direction 0 0 -1 brightness 2 angle 40 color 1 0 0 shadows false;\n"
      "  volume d threshold 0.25 closed true;\n");
  ASSERT_EQ(insts.size(), 4u);
  const float *sphere = insts[0]->kind_parameters;
  // Only the width of the sweep is checked, 90 - 0, which leaves the stored angles free to be
  // shifted by a common offset.
  EXPECT_EQ(sphere[1] - sphere[0], 90);
  EXPECT_EQ(sphere[3] - sphere[2], 45);
  // The torus keeps its radii as a ratio, so radii 1 3 are stored as 1/3.
  EXPECT_FLOAT_EQ(std::get<float>(insts[1]->data), 1.0f / 3);
  // The two sweeps lie one after the other: 10 opens the first pair and 40 closes the second.
  EXPECT_EQ(insts[1]->kind_parameters[0], 10);
  EXPECT_EQ(insts[1]->kind_parameters[3], 40);
  const light_data &spot = std::get<light_data>(insts[2]->data);
  EXPECT_EQ(spot.spot_angle, 40);
  EXPECT_EQ(spot.shadows, 0);
  // The volume's samples: the last dimension runs along x.
  const volume *v = std::get<::volume *>(insts[3]->data);
  // The array d[1..2][1..3][1..4] therefore gives 4 samples along x, 3 along y and 2 along z.
  EXPECT_EQ(v->density->nx, 4);
  EXPECT_EQ(v->density->ny, 3);
  EXPECT_EQ(v->density->nz, 2);
  EXPECT_FLOAT_EQ(v->threshold, 0.25f);
  EXPECT_EQ(v->closed, 1);
  // The statement leaves smooth out, so this checks its default.
  EXPECT_EQ(v->smooth, 0);
}

// The order of the statements matters: the cone comes before any colour is set, the sphere brings
// its own in a with clause, and the block follows the assignments to color and render_mode.
TEST(ShapeStatements, InstancesTakeTheirColourAndAttributes) {
  std::vector<const object_inst *> insts = build_thing(
      "  cone;\n  sphere with color = 1 0 0; end;\n"
      "  color = 0 1 1;\n  render_mode = wireframe;\n  block;\n"
      "  point_light color 0 0 1;\n",
      "cone_color = 0 1 0; ");
  ASSERT_EQ(insts.size(), 4u);
  const attributes &cone = *insts[0]->attributes;
  // No colour was set for the cone, so it is marked undefined and the picture's cone_color arrives
  // as the default instead.
  EXPECT_FALSE(cone.defined[color_attributes]);
  EXPECT_TRUE(same_vec(cone.default_color, {0, 1, 0}));
  const attributes &sphere = *insts[1]->attributes;
  EXPECT_TRUE(sphere.defined[color_attributes]);
  EXPECT_TRUE(same_vec(sphere.color, {1, 0, 0}));
  const attributes &block = *insts[2]->attributes;
  EXPECT_TRUE(same_vec(block.color, {0, 1, 1}));
  EXPECT_TRUE(block.defined[render_mode_attributes]);
  EXPECT_EQ(block.render_mode, wireframe);
  // The light's colour stays within its statement.
  EXPECT_TRUE(same_vec(insts[3]->attributes->color, {0, 0, 1}));
}

// Carries the light statements one stage further, from instances to the light sources made from
// them.
TEST(ShapeStatements, LightsAreAddedWithTheirColours) {
  std::vector<const object_inst *> insts = build_thing(
      "  distant_light direction 0 0 5 color 1 0 0;\n"
      "  origin = 1 2 3;\n  point_light brightness 2 color 0 1 0 shadows false;\n"
      "  spot_light angle 60 color 0 0 1;\n");
  ASSERT_EQ(insts.size(), 3u);
  // The light table is set up first and then filled from the scene the run left behind; the ids
  // that follow count from 1 in statement order.
  init_lighting();
  make_scene_lights();
  ASSERT_EQ(light_count(), 3);
  const light_source *distant = light_by_id(1);
  EXPECT_EQ(distant->kind, distant_source);
  expect_near(distant->color, {1, 0, 0}, 0);
  // The given direction 0 0 5 comes out at unit length.
  expect_near(distant->direction, {0, 0, 1});
  EXPECT_FLOAT_EQ(distant->brightness, 1);
  const light_source *point = light_by_id(2);
  EXPECT_EQ(point->kind, point_source);
  expect_near(point->color, {0, 1, 0}, 0);
  // The point light names no position and takes the origin assigned just before it.
  expect_near(point->position, {1, 2, 3});
  EXPECT_FLOAT_EQ(point->brightness, 2);
  EXPECT_EQ(point->shadows, 0);
  const light_source *spot = light_by_id(3);
  EXPECT_EQ(spot->kind, spot_source);
  expect_near(spot->color, {0, 0, 1}, 0);
  // The spot light gives neither direction nor brightness, so these two checks cover the defaults.
  expect_near(spot->direction, {0, 0, -1});
  EXPECT_FLOAT_EQ(spot->brightness, 1);
  // The angle is that of the full cone: 60 degrees means 30 on either side of the axis, with a
  // cosine of about 0.866.
  EXPECT_NEAR(spot->spot_cosine, std::cos(30 * 3.14159265358979 / 180), 1e-6);
  // The lights are global, so they are removed before another test runs in this process.
  clear_lights();
}

// The positions of a loop in list order.
std::vector<vec3> loop_positions(const polygon *p) {
  std::vector<vec3> out;
  for (const polygon_vertex *v = p->vertices; v; v = v->next) out.push_back(v->position);
  return out;
}

// Five points shrink to three: the second 2 0 0 repeats its neighbour, and the closing 0 0 0
// repeats the first point. The result must match a polygon written with just those three.
TEST(ShapeStatements, AConsecutiveRepeatIsDropped) {
  std::vector<const object_inst *> insts = build_thing(
      "  vector repeated[1..5] = [0 0 0  2 0 0  2 0 0  0 3 0  0 0 0];\n"
      "  vector plain[1..3] = [0 0 0  2 0 0  0 3 0];\n"
      "  polygon repeated;\n  polygon plain;\n");
  ASSERT_EQ(insts.size(), 2u);
  const polygon *a = std::get<::polygon *>(insts[0]->data);
  const polygon *b = std::get<::polygon *>(insts[1]->data);
  EXPECT_EQ(a->vertex_count, 3);
  // A null next means that the repeat did not split the outline into a second loop.
  EXPECT_EQ(a->next, nullptr);
  std::vector<vec3> va = loop_positions(a), vb = loop_positions(b);
  ASSERT_EQ(va.size(), vb.size());
  for (std::size_t i = 0; i < va.size(); i++) EXPECT_TRUE(same_vec(va[i], vb[i])) << i;
  // Equal vertex lists are not enough, because each instance also has a placement, so its origin
  // and axes are compared too.
  const trans &ta = placed_trans(insts[0]), &tb = placed_trans(insts[1]);
  EXPECT_TRUE(same_vec(ta.origin, tb.origin));
  EXPECT_TRUE(same_vec(ta.X_axis, tb.X_axis));
  EXPECT_TRUE(same_vec(ta.Y_axis, tb.Y_axis));
  EXPECT_TRUE(same_vec(ta.Z_axis, tb.Z_axis));
}

// The twelve numbers in e are pairs of vertices, hence six edges. In f the 0 separates the faces,
// giving 1 2 -3 and 4 5 6.
TEST(ShapeStatements, MeshFacesEndAtZeros) {
  std::vector<const object_inst *> insts = build_thing(
      "  vector v[1..4] = [0 0 0  1 0 0  0 1 0  1 1 0];\n"
      "  integer e[1..12] = [1 2  2 3  3 1  2 4  4 3  3 2];\n"
      "  integer f[1..7] = [1 2 -3 0 4 5 6];\n"
      "  integer g[1..4] = [1 2 3 0];\n"
      "  mesh v e f smooth true;\n  mesh v e g;\n");
  ASSERT_EQ(insts.size(), 2u);
  const mesh_data &two = *std::get<mesh_data *>(insts[0]->data);
  EXPECT_EQ(two.smooth, 1);
  EXPECT_EQ(two.mesh->vertices.size(), 4u);
  EXPECT_EQ(two.mesh->edges.size(), 6u);
  ASSERT_EQ(two.mesh->faces.size(), 2u);
  EXPECT_EQ(two.mesh->faces[0].edge_count, 3);
  // The faces share one flat list of edges; index 2 is the third edge of the first face, and its
  // minus sign must survive.
  EXPECT_EQ(two.mesh->face_edges[2], -3);
  EXPECT_EQ(two.mesh->faces[1].edge_count, 3);
  // A final 0 begins no empty face.
  EXPECT_EQ(std::get<mesh_data *>(insts[1]->data)->mesh->faces.size(), 1u);
}

// Three centres but only two strengths are given, so two metaballs are made and the third centre
// is left out.
TEST(ShapeStatements, BlobsCountTheShortestGivenArray) {
  std::vector<const object_inst *> insts = build_thing(
      "  vector c[1..3] = [0 0 0  4 0 0  8 0 0];\n  scalar s[1..2] = [2 3];\n"
      "  blob c strengths s;\n");
  ASSERT_EQ(insts.size(), 1u);
  const blob_data &blob = *std::get<blob_data *>(insts[0]->data);
  int count = 0;
  // No radii are given, so each metaball takes the default of 1.
  for (const metaball *m = blob.metaballs; m; m = m->next, count++)
    EXPECT_FLOAT_EQ(m->radius, 1);
  EXPECT_EQ(count, 2);
  // The list is in reverse order: the second centre's strength first.
  EXPECT_FLOAT_EQ(blob.metaballs->strength, 3);
}

// Covers zero radii, equal inner and outer radii, and polygons with fewer than three points. The
// plain sphere at the end must be the one instance left, which shows that the run carried on, and
// build_thing checks that nothing was printed.
TEST(ShapeStatements, DegenerateShapesAddNothing) {
  std::vector<const object_inst *> insts = build_thing(
      "  vector one[1..1] = [1 2 3];\n  vector line[1..2] = [0 0 0  1 0 0];\n"
      "  sphere radius 0;\n  ring radii 1 1;\n  torus radii 2 2;\n  cylinder radius 0;\n"
      "  polygon one;\n  shaded_polygon one one;\n  polygon line;\n  sphere;\n");
  ASSERT_EQ(insts.size(), 1u);
  EXPECT_EQ(insts[0]->kind, primitive_kind::sphere);
}

// Calls the same picture twice in one run. Each call makes two objects, the picture and inner, so
// the first takes ids 1 and 2 and the second 3 and 4.
TEST(ShapeStatements, PicturesPreviewWhatTheyReachAndDropTheRest) {
  program_run r = run_in_process(
      "do pic, pic;\npicture pic with show_pictures = false; is\n"
      "  object inner is sphere; end;\n  inner;\nend;\n");
  ASSERT_TRUE(r.parsed) << r.console;
  EXPECT_EQ(r.console, "");
  // The second call's picture and inner (ids 3 and 4) have previews; the
  // first call's, freed after it, have none.
  const object_decl *scene = std::get<object_decl *>(root_object_inst->data);
  // The scene is the picture of the last call, and its first instance is the one of inner.
  const object_decl *inner = std::get<object_decl *>(scene->first->data);
  EXPECT_EQ(scene->id, 3);
  EXPECT_EQ(inner->id, 4);
  EXPECT_NE(preview_of(3), nullptr);
  EXPECT_NE(preview_of(4), nullptr);
  EXPECT_EQ(preview_of(1), nullptr);
  EXPECT_EQ(preview_of(2), nullptr);
  EXPECT_NE(scene_view_object_inst, nullptr);
}
}  // namespace
