// Whole-program tests of picture_to_image where the picture it runs
// meets another: called from a picture's body (the view, the shapes and
// the attributes that choose how it is drawn each picture's own), and
// grabbing a picture whose window was first opened without a colour
// buffer.
#include "saved_pictures.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
tsl_result run_in(const scratch_folder &scratch, const std::string &program) {
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  return run_program({"p.kepl"}, options);
}

// A 6 x 2 picture of a lit sphere, saved raw; its declarations run the
// initial value given, a picture_to_image of a 4 x 2 picture or not.
std::string enclosing_program(const std::string &initial) {
  return "do user;\n"
         "picture src with show_pictures = false; width = 4; height = 2; is\n"
         "  sphere at 0 0 0 radius 1;\nend;\n"
         "picture user with show_pictures = false; save_pictures = true;\n"
         "  file_format = raw_format; width = 6; height = 2; render_mode = shaded; is\n"
         "  integer i = " + initial + ";\n"
         "  distant_light direction 0 -1 1;\n"
         "  sphere at 0 0 0 radius 1;\n"
         "  background = 0 0 1;\nend;\n";
}

TEST(PictureToImage, FromAPictureBodyTheEnclosingPictureKeepsItsWindowAndView) {
  scratch_folder alone, nested;
  tsl_result a = run_in(alone, enclosing_program("0"));
  tsl_result n = run_in(nested, enclosing_program("picture_to_image src"));
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(n.status, 0) << n.output;
  std::string own = alone.read("user0000.raw");
  // The nested picture counts as a frame of its own before the user's.
  std::string saved = nested.read("user0001.raw");
  EXPECT_EQ(own.size(), 36u);
  EXPECT_EQ(saved.size(), 36u);
  EXPECT_EQ(saved, own);
  EXPECT_EQ(nested.read("src0000.raw").size(), 24u);
}

// An 80 x 60 view whose body places an object of a blue parallelogram
// (a definition the nested pictures must leave alive), grabs a 24 x 12
// picture of a green parallelogram on red and shows it on a
// parallelogram at the left, then calls an object that grabs a 12 x 24
// picture of a magenta parallelogram on cyan and shows it on a
// parallelogram at the right, and last draws a yellow parallelogram.
// All three pictures look at the origin from the same eye, so a nested
// picture's shape would land in the view's empty middle; facets 0 ray
// traces, facets 8 draws in the z buffer.
std::string nested_grabs_program(int facets) {
  std::string look = "  render_mode = shaded; facets = " + std::to_string(facets) +
                     "; shading = pixel_shading;\n"
                     "  eye = 0 -10 0; lookat = 0 0 0; field_of_view = 40;\n"
                     "  show_pictures = false; save_pictures = true;\n";
  return "do view;\n"
         "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n"
         "{ Image i upright over the world's x from x0 (w wide) and z from z0\n"
         "  (h high): its first row is the picture's bottom one. }\n"
         "shader tex image integer i = 0; left scalar x0 = 0; bottom scalar z0 = 0;\n"
         "  across scalar w = 1; high scalar h = 1; return vector c = 0 0 0;\n"
         "is\n"
         "  vector p = location in world_coords;\n"
         "  c = get_image i at ((p dot (1 0 0) - x0) / w) ((p dot (0 0 1) - z0) / h);\n"
         "end;\n"
         "picture tile with width = 24; height = 12; background = 1 0 0;\n" + look +
         "is\n"
         "  paint colour (0 1 0) parallelogram at -1.2 0 -0.7 edges 1.6 0 0  0.8 0 1.4;\n"
         "end;\n"
         "picture band with width = 12; height = 24; background = 0 1 1;\n" + look +
         "is\n"
         "  paint colour (1 0 1) parallelogram at -0.8 0 -1.2 edges 1.2 0 0  0.4 0 2.4;\n"
         "end;\n"
         "object lid is\n"
         "  paint colour (0 0 1) parallelogram at 1.5 0 1 edges 1.2 0 0  0 0 1;\n"
         "end;\n"
         "object panel is\n"
         "  integer second = picture_to_image band;\n"
         "  tex image second left 1.3 bottom -0.8 across 1.5 high 1.6\n"
         "    parallelogram at 1.3 0 -0.8 edges 1.5 0 0  0 0 1.6;\n"
         "end;\n"
         "picture view with width = 80; height = 60;\n" + look +
         "is\n"
         "  integer first;\n"
         "  lid;\n"
         "  first = picture_to_image tile;\n"
         "  tex image first left -2.8 bottom -1 across 1.5 high 2\n"
         "    parallelogram at -2.8 0 -1 edges 1.5 0 0  0 0 2;\n"
         "  panel;\n"
         "  paint colour (1 1 0) parallelogram at 1.5 0 -2 edges 1.2 0 0  0 0 1;\n"
         "  background = 0 0 0;\n"  // the nested pictures set it
         "end;\n";
}

TEST(PictureToImage, PicturesGrabbedInAPictureBodyKeepTheirShapesToThemselves) {
  struct probe {
    const char *what;
    int x, y;
    int r, g, b;
  };
  const probe probes[] = {
      {"the left texture's middle: the tile's parallelogram", 11, 30, 0, 255, 0},
      {"the left texture's corner: the tile's background", 4, 19, 255, 0, 0},
      {"the right texture's middle: the band's parallelogram", 69, 30, 255, 0, 255},
      {"the right texture's corner: the band's background", 76, 22, 0, 255, 255},
      {"the shape drawn before the grabs", 69, 9, 0, 0, 255},
      {"the shape drawn after the grabs", 69, 51, 255, 255, 0},
  };
  for (int facets : {0, 8}) {
    SCOPED_TRACE("facets " + std::to_string(facets));
    scratch_folder scratch;
    std::vector<rgb_picture> saved =
        run_for_pictures(scratch, nested_grabs_program(facets),
                         {"tile0000.tga", "band0001.tga", "view0002.tga"});
    const rgb_picture &view = saved[2];
    ASSERT_EQ(view.width, 80);
    ASSERT_EQ(view.height, 60);
    EXPECT_EQ(saved[0].width, 24);
    EXPECT_EQ(saved[1].height, 24);
    for (const probe &p : probes) {
      EXPECT_EQ(view.at(p.x, p.y, 0), p.r) << p.what;
      EXPECT_EQ(view.at(p.x, p.y, 1), p.g) << p.what;
      EXPECT_EQ(view.at(p.x, p.y, 2), p.b) << p.what;
    }
    // The nested shapes would cover the middle columns; only the view's
    // background is there.
    int lit = 0;
    for (int y = 0; y < view.height; y++)
      for (int x = 24; x < 57; x++)
        if (view.at(x, y, 0) || view.at(x, y, 1) || view.at(x, y, 2)) lit++;
    EXPECT_EQ(lit, 0);
  }
}

// A 40 x 30 picture drawn with the attributes that the program's setup
// leaves in force, saved raw, and run on its own or grabbed by another
// picture twice: from its body and from an object called there.
std::string grabbed_program(bool nested, const std::string &setup, const std::string &view,
                            const std::string &shapes) {
  return std::string("do setup, ") + (nested ? "outer" : "inner") + ";\n" +
         "procedure setup is " + setup + " end;\n"
         "shader paint colour vector k = 1 1 1; return vector c = 0 0 0; is c = k; end;\n"
         "shader mirror return vector c = 0 0 0;\n"
         "  is c = (0.2 0.2 0.2) + (reflect (0.8 0.8 0.8)); end;\n"
         "picture inner with width = 40; height = 30; " + view + "\n"
         "  show_pictures = false; save_pictures = true; file_format = raw_format;\n"
         "is\n"
         "  distant_light direction 0.3 -0.2 1;\n"
         "  " + shapes + "\n"
         "end;\n"
         "object grab is integer j = picture_to_image inner; end;\n"
         "picture outer with show_pictures = false; is\n"
         "  integer i;\n"
         "  i = picture_to_image inner;\n"
         "  grab;\n"
         "end;\n";
}

int pixels_with(const rgb_picture &p, bool (*test)(int r, int g, int b)) {
  int n = 0;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      n += test(p.at(x, y, 0), p.at(x, y, 1), p.at(x, y, 2));
  return n;
}

bool not_background(int r, int g, int b) { return r || g || b; }

int pixels_differing(const rgb_picture &a, const rgb_picture &b) {
  int n = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      n += a.at(x, y, 0) != b.at(x, y, 0) || a.at(x, y, 1) != b.at(x, y, 1) ||
           a.at(x, y, 2) != b.at(x, y, 2);
  return n;
}

// A picture grabbed in another picture's body is drawn as it is at the
// top level, whatever renderer and render mode the attributes in force
// choose: the same pixels, not a point plot of its scene.
TEST(PictureToImage, APictureGrabbedInAPictureBodyIsDrawnAsAtTheTopLevel) {
  const std::string sphere_view = "projection = orthographic; field_of_view = 6; facets = ";
  const std::string shadow_view = "eye = 0 -8 6; field_of_view = 40; facets = ";
  const std::string sphere = "sphere at 0 0 0 radius 1.5;";
  const std::string shadowed =
      "sphere at 0 0 0.2 radius 0.7;\n"
      "  parallelogram at -2.5 -2.5 -1 edges 5 0 0  0 5 0;";
  const std::string mirrored =
      "paint colour (1 0 0) sphere at 0 0 0.2 radius 0.7;\n"
      "  mirror parallelogram at -2.5 -2.5 -1 edges 5 0 0  0 5 0;";
  // The sphere's silhouette, 1.5 at 50 / 6 pixels a unit across the
  // picture's diagonal, covers pi 12.5^2 pixels.
  const int disc = 491;
  // The square facing the eye 10 away, 2 wide where 10 tan 15 = 2.68
  // units make half the diagonal's 50 pixels, covers 18.7^2 pixels.
  const int square = 348;
  const std::string paint_square =
      "paint colour (0 1 0) parallelogram at -1 0 -1 edges 2 0 0  0 0 2;";
  struct grab_case {
    const char *what;
    std::string setup, view, shapes;
    int min_covered, max_covered;  // the whole coverage's bounds
    // Where shadows or a mirror change the picture, the setup without
    // them.
    const char *plain_setup;
  };
  const grab_case cases[] = {
      {"a traced sphere", "", sphere_view + "0;", sphere, disc - 20, disc + 20, nullptr},
      {"a z-buffered sphere", "", sphere_view + "8;", sphere, disc - 40, disc + 20, nullptr},
      {"a traced hidden-line sphere", "render_mode = hidden_line;", sphere_view + "0;", sphere,
       disc - 20, disc + 20, nullptr},
      {"a z-buffered hidden-line sphere", "render_mode = hidden_line;", sphere_view + "8;",
       sphere, disc - 40, disc + 80, nullptr},
      {"a traced perspective parallelogram with a shader", "", "field_of_view = 30; facets = 0;",
       paint_square, square - 20, square + 40, nullptr},
      {"a z-buffered perspective parallelogram with a shader", "",
       "field_of_view = 30; facets = 8;", paint_square, square - 20, square + 40, nullptr},
      {"a z-buffered wireframe of all edges", "render_mode = wireframe; edge_mode = all_edges;",
       sphere_view + "8;", sphere, 60, disc, nullptr},
      {"a traced shadow", "shadows = true;", shadow_view + "0;", shadowed, 400, 1200, ""},
      {"a z-buffered shadow", "shadows = true; shading = pixel_shading;", shadow_view + "8;",
       shadowed, 400, 1200, "shading = pixel_shading;"},
      {"a traced mirror", "reflections = true;", shadow_view + "0;", mirrored, 400, 1200, ""},
      {"a z-buffered mirror", "reflections = true; shading = pixel_shading;",
       shadow_view + "8;", mirrored, 400, 1200, "shading = pixel_shading;"},
  };
  for (const grab_case &c : cases) {
    SCOPED_TRACE(c.what);
    scratch_folder alone, nested;
    run_for_pictures(alone, grabbed_program(false, c.setup, c.view, c.shapes), {});
    rgb_picture top, from_body, from_object;
    ASSERT_TRUE(read_raw_picture(alone.path() + "/inne0000.raw", 40, 30, &top));
    run_for_pictures(nested, grabbed_program(true, c.setup, c.view, c.shapes), {});
    ASSERT_TRUE(read_raw_picture(nested.path() + "/inne0000.raw", 40, 30, &from_body));
    ASSERT_TRUE(read_raw_picture(nested.path() + "/inne0001.raw", 40, 30, &from_object));
    int covered = pixels_with(top, not_background);
    EXPECT_GE(covered, c.min_covered);
    EXPECT_LE(covered, c.max_covered);
    EXPECT_EQ(pixels_with(from_body, not_background), covered);
    EXPECT_EQ(pixels_with(from_object, not_background), covered);
    EXPECT_EQ(pixels_differing(from_body, top), 0);
    EXPECT_EQ(pixels_differing(from_object, top), 0);
    if (!c.plain_setup) continue;
    // The shadow or the reflection shows on the floor.
    scratch_folder without;
    rgb_picture plain;
    run_for_pictures(without, grabbed_program(false, c.plain_setup, c.view, c.shapes), {});
    ASSERT_TRUE(read_raw_picture(without.path() + "/inne0000.raw", 40, 30, &plain));
    EXPECT_GT(pixels_differing(top, plain), 20);
  }
}

TEST(PictureToImage, APictureFirstShownWithoutABufferIsGrabbedInColour) {
  scratch_folder scratch;
  tsl_result r = run_in(scratch,
                        "do pic, check;\n"
                        "picture pic with width = 4; height = 4; background = 0.2 0.4 0.6; is end;\n"
                        "procedure check is integer b; b = picture_to_image pic;\n"
                        "  writeln (get_image b at 0.5 0.5); end;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("running...\n0.2000 0.4000 0.6000\n"), std::string::npos) << r.output;
}
}  // namespace
