// Whole-program tests of the shaded point's built-ins: the set_
// procedures and the functions that read the point back, and the stops
// of the shading built-ins outside a renderer.
#include "program_cases.h"
#include "tsl_runner.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// One whole program and what its run must give. The tables below fill this by position, so a new
// or moved field means changing every entry. The second unnamed namespace in this file is the same
// one reopened, so its tables use this type too.
struct run_case {
  const char *name;
  std::string program;
  // 0 when the program runs to its end, 255 in the cases that a built-in stops with an error.
  int status;
  std::string output;  // what follows "running..."
};

// Each case gets its own folder, so nothing a program leaves behind can reach the next one. The
// output is compared as a whole, so the order of lines and repeated lines count. Both checks are
// EXPECT, so a case with the wrong output still reports its status.
void check_run(const run_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program, "");
  EXPECT_EQ(run_output(r), c.output) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

// The body follows "is" directly, so it may begin with declarations, and its last line must end in
// a newline. Cases that need a global, a shader or a second procedure spell out the whole program
// instead.
std::string program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

// A std::string rather than a literal, so a case can join it to earlier output with +. It has to
// stay above the tables, which copy it while the namespace's objects are initialised in order.
const std::string outside_renderer =
    "Error - shading functions may not be called\n"
    "        except in shaders which may be invoked\n"
    "        only by the renderer.\n";

// A one-pixel picture of the probe under a light that a sphere above it
// shades when shadows are on.
std::string lights_picture(const std::string &name, const std::string &shadows) {
  // The eye's ray meets the probe at 0 -1 0. From there the ray towards the light runs up z at
  // distance 1 from the axis of the upper sphere, inside its radius of 1.5, so it is blocked at
  // about z = 1.88. One pixel means the shader prints its lines once for each picture.
  return "picture " + name + " with width = 1; height = 1; render_mode = shaded;\n"
         "  facets = 0; shadows = " + shadows + "; show_pictures = false; save_pictures = false;\n"
         "  eye = 0 -5 0; lookat = 0 0 0; is\n"
         "  distant_light direction 0 0 1 brightness 0.5;\n"
         "  sphere at 0 0 3 radius 1.5;\n  probe sphere at 0 0 0 radius 1;\nend;\n";
}
// Unlike the message above, this one does not stop the run: the call still yields a zero vector,
// the next statements print and the status is 0.
const std::string out_of_range = "Error - id index out of range\n";

// Some expected values need working out. The sum of the three vectors is 1 2 3 + 0 0 1 + 0 0 0 = 1
// 2 4, as the direction was never set. noisy receives i + 1 = 3 and prints it before
// light_direction stops the run. floor_probe asks for the light in a declaration, so a blocking
// sphere prints its shadow line ahead of that point's floor line. In the last case "past " is
// already written when the id message appears, and that message comes twice with shadows on.
const run_case shaded_point_cases[] = {
    {"a location set in world coordinates reads back",
     program("  set_location 1 2 3;\n  writeln location;\n"
             "  writeln location in world_coords;\n"),
     0, "1.0000 2.0000 3.0000\n1.0000 2.0000 3.0000\n"},
    {"a normal is normalised",
     program("  set_normal in world_coords 0 0 2;\n  writeln normal;\n"), 0,
     "0.0000 0.0000 1.0000\n"},
    {"a direction and a distance",
     program("  set_direction 0 3 0;\n  set_distance 2.5;\n"
             "  writeln direction ' ' distance;\n"),
     0, "0.0000 3.0000 0.0000 2.5000\n"},
    {"the ray levels outside any ray",
     program("  writeln inside_glass ' ' shadow_ray ' ' reflection_level ' '"
             " refraction_level;\n"),
     0, "false false 0 0\n"},
    {"the system read from a local, a parameter and a global, or left to its default",
     "do main;\ncoords_kind g = world_coords;\n"
     "procedure show coords_kind k; is writeln location in k; end;\n"
     "procedure main is\n  coords_kind m = world_coords;\n"
     "  set_location 1 2 3;\n  set_normal 0 0 2;\n"
     "  writeln location in m;\n  show m;\n  writeln location in g;\n"
     "  writeln (location in m) + (normal in g) + (direction);\nend;\n",
     0, "1.0000 2.0000 3.0000\n1.0000 2.0000 3.0000\n1.0000 2.0000 3.0000\n"
        "1.0000 2.0000 4.0000\n"},
    {"the system given as a constant, a caller's variable and a global, and each again",
     "do main;\ncoords_kind g = world_coords;\n"
     "procedure main is\n  coords_kind m = world_coords;\n  integer i;\n"
     "  set_location 1 2 3;\n  set_normal 0 0 2;\n  set_direction -0.0 0 1;\n"
     "  for i = 1 .. 2 do\n"
     "    writeln (location in world_coords) ' ' (normal in m) ' ' (direction in g);\n"
     "  end;\nend;\n",
     0,
     "1.0000 2.0000 3.0000 0.0000 0.0000 1.0000 -0.0000 0.0000 1.0000\n"
     "1.0000 2.0000 3.0000 0.0000 0.0000 1.0000 -0.0000 0.0000 1.0000\n"},
    {"a call in a built-in's argument runs before the built-in stops",
     "do main;\n"
     "function noisy integer n; return integer r = 0; is writeln 'argument ' n; r = n; end;\n"
     "procedure main is\n  integer i = 2;\n  vector v = light_direction (noisy i + 1);\nend;\n",
     255, "argument 3\n" + outside_renderer},
    {"light_number outside a renderer", program("  integer n = light_number;\n"), 255,
     outside_renderer},
    {"light_direction outside a renderer",
     program("  vector v = light_direction 1;\n"), 255, outside_renderer},
    {"reflect outside a renderer", program("  vector v = reflect 1 1 1;\n"), 255,
     outside_renderer},
    {"reflect from a procedure",
     "do main;\nprocedure bounce is\n  vector v = reflect 1 1 1;\nend;\n"
     "procedure main is\n  bounce;\nend;\n",
     255, outside_renderer},
    {"refract outside a renderer", program("  vector v = refract 1.5 (1 1 1);\n"), 255,
     outside_renderer},
    {"a shadow ray sees no ambient light, the camera's rays see the variable",
     "do pic;\n"
     "shader probe return vector c = 1 1 1; is\n"
     "  if shadow_ray then writeln 'shadow ' ambient_color; else writeln 'seen ' ambient_color; end;\n"
     "end;\n"
     "shader floor_probe return vector c = 1 1 1; is\n"
     "  vector l = light_intensity 1;\n  writeln 'floor ' ambient_color;\nend;\n"
     "picture pic with width = 2; height = 2; render_mode = shaded; shading = pixel_shading;\n"
     "  facets = 0; shadows = true; show_pictures = false; save_pictures = false;\n"
     "  eye = 5 0 0.5; lookat = 0 0 0; ambient_color = 0.25 0.25 0.25; is\n"
     "  distant_light direction 0 0 1;\n  floor_probe plane at 0 0 0;\n"
     "  probe sphere at 0 0 2 radius 1;\nend;\n",
     0,
     "seen 0.2500 0.2500 0.2500\nfloor 0.2500 0.2500 0.2500\n"
     "shadow 0.0000 0.0000 0.0000\nfloor 0.2500 0.2500 0.2500\n"},
    {"light_intensity of ids that name no light, under shadows and without",
     "do shadowed, lit;\n"
     "shader probe return vector c = 1 1 1; is\n"
     "  writeln 'none ' (light_intensity 0);\n  writeln 'past ' (light_intensity 2);\n"
     "  writeln 'the light ' (light_intensity 1);\nend;\n" +
         lights_picture("shadowed", "true") + lights_picture("lit", "false"),
     0,
     "none 0.0000 0.0000 0.0000\npast " + out_of_range + out_of_range +
         "0.0000 0.0000 0.0000\nthe light 0.0000 0.0000 0.0000\n"
         "none 0.0000 0.0000 0.0000\npast " + out_of_range +
         "0.0000 0.0000 0.0000\nthe light 0.5000 0.5000 0.5000\n"},
};
CASE_TABLE(ShadedPoint, Builtins, shaded_point_cases, check_run);

}  // namespace

// The light and ray built-ins while an object statement binds its shader,
// project and get_mouse before any picture and in the systems they do not
// take, and the shaded point after a secondary ray.
namespace {
// A shader whose declarations print what the light and ray built-ins
// give, bound to the object statements of a wireframe picture (which
// never runs the shader to draw): only the binding prints.
std::string binding_program(const std::string &objects) {
  // Each declaration passes a built-in's result to show, which prints it and returns an integer to
  // initialise the variable, so one binding prints five lines. light_number is a single number, so
  // it is put in a vector to print like the rest. The background is not black, so a reflected or
  // refracted ray that picked it up would not print as zeros.
  return "do scene;\n"
         "function show\n  vector v;\n  return integer r = 0;\nis\n  writeln v;\nend;\n"
         "shader probe return vector c = 0.5 0.5 0.5; is\n"
         "  integer n = show (light_number 0 0);\n"
         "  integer i = show (light_direction 1);\n"
         "  integer j = show (light_intensity 1);\n"
         "  integer k = show (reflect 1 1 1);\n"
         "  integer m = show (refract 1.5 1 1 1);\nend;\n"
         "picture scene with show_pictures = false; width = 8; height = 8;\n"
         "  render_mode = wireframe; background = 0.2 0.4 0.6; is\n" +
         objects + "end;\n";
}

const std::string zeros = "0.0000 0.0000 0.0000\n";
// One line for each declaration of the probe shader in binding_program.
const std::string five_zeros = zeros + zeros + zeros + zeros + zeros;

// The first scene has a light, yet light 1 still gives zeros during binding. The second has none,
// and id 1 must then bring no out of range message. Its two object statements bind separately,
// which makes ten lines.
const run_case binding_cases[] = {
    {"binding a shader gives no light and casts no ray",
     binding_program("  distant_light direction 0 -1 0;\n  probe sphere at 0 0 0 radius 1;\n"), 0,
     five_zeros},
    {"every object statement binds its shader quietly",
     binding_program("  probe sphere at 0 0 0 radius 1;\n  probe sphere at 3 0 0 radius 1;\n"), 0,
     five_zeros + five_zeros},
};
CASE_TABLE(ShadedPoint, ShaderBinding, binding_cases, check_run);

// project and get_mouse before the first picture, and the systems they
// take.
const std::string not_a_picture_system =
    "        or screen_coords only.\n";

// The order in "do before, p, after" matters: the same built-ins are asked before a picture exists
// and once p has been drawn. Before it, all give zeros except the mouse in display_coords, which
// gives -1 -1 0. Afterwards 4 3 0 is the middle of the 8 by 6 picture, so it projects to the same
// point as 0 0 0 in screen_coords.
const run_case position_cases[] = {
    {"project and the mouse before any picture",
     "do before, p, after;\n"
     "picture p with show_pictures = false; width = 8; height = 6; is end;\n"
     "procedure before is\n"
     "  writeln project (1 2 3) in screen_coords;\n"
     "  writeln project (1 2 3) in display_coords;\n"
     "  writeln get_mouse in screen_coords;\n"
     "  writeln get_mouse in display_coords;\nend;\n"
     "procedure after is\n"
     "  writeln project (0 0 0) in screen_coords;\n"
     "  writeln project (4 3 0) in display_coords;\nend;\n",
     0,
     zeros + zeros + zeros + "-1.0000 -1.0000 0.0000\n" +
         "0.0000 8.6603 0.0000\n0.0000 8.6603 0.0000\n"},
    {"project in world coordinates", program("  writeln project (1 2 3) in world_coords;\n"),
     255, "Error - project takes a position in display_coords\n" + not_a_picture_system},
    {"project in parametric coordinates",
     program("  writeln project (1 2 3) in parametric_coords;\n"), 255,
     "Error - project takes a position in display_coords\n" + not_a_picture_system},
    {"get_mouse in world coordinates", program("  writeln get_mouse in world_coords;\n"), 255,
     "Error - get_mouse takes a position in display_coords\n" + not_a_picture_system},
    {"get_mouse in camera coordinates", program("  writeln get_mouse in camera_coords;\n"),
     255, "Error - get_mouse takes a position in display_coords\n" + not_a_picture_system},
};
CASE_TABLE(ShadedPoint, PicturePositions, position_cases, check_run);

// A shader that reads the normal in shader coordinates before and after
// a reflected ray and a shadow ray, for a one-pixel ray-traced picture of
// a surface seen from behind.
std::string behind_program(const std::string &surface) {
  // The declarations run in order, so a is read before any secondary ray, b after the reflected
  // one and d after the shadow ray. The sphere at y = -10 lies behind the eye: the view ray cannot
  // meet it, but rays sent back along -y from the surface reach it at y = -9, so both secondary
  // rays hit something. Without such a hit they would have no other surface point to leave behind.
  return "do scene;\n"
         "shader probe return vector c = 0 0 0; is\n"
         "  vector a = normal in shader_coords;\n"
         "  vector r = reflect 1 1 1;\n"
         "  vector b = normal in shader_coords;\n"
         "  vector i = light_intensity 1;\n"
         "  vector d = normal in shader_coords;\n"
         "  writeln a ' ' b ' ' d;\nend;\n"
         "picture scene with show_pictures = false; width = 1; height = 1;\n"
         "  render_mode = shaded; facets = 0; eye = 0 -5 0; lookat = 0 0 0;\n"
         "  shadows = true; reflections = true; is\n"
         "  distant_light direction 0 -1 0;\n"
         "  probe " + surface + ";\n"
         "  sphere at 0 -10 0 radius 1;\nend;\n";
}

// One line, as the picture has one pixel. The normal points along +y, away from the eye at y = -5,
// and all three readings must agree.
const std::string same_normal_thrice =
    "0.0000 1.0000 0.0000 0.0000 1.0000 0.0000 0.0000 1.0000 0.0000\n";

// The disk's given normal already points away from the eye. The block spans -1 to 1 on each axis,
// so the view ray enters through its face at y = -1.
const run_case after_ray_cases[] = {
    {"a disk seen from behind", behind_program("disk at 0 0 0 normal 0 1 0 radius 2"), 0,
     same_normal_thrice},
    {"a block's negative face",
     behind_program("block at -1 -1 -1 edges 2 0 0 0 2 0 0 0 2"), 0, same_normal_thrice},
};
CASE_TABLE(ShadedPoint, SampleAfterASecondaryRay, after_ray_cases, check_run);
}  // namespace
