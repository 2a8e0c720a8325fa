// Shadow rays that meet only shaders giving black inside a shadow ray ask
// only whether anything lies before the light: the picture is the one
// that shading what each shadow ray meets gives, byte for byte.
#include "saved_pictures.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// Three lights; a checker floor, two mirrors and rows of shiny spheres,
// the upper row shadowing the lower, all with shaders that give black
// inside a shadow ray. The picture is drawn three times: as it is; with
// the lower row's shader adding its location times zero, which gives
// the same colours but is not known to give black (the location might
// be NaN), so that shadow rays must shade what they meet; and without
// shadows.
// A shader of a highlight and a reflection, its colour ending with the
// term given.
std::string shiny(const std::string &name, const std::string &term) {
  return "shader " + name + " tint vector tint = 0.8 0.3 0.2; return vector c = 0 0 0; is\n"
         "\tvector n = normal; vector d = direction; vector r = d - n * (2 * (d dot n));\n"
         "\tvector lit = ambient_color; vector highlight = 0 0 0; vector l; vector arriving;\n"
         "\tinteger i;\n"
         "\tfor i = 1 .. light_number do\n"
         "\t\tl = light_direction i; arriving = light_intensity i;\n"
         "\t\tlit = lit + arriving * (larger 0 (n dot l));\n"
         "\t\thighlight = highlight + arriving * (0.5 * ((larger 0 (r dot l)) ^ 40));\n"
         "\tend;\n"
         "\tc = tint * lit + highlight + (reflect (0.3 0.3 0.3))" + term + ";\n"
         "end;\n";
}

// The scene's objects, the lower row of spheres with the shader given.
std::string things(const std::string &name, const std::string &lower_row) {
  return "object " + name + " is\n"
         "\tinteger i;\n"
         "\tchecker size 2 plane at 0 0 -1;\n"
         "\tmirror sphere at -2.5 1 0.6 radius 1.5;\n"
         "\tmirror sphere at 2.5 2 0.6 radius 1.5;\n"
         "\tfor i = -3 .. 3 do\n"
         "\t\t" + lower_row + " tint (0.3 0.5 0.8) sphere at (i * 1.2) -2 -0.4 radius 0.55;\n"
         "\t\tshiny sphere at (i * 1.2) -1.2 (0.9 + 0.2 * i) radius 0.35;\n"
         "\tend;\n"
         "end;\n";
}

std::string mirrors_program() {
  const std::string scene =
      "\tpoint_light brightness 20 with transform (8 -8 14) (1 0 0) (0 1 0) (0 0 1); end;\n"
      "\tpoint_light brightness 12 with transform (-9 -4 10) (1 0 0) (0 1 0) (0 0 1); end;\n"
      "\tdistant_light direction 0.3 -0.2 1 brightness 0.4;\n"
      "\t";
  const std::string view =
      "\twidth = 120; height = 90; background = 0.2 0.3 0.5; render_mode = shaded; facets = 0;\n"
      "\treflections = true; eye = 0 -12 6; lookat = 0 0 0; field_of_view = 60.5;\n"
      "\tsave_pictures = true; show_pictures = false;\n";
  return "do any_hit, nearest, unshadowed;\n" + shiny("shiny", "") +
         "shader mirror return vector c = 0 0 0; is\n"
         "\tc = (reflect (0.85 0.85 0.9)) + ambient_color * 0.1;\n"
         "end;\n"
         "shader checker size scalar size = 1; return vector c = 0 0 0; is\n"
         "\tvector p = location / size + (1000 1000 1000);\n"
         "\tinteger squares = trunc (p dot (1 0 0)) + trunc (p dot (0 1 0));\n"
         "\tscalar odd = squares mod 2; integer i; vector lit = ambient_color;\n"
         "\tfor i = 1 .. light_number do\n"
         "\t\tlit = lit + (light_intensity i) * (larger 0 (normal dot (light_direction i)));\n"
         "\tend;\n"
         "\tc = ((0.12 0.12 0.12) + (0.48 0.48 0.48) * odd) * lit;\n"
         "end;\n" +
         shiny("unproved", " + location * 0") +
         things("things", "shiny") + things("things_unproved", "unproved") +
         "picture any_hit with\n" +
         view + "\tshadows = true;\nis\n" + scene + "things;\nend;\n"
         "picture nearest with\n" +
         view + "\tshadows = true;\nis\n" + scene + "things_unproved;\nend;\n"
         "picture unshadowed with\n" +
         view + "\tshadows = false;\nis\n" + scene + "things;\nend;\n";
}

TEST(BlackShadowShaders, AnyHitShadowsGiveTheShadedPicture) {
  scratch_folder scratch;
  std::vector<rgb_picture> p = run_for_pictures(
      scratch, mirrors_program(), {"any_0000.tga", "near0001.tga", "unsh0002.tga"});
  ASSERT_EQ(p[0].width, 120);
  ASSERT_EQ(p[0].height, 90);
  EXPECT_TRUE(p[0].rgb == p[1].rgb);
  // The shadows are there to be seen.
  int shadowed = 0;
  for (std::size_t i = 0; i < p[0].rgb.size(); i++) shadowed += p[0].rgb[i] != p[2].rgb[i];
  EXPECT_GT(shadowed, 1000);
}
}  // namespace
