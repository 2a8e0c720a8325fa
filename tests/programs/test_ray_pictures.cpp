// Whole-program tests of ray-traced pictures: the state variables of the
// scans and their stops.
#include "program_cases.h"
#include "saved_pictures.h"
#include "tsl_runner.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct ray_case {
  std::string name;
  std::string program;
  int status;
  std::string output;
};

std::string main_program(const std::string &body) {
  return "do main;\nprocedure main is\n" + body + "end;\n";
}

const ray_case variable_cases[] = {
    {"supersampling 16 is taken", main_program("  supersampling = 16;\n  writeln supersampling;\n"), 0,
     "16\n"},
    {"supersampling above 16 is refused", main_program("  supersampling = 17;\n  writeln 'not reached';\n"),
     255, "Error - supersampling must be at most 16\n"},
};

const std::string ray_traced = " with show_pictures = false; render_mode = shaded; facets = 0; ";

// n ray-traced picture units, each called once.
std::string many_pictures(int n) {
  std::string header = "do ", units;
  for (int i = 1; i <= n; i++) {
    header += (i > 1 ? ", p" : "p") + std::to_string(i);
    units += "picture p" + std::to_string(i) + ray_traced + "width = 8; height = 6; is\n  writeln " +
             std::to_string(i) + ";\nend;\n";
  }
  return header + ";\n" + units;
}

std::string counted(int n) {
  std::string text;
  for (int i = 1; i <= n; i++) text += std::to_string(i) + "\n";
  return text;
}

// One ray-traced picture with the settings given, called twice.
std::string one_picture(const std::string &settings) {
  return "do pic, pic;\npicture pic" + ray_traced + settings + " is\n  writeln 'drawn';\nend;\n";
}

const ray_case scan_cases[] = {
    {"sixteen ray-traced pictures each get a scan buffer", many_pictures(16), 0, counted(16)},
    {"a seventeenth ray-traced picture stops", many_pictures(17), 1,
     counted(17) + "Error - opened too many scan buffers\n"},
    {"supersampling runs with antialiasing and single-pixel blocks",
     one_picture("antialiasing = true; supersampling = 4;"), 0,
     "drawn\nsupersampling\ndrawn\nsupersampling\n"},
    {"no supersampling without antialiasing", one_picture("supersampling = 4;"), 0, "drawn\ndrawn\n"},
    {"no supersampling with one sample", one_picture("antialiasing = true; supersampling = 1;"), 0,
     "drawn\ndrawn\n"},
    {"no supersampling with blocks",
     one_picture("antialiasing = true; supersampling = 4; min_feature_size = 0.05;"), 0,
     "drawn\ndrawn\n"},
    {"the ordered scan runs", one_picture("scanning = ordered_scan;"), 0, "drawn\ndrawn\n"},
    {"the random scan runs with blocks", one_picture("scanning = random_scan; min_feature_size = 0.05;"),
     0, "drawn\ndrawn\n"},
};

void check_ray_case(const ray_case &c) {
  kepl_folder folder;
  tsl_result r = folder.run(c.program);
  EXPECT_EQ(run_output(r), c.output);
  EXPECT_EQ(r.status, c.status);
}
CASE_TABLE(RayPictures, Variables, variable_cases, check_ray_case);
CASE_TABLE(RayPictures, Scans, scan_cases, check_ray_case);
}  // namespace

namespace {
// Until the walks trace the scene, every scan order fills the whole saved
// picture, spare column aside, with the background, with and without
// blocks.
TEST(RayPictureFiles, EveryScanOrderFillsThePictureWithTheBackground) {
  const char *orders[] = {"linear_scan", "ordered_scan", "random_scan"};
  const char *features[] = {"0", "0.3"};
  for (const char *order : orders) {
    for (const char *feature : features) {
      scratch_folder scratch;
      scratch.write("tslrc", "search_path = " + source_dir() + "\n");
      scratch.write("p.kepl", std::string("do pic;\npicture pic with show_pictures = false; save_pictures = true;\n"
                                          "  file_format = raw_format; width = 7; height = 5;\n"
                                          "  render_mode = shaded; facets = 0; background = 0.5 0.25 1;\n"
                                          "  scanning = ") +
                                  order + "; min_feature_size = " + feature + ";\nis end;\n");
      tsl_run_options options;
      options.cwd = scratch.path();
      tsl_result r = run_program({"p.kepl"}, options);
      EXPECT_EQ(r.status, 0) << order;
      std::string bytes = scratch.read("pic0000.raw");
      ASSERT_EQ(bytes.size(), 7u * 5u * 3u) << order;
      for (std::size_t i = 0; i < bytes.size(); i += 3)
        EXPECT_EQ(std::to_string(uint8_t(bytes[i])) + " " + std::to_string(uint8_t(bytes[i + 1])) + " " +
                      std::to_string(uint8_t(bytes[i + 2])),
                  "127 63 255")
            << order << " " << feature << " byte " << i;
    }
  }
}
}  // namespace

namespace {
// A run of the program in the scratch folder with TSL_THREADS set.
tsl_result run_with_threads(scratch_folder &scratch, const std::string &program,
                            const char *threads) {
  scratch.write("tslrc", "search_path = " + source_dir() + "\n");
  scratch.write("p.kepl", program);
  tsl_run_options options;
  options.cwd = scratch.path();
  options.env_set = {std::string("TSL_THREADS=") + threads};
  options.timeout_seconds = 120;
  return run_program({"p.kepl"}, options);
}

// The files a program saves and the text it prints, with TSL_THREADS set.
std::string saved_with_threads(const std::string &program, const char *threads, int frames) {
  scratch_folder scratch;
  tsl_result r = run_with_threads(scratch, program, threads);
  std::string saved = "status " + std::to_string(r.status) + "\n" + r.output;
  std::vector<std::string> names;
  if (DIR *d = opendir(scratch.path().c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".raw") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), std::size_t(frames)) << r.output;
  for (const std::string &name : names) saved += name + "\n" + scratch.read(name);
  return saved;
}

// Built-in shading on worker threads gives the pictures and the text of
// one thread: each scan order, with blocks and without, supersampled,
// shadowed and in stereo, and the frames of an anim drawn over their scan
// buffer.
TEST(RayPictureFiles, ThreadsGiveThePicturesOfOneThread) {
  const std::string scene =
      "object ball is sphere at 0 5 0 radius 1.5 with color = 0.9 0.6 0.1; end;\n"
      "  block at -20 -10 -3 edges 40 0 0  0 40 0  0 0 1 with color = 0.3 0.8 0.3; end;\nend;\n";
  const char *orders[] = {"linear_scan", "ordered_scan", "random_scan"};
  const char *extras[] = {"min_feature_size = 0;",
                          "min_feature_size = 0.05;",
                          "antialiasing = true; supersampling = 5;",
                          "shadows = true;",
                          "stereo = 1;"};
  for (const char *order : orders) {
    for (const char *extra : extras) {
      for (int frames : {1, 3}) {
        std::string program =
            std::string(frames > 1 ? "do film;\n" : "do pic;\n") + scene +
            "picture pic with show_pictures = false; save_pictures = true;\n"
            "  file_format = raw_format; width = 61; height = 43; facets = 0;\n"
            "  render_mode = shaded; eye = 0 -2 1; lookat = 0 5 0; scanning = " +
            order + "; " + extra +
            "\nis\n  distant_light direction 1 -2 3;\n  ball;\nend;\n"
            "anim film is\n  integer i;\n  for i = 1 .. 3 do pic; end;\nend;\n";
        std::string one = saved_with_threads(program, "1", frames);
        EXPECT_GT(one.size(), std::size_t(frames) * 61u * 43u * 3u) << order << " " << extra;
        EXPECT_EQ(saved_with_threads(program, "4", frames), one) << order << " " << extra;
      }
    }
  }
}
}  // namespace

namespace {
// One run of several ray-traced pictures, one with nothing in it and an
// anim of four frames between them: the workers made at the first scan
// trace every later one, and the files and text are those of one thread.
TEST(RayPictureFiles, PicturesAndFramesOfOneRunOnTheSameThreadsGiveThoseOfOneThread) {
  const std::string program =
      "do pic, empty, other, film, empty;\n"
      "object ball is sphere at 0 5 0 radius 1.5 with color = 0.9 0.6 0.1; end;\n"
      "  block at -20 -10 -3 edges 40 0 0  0 40 0  0 0 1 with color = 0.3 0.8 0.3; end;\nend;\n"
      "picture pic with show_pictures = false; save_pictures = true;\n"
      "  file_format = raw_format; width = 61; height = 43; facets = 0;\n"
      "  render_mode = shaded; eye = 0 -2 1; lookat = 0 5 0;\n"
      "is\n  distant_light direction 1 -2 3;\n  ball;\nend;\n"
      "picture empty with show_pictures = false; save_pictures = true;\n"
      "  file_format = raw_format; width = 64; height = 48; facets = 0; render_mode = shaded;\n"
      "is\nend;\n"
      "picture other with show_pictures = false; save_pictures = true;\n"
      "  file_format = raw_format; width = 37; height = 29; facets = 0; shadows = true;\n"
      "  render_mode = shaded; eye = 1 -3 2; lookat = 0 5 0; scanning = ordered_scan;\n"
      "  min_feature_size = 0.05;\n"
      "is\n  distant_light direction -1 -2 3;\n  ball;\nend;\n"
      "anim film is\n  integer i;\n  for i = 1 .. 4 do pic; end;\nend;\n";
  std::string one = saved_with_threads(program, "1", 8);
  EXPECT_NE(one.find("saving raw image: empt0007.raw"), std::string::npos) << one.substr(0, 400);
  EXPECT_EQ(saved_with_threads(program, "8", 8), one);
  EXPECT_EQ(saved_with_threads(program, "3", 8), one);
}

// Pure KEPL shaders run on the worker threads: the pictures and text are
// those of one thread, with shadows, reflections, refractions and
// supersampling, and a run-time error in a shader part way down the
// picture (past the call depth limit, or an index out of bounds) is the
// first one in scan order, with its message and status.
TEST(RayPictureFiles, PureShadersOnThreadsGiveThePicturesOfOneThread) {
  const std::string units =
      "function climb integer n; return integer r = 0; is\n"
      "  if n > 0 then r = 1 + (climb (n - 1)); end;\nend;\n"
      "function lit vector n; return vector l = 0 0 0; is\n"
      "  integer i;\n  l = ambient_color;\n"
      "  for i = 1 .. light_number do\n"
      "    l = l + (light_intensity i) * (larger 0 (n dot (light_direction i)));\n  end;\nend;\n"
      "shader paint tint vector tint = 0.9 0.5 0.2; depth integer depth = 0;\n"
      "  deep integer deep = 0;\n"
      "  return vector c = 0 0 0;\nis\n"
      "  scalar bands[0..2] = [0.6 0.8 1];\n"
      "  vector p = location;\n"
      "  integer k = trunc (p dot (0 0 3) + 30) mod 3;\n"
      "  integer down = climb depth;\n"
      "  if p dot (0 0 1) < -0.5 then down = climb deep; end;\n"
      "  c = tint * (lit normal) * bands[(k + depth) mod 3] + (reflect (0.3 0.3 0.3));\n"
      "end;\n"
      "shader glass return vector c = 0 0 0; is\n"
      "  c = (refract 1.4 (0.7 0.7 0.7)) + (0.1 0.1 0.1) * (lit normal);\nend;\n";
  struct shaded_case {
    const char *settings;
    const char *ball;  // the shader call of the ball
    int frames;
  } cases[] = {
      {"shadows = true; reflections = true; refractions = true;", "paint depth 20", 1},
      {"scanning = ordered_scan; min_feature_size = 0.05; reflections = true;", "paint", 1},
      {"antialiasing = true; supersampling = 3; shadows = true;", "paint depth 5", 1},
      {"scanning = random_scan; shadows = true;", "paint depth 4", 1},
      // The recursion goes too deep low on the ball.
      {"shadows = true;", "paint depth 3 deep 100000000", 0},
  };
  for (const shaded_case &c : cases) {
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer a recursion to the depth limit overflows its
    // shadow stack, on the main thread as on any other.
    if (c.frames == 0) continue;
#endif
    std::string program =
        "do pic;\n" + units +
        "picture pic with show_pictures = false; save_pictures = true;\n"
        "  file_format = raw_format; width = 41; height = 31; facets = 0;\n"
        "  render_mode = shaded; eye = 0 -2 1; lookat = 0 5 0; " +
        c.settings +
        "\nis\n  distant_light direction 1 -2 3;\n"
        "  " + c.ball + " sphere at 0 5 0 radius 1.5;\n"
        "  glass sphere at 1.5 3.5 -0.5 radius 0.5;\n"
        "  paint tint 0.3 0.8 0.3 block at -20 -10 -3 edges 40 0 0  0 40 0  0 0 1;\nend;\n";
    std::string one = saved_with_threads(program, "1", c.frames);
    if (c.frames == 0) {
      EXPECT_EQ(one.substr(0, 11), "status 255\n") << c.settings;
      EXPECT_NE(one.find("Error - unit calls nested too deeply\n"), std::string::npos) << one;
    } else {
      EXPECT_EQ(one.substr(0, 9), "status 0\n") << c.settings << one;
      EXPECT_GT(one.size(), 41u * 31u * 3u) << c.settings;
    }
    EXPECT_EQ(saved_with_threads(program, "4", c.frames), one) << c.settings;
  }
}

// The first of several errors in scan order is the one a run on threads
// reports: one point of a row part way down the picture indexes past its
// array's bounds, and every point of the rows below it divides by zero.
TEST(RayPictureFiles, AShaderErrorOnThreadsIsTheFirstInScanOrder) {
  std::string program =
      "do pic;\n"
      "shader rows return vector c = 0.5 0.5 0.5; is\n"
      "  integer a[0..3];\n"
      "  vector p = location in screen_coords;\n"
      "  integer row = trunc ((1 - (p dot (0 1 0))) * 20);\n"
      "  integer column = trunc ((p dot (1 0 0)) * 40);\n"
      "  if (row = 13) and (column = 30) then a[row] = 1; end;\n"
      "  if row > 13 then column = column mod (row - row); end;\n"
      "end;\n"
      "picture pic with show_pictures = false; save_pictures = true;\n"
      "  file_format = raw_format; width = 40; height = 20; facets = 0;\n"
      "  render_mode = shaded; eye = 0 -2 0; lookat = 0 0 0;\n"
      "is\n  rows block at -20 5 -20 edges 40 0 0  0 1 0  0 0 40;\nend;\n";
  std::string one = saved_with_threads(program, "1", 0);
  EXPECT_EQ(one.substr(0, 11), "status 255\n") << one;
  EXPECT_NE(one.find("Error - array index out of range"), std::string::npos) << one;
  EXPECT_EQ(saved_with_threads(program, "4", 0), one);
}
}  // namespace

namespace {
// The picture pic of a reflecting floor and a ball (whose shader, shiny,
// the program gives), each in an object of its own in a third, turned, so
// that their frames stack two deep.
const char *const mirrored_picture =
    "shader mirror return vector c = 0 0 0; is\n"
    "  c = (0.2 0.3 0.2) * (light_intensity 1) + (reflect (0.6 0.6 0.6));\n"
    "end;\n"
    "object ball is sphere at 0 5 0 radius 1.5; end;\n"
    "object floor is block at -20 -10 -3 edges 40 0 0  0 40 0  0 0 1; end;\n"
    "object stand is\n"
    "  shiny ball with rotate 10 about 0 0 1; end;\n"
    "  mirror floor with rotate 5 about 0 0 1; end;\n"
    "end;\n"
    "picture pic with show_pictures = false; save_pictures = true;\n"
    "  file_format = raw_format; width = 41; height = 31; facets = 0;\n"
    "  render_mode = shaded; eye = 0 -2 1; lookat = 0 5 0;\n"
    "  shadows = true; reflections = true;\n"
    "is\n  distant_light direction 1 -2 3;\n  stand with rotate -3 about 0 0 1; end;\nend;\n";
}  // namespace

// After a ray-traced picture on threads the shaded point is the one that
// one thread leaves: the last pixel's, shaded after the rays its shader
// cast (whose hits lie on other instances), in every coordinate system
// its instance's frames reach.
TEST(RayPictureFiles, TheLastShadedPointAfterAPictureOnThreadsIsThatOfOneThread) {
  const std::string program =
      "do pic, report;\n"
      "shader shiny return vector c = 0 0 0; is\n"
      "  c = (0.6 0.5 0.4) * (light_intensity 1) * (larger 0 (normal dot (light_direction 1)))\n"
      "    + (reflect (0.3 0.3 0.3));\n"
      "end;\n" +
      std::string(mirrored_picture) +
      "procedure report is\n"
      "  writeln location ' ' (location in shader_coords) ' ' (location in surface_coords);\n"
      "  writeln (normal in shader_coords) ' ' (location in parametric_coords) ' ' distance;\n"
      "end;\n";
  std::string one = saved_with_threads(program, "1", 1);
  ASSERT_EQ(one.substr(0, 9), "status 0\n") << one;
  for (const char *threads : {"4", "8"}) EXPECT_EQ(saved_with_threads(program, threads, 1), one);
}

// A run-time error in a shader met only by a secondary ray, part way down
// the picture, stops a run on threads as it stops one thread: its
// message and status, and nothing of the rays it was met in left behind.
TEST(RayPictureFiles, AShaderErrorInASecondaryRayOnThreadsStopsAsOnOneThread) {
  const std::string program =
      "do pic;\n"
      "shader shiny return vector c = 0.2 0.2 0.2; is\n"
      "  integer a[0..3];\n"
      "  integer k = 0;\n"
      "  if (reflection_level > 0) and (location dot (0 0 1) < -0.8) then k = 5; end;\n"
      "  if k > 3 then a[k] = 1; end;\n"
      "end;\n" +
      std::string(mirrored_picture);
  std::string one = saved_with_threads(program, "1", 0);
  EXPECT_EQ(one.substr(0, 11), "status 255\n") << one;
  EXPECT_NE(one.find("Error - array index out of range"), std::string::npos) << one;
  EXPECT_EQ(saved_with_threads(program, "4", 0), one);
}

namespace {
// A 61 x 43 picture pic of the items, pixel shaded in the z buffer with
// the settings, lit by one distant light; the program runs the units
// listed first.
std::string pixel_shaded_program(const std::string &runs, const std::string &units,
                                 const std::string &settings, const std::string &items) {
  return "do " + runs + ";\n" + units +
         "picture pic with show_pictures = false; save_pictures = true;\n"
         "  file_format = raw_format; width = 61; height = 43;\n"
         "  render_mode = shaded; shading = pixel_shading; eye = 0 -2 1; lookat = 0 5 0; " +
         settings + "\nis\n  distant_light direction 1 -2 3;\n  " + items + "end;\n";
}

// The z buffer's pixel shading on worker threads gives the files and text
// of one thread: a pure shader over surfaces of many faces, antialiased
// too, the built-in shading beside it, a shader that is not pure (shaded
// on the main thread) in the same picture, and a run-time error part way
// down the picture, whose stop is the first of one thread's: one error
// is met in a row below the other, and which comes first is the order the
// scan passes the pixels.
TEST(ShadedPixelThreads, ThreadsGiveTheFilesAndTextOfOneThread) {
  const std::string units =
      "integer counted = 0;\n"
      "shader bands return vector c = 0 0 0; is\n"
      "  integer i;\n  vector lit = ambient_color;\n"
      "  integer band = trunc ((location dot (0 0 4)) + 1000);\n"
      "  for i = 1 .. light_number do\n"
      "    lit = lit + (light_intensity i) * (larger 0 (normal dot (light_direction i)));\n  end;\n"
      "  c = (0.9 0.5 0.2) * lit;\n"
      "  if band mod 2 = 1 then c = (0.2 0.4 0.9) * lit; end;\nend;\n"
      "shader counting return vector c = 0.4 0.8 0.3; is\n"
      "  counted = counted + 1;\nend;\n"
      "shader rows return vector c = 0.5 0.5 0.5; is\n"
      "  integer a[0..3];\n"
      "  vector p = location in screen_coords;\n"
      "  integer row = trunc ((1 - (p dot (0 1 0))) * 43);\n"
      "  integer column = trunc ((p dot (1 0 0)) * 61);\n"
      "  if (row = 27) and (column = 30) then a[row] = 1; end;\n"
      "  if row > 27 then column = column mod (row - row); end;\n"
      "end;\n";
  struct pixel_case {
    const char *settings;
    const char *items;
    int frames;
  } cases[] = {
      {"facets = 16;",
       "bands sphere at 0 5 0 radius 1.5;\n"
       "  bands block at -3 3 -2 edges 6 0 0  0 6 0  0 0 0.5;\n"
       "  sphere at 1.6 4 -0.5 radius 0.5;\n",
       1},
      {"facets = 12; antialiasing = true;",
       "bands sphere at 0 5 0 radius 1.5;\n  sphere at 1.6 4 -0.5 radius 0.5;\n", 1},
      {"facets = 12;",
       "bands sphere at 0 5 0 radius 1.5;\n  counting sphere at 1.6 4 -0.5 radius 0.5;\n", 1},
      {"facets = 16;",
       "bands sphere at -1.6 4 -0.5 radius 0.5;\n  rows sphere at 0 5 0 radius 1.5;\n", 0},
  };
  for (const pixel_case &c : cases) {
    std::string program = pixel_shaded_program("pic", units, c.settings, c.items);
    std::string one = saved_with_threads(program, "1", c.frames);
    if (c.frames == 0) {
      EXPECT_EQ(one.substr(0, 11), "status 255\n") << one;
      EXPECT_NE(one.find("Error - "), std::string::npos) << one;
    } else {
      EXPECT_GT(one.size(), 61u * 43u * 3u) << c.settings << c.items;
    }
    EXPECT_EQ(saved_with_threads(program, "4", c.frames), one) << c.settings << c.items;
  }
}
}  // namespace

namespace {
// Shaders that are not pure stay on the main thread, on 1, 2 and 8
// threads alike: one that walks a global array with for each (which
// stores each element back), in the z buffer and in the ray tracer; and
// in the z buffer's pixel shading, surfaces whose own shading is pure but
// whose shadow, reflection or refraction rays meet a shader that counts
// its calls in a global, or one that declares a unit. The count is
// printed, and each counted call changes the colour.
TEST(ShadedPixelThreads, ShadersThatAreNotPureGiveTheFilesAndTextOfOneThread) {
  const std::string units =
      "integer g[1..4];\n"
      "integer counted = 0;\n"
      "shader walks return vector c = 0.5 0.5 0.5; is\n"
      "  integer e;\n"
      "  for each e within g do e = e + 1; end;\n"
      "  c = c * (0.5 + 0.1 * (g[1] mod 5));\nend;\n"
      "shader counting return vector c = 0.4 0.8 0.3; is\n"
      "  counted = counted + 1;\n"
      "  c = c * (0.5 + 0.1 * (counted mod 5));\nend;\n"
      "shader declares return vector c = 0 0 0; is\n"
      "  function half scalar x; return scalar r = 0; is r = x / 2; end;\n"
      "  c = (0.8 0.2 0.2) * (half 1);\nend;\n"
      "shader mirror return vector c = 0 0 0; is\n"
      "  c = (0.2 0.2 0.5) + (reflect (0.6 0.6 0.6));\nend;\n"
      "shader glass return vector c = 0 0 0; is\n"
      "  c = (0.1 0.1 0.1) + (refract 1.3 (0.8 0.8 0.8));\nend;\n"
      "procedure report is writeln g[1]; writeln counted; end;\n";
  struct impure_case {
    const char *settings;
    const char *items;
    const char *ground_shader;
  } cases[] = {
      {"facets = 12;", "walks sphere at 0 5 0 radius 1.5;\n", ""},
      {"facets = 0;", "walks sphere at 0 5 0 radius 1.5;\n", ""},
      {"facets = 12; reflections = true;", "mirror sphere at 0 5 0 radius 1.5;\n", "counting "},
      {"facets = 12; refractions = true;", "glass sphere at 0 3 0 radius 1.2;\n", "counting "},
      // The built-in shading's shadow rays meet the spheres above it.
      {"facets = 12; shadows = true;",
       "sphere at 0 5 -0.5 radius 1.5;\n"
       "  counting sphere at 1.6 4 1.5 radius 0.5 with shading = face_shading; end;\n"
       "  declares sphere at 0.8 3.4 3.3 radius 1.3 with shading = face_shading; end;\n",
       "counting "},
  };
  for (const impure_case &c : cases) {
    std::string program = pixel_shaded_program(
        "pic, report", units, c.settings,
        std::string(c.items) + "  " + c.ground_shader +
            "plane at 0 0 -1.5 normal 0 0 1 with shading = face_shading; end;\n");
    std::string one = saved_with_threads(program, "1", 1);
    EXPECT_EQ(one.substr(0, 9), "status 0\n") << c.settings << one;
    EXPECT_GT(one.size(), 61u * 43u * 3u) << c.settings << c.items;
    for (const char *threads : {"2", "8"})
      EXPECT_EQ(saved_with_threads(program, threads, 1), one)
          << threads << " threads: " << c.settings << c.items;
  }
}
}  // namespace

namespace {
// A pure shader's calls nest exactly as deep on a worker thread as on
// one thread: the deepest recursion that one thread runs without the
// "nested too deeply" stop runs on four threads, and one level more
// stops there too, in each scan order and in the z buffer's pixel
// shading.
TEST(RayPictureFiles, ShaderCallsNestAsDeepOnThreadsAsOnOne) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a recursion to the depth limit overflows ThreadSanitizer's shadow stack";
#endif
  auto program = [](int depth, const char *settings) {
    return "do pic;\n"
           "function climb integer n; return integer r = 0; is\n"
           "  if n > 0 then r = 1 + (climb (n - 1)); end;\nend;\n"
           "shader deep return vector c = 0.5 0.5 0.5; is\n"
           "  integer k = climb " + std::to_string(depth) + ";\n"
           "end;\n"
           "picture pic with show_pictures = false; save_pictures = false;\n"
           "  width = 4; height = 3; facets = 0; render_mode = shaded;\n"
           "  eye = 0 -6 2; lookat = 0 0 1; " + settings + "\n"
           "is\n  deep sphere at 0 0 1 radius 3;\nend;\n";
  };
  auto status = [](const std::string &text, const char *threads) {
    scratch_folder scratch;
    return run_with_threads(scratch, text, threads).status;
  };
  // Unit calls nest 200,000 frames deep: the global frame, the picture,
  // the shader and climb's calls for n down to 0 fill them at this depth.
  const int runs = 200000 - 4, stops = runs + 1;
  for (const char *settings : {"", "scanning = ordered_scan; min_feature_size = 0.05;",
                               "scanning = random_scan;", "antialiasing = true; supersampling = 3;",
                               // The z buffer's pixel shading of the same sphere.
                               "facets = 8; shading = pixel_shading;"}) {
    EXPECT_EQ(status(program(runs, settings), "1"), 0) << settings << " depth " << runs;
    EXPECT_EQ(status(program(stops, settings), "1"), 255) << settings << " depth " << stops;
    EXPECT_EQ(status(program(runs, settings), "4"), 0) << settings << " depth " << runs;
    EXPECT_EQ(status(program(stops, settings), "4"), 255) << settings << " depth " << stops;
  }
}
}  // namespace

namespace {
// Blocks as wide as 2^16 pixels and more, whose area no int holds, in
// every scan order, on a picture with a sphere on a wall (the corners and
// the centre differ), and over the same scan buffer in a second frame: the
// run ends normally and draws what blocks draw that are as wide as the
// smallest power of two not below the picture's width (64 or 1024 pixels),
// every pixel drawn. On 64 x 48 one unit of min_feature_size is 80 pixels, on 640 x 480 800.
struct wide_block_case {
  std::string name;
  const char *order;
  int width, height;
  const char *feature;        // min_feature_size
  const char *whole_feature;  // the same for blocks the picture's width across
};

std::vector<wide_block_case> wide_block_cases() {
  struct width_case {
    const char *name;
    const char *feature;
  };
  const width_case widths[] = {
      {"2^15", "409.6"},  {"2^16", "819.2"},     {"2^16 + 1", "819.2125"},
      {"2^17", "1638.4"}, {"2^29", "100000000"},
  };
  std::vector<wide_block_case> cases;
  for (const char *order : {"linear_scan", "ordered_scan", "random_scan"}) {
    for (const width_case &w : widths)
      cases.push_back({std::string(order) + " blocks " + w.name, order, 64, 48, w.feature, "0.8"});
    cases.push_back(
        {std::string(order) + " blocks 2^16 on 640 x 480", order, 640, 480, "100", "1.6"});
  }
  return cases;
}

// The head of a ray-traced picture unit that saves its pictures, up to
// its settings of the view.
std::string saved_ray_picture(const std::string &name, int width, int height) {
  return "picture " + name + " with show_pictures = false; save_pictures = true;\n  width = " +
         std::to_string(width) + "; height = " + std::to_string(height) +
         "; facets = 0; render_mode = shaded;\n";
}

std::vector<rgb_picture> two_frames(const wide_block_case &c, const char *feature) {
  scratch_folder scratch;
  return run_for_pictures(
      scratch,
      "do film;\n" + saved_ray_picture("view", c.width, c.height) +
          "  eye = 0 -6 0; lookat = 0 0 0; scanning = " + c.order +
          "; min_feature_size = " + feature +
          ";\nis\n  distant_light direction 1 -2 3;\n"
          "  sphere at 0 0 0 radius 1 with color = 0.9 0.6 0.1; end;\n"
          "  block at -20 5 -20 edges 40 0 0  0 1 0  0 0 40 with color = 0.3 0.8 0.3; end;\n"
          "end;\n"
          "anim film is\n  integer i;\n  for i = 1 .. 2 do view; end;\nend;\n",
      {"view0000.tga", "view0001.tga"}, 60);
}

// The pixels left black, as the picture is before it is drawn.
int undrawn_pixels(const rgb_picture &p, int width, int height) {
  int undrawn = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (p.at(x, y, 0) + p.at(x, y, 1) + p.at(x, y, 2) == 0) undrawn++;
  return undrawn;
}

void check_wide_blocks(const wide_block_case &c) {
  std::vector<rgb_picture> whole = two_frames(c, c.whole_feature);
  std::vector<rgb_picture> wide = two_frames(c, c.feature);
  ASSERT_EQ(whole[0].rgb.size(), std::size_t(3 * c.width * c.height));
  EXPECT_EQ(wide[0].rgb, whole[0].rgb);
  EXPECT_EQ(wide[1].rgb, whole[1].rgb);
  for (const rgb_picture &p : wide) EXPECT_EQ(undrawn_pixels(p, c.width, c.height), 0);
}
CASE_TABLE(RayPictureFiles, WideBlocks, wide_block_cases(), check_wide_blocks);

// Every scan order draws every pixel of a picture, whatever the block:
// blocks wider than the random walk's first phase, the quadrants about the
// centre, are drawn as those quadrants, each in the colour traced at its
// corner, as the linear scan draws such blocks, in the first frame and over
// the scan buffer in the second. The colours of the sphere and the wall
// are never black.
struct whole_block_case {
  std::string name;
  int width, height;
  const char *feature;
};

const whole_block_case whole_block_cases[] = {
    {"blocks of 128 on 64 x 36", 64, 36, "2"},
    {"blocks of 64 on 64 x 48", 64, 48, "0.8"},
    {"blocks of 2^29 on 64 x 48", 64, 48, "100000000"},
    {"blocks of 1024 on 640 x 480", 640, 480, "1.6"},
    {"blocks of 2048 on 33 x 17", 33, 17, "60"},
};

void check_whole_blocks(const whole_block_case &c) {
  auto frames = [&c](const char *order) {
    return two_frames(wide_block_case{c.name, order, c.width, c.height, c.feature, c.feature},
                      c.feature);
  };
  std::vector<rgb_picture> linear = frames("linear_scan");
  ASSERT_EQ(linear[0].rgb.size(), std::size_t(3 * c.width * c.height));
  for (const char *order : {"linear_scan", "ordered_scan", "random_scan"}) {
    std::vector<rgb_picture> pictures = frames(order);
    for (std::size_t f = 0; f < pictures.size(); f++) {
      ASSERT_EQ(pictures[f].rgb.size(), std::size_t(3 * c.width * c.height)) << order;
      EXPECT_EQ(undrawn_pixels(pictures[f], c.width, c.height), 0) << order << " frame " << f;
    }
    if (std::string(order) == "random_scan") {
      EXPECT_EQ(pictures[0].rgb, linear[0].rgb);
      EXPECT_EQ(pictures[1].rgb, linear[1].rgb);
    }
  }
}
CASE_TABLE(RayPictureFiles, EveryScanOrderDrawsEveryPixelWithBlocksAsWideAsThePicture,
           whole_block_cases, check_whole_blocks);
}  // namespace

namespace {
// The screen bins leave out no object that a camera ray meets, at any
// perspective field of view: a picture traced through them is the
// picture traced without them (a min_feature_size above 0 that still
// gives single-pixel blocks turns them off), pixel for pixel. The narrow
// views (a field of view near 0 or 360 degrees) have pixels narrower than
// the clipping of outlines can hold, far off and near the eye alike.
struct wide_view_case {
  std::string name;
  int width, height;
  const char *eye, *lookat;
  const char *items;
};

const wide_view_case wide_view_scenes[] = {
    {"a plane and a ring", 64, 60, "19.24 -97.298 5.316", "-1.294 -0.226 -1.022",
     "  plane at 0 0 -50 with color = 1 0 0; end;\n  ring at 0 0 0 radii 10 50;\n"},
    {"a block, a sphere and a disk near the eye", 48, 40, "0.3 -1.4 0.2", "0 0 0",
     "  distant_light direction 1 -2 3;\n"
     "  block at -0.5 -0.5 -0.5 edges 1 0 0  0 1 0  0 0 1 with color = 0.5 0.5 0.9; end;\n"
     "  sphere at 0.2 0.1 0.3 radius 0.4 with color = 0.9 0.5 0.5; end;\n"
     "  disk at 0 0.2 0 normal 0 1 0 radius 1.5 with color = 0.9 0.7 0.1; end;\n"},
};

const char *const wide_view_fields[] = {"60", "179", "270", "359", "359.999", "360", "0.0001"};

struct binned_view_case {
  std::string name;
  const wide_view_case *scene;
  const char *field;
};

std::vector<binned_view_case> binned_view_cases() {
  std::vector<binned_view_case> cases;
  for (const wide_view_case &scene : wide_view_scenes)
    for (const char *field : wide_view_fields)
      cases.push_back({scene.name + " at field_of_view " + field, &scene, field});
  return cases;
}

rgb_picture wide_view_picture(const binned_view_case &c, const char *feature) {
  const wide_view_case &s = *c.scene;
  scratch_folder scratch;
  return run_for_pictures(
      scratch,
      "do pic;\n" + saved_ray_picture("pic", s.width, s.height) +
          "  projection = perspective; eye = " + s.eye + "; lookat = " + s.lookat + "; field_of_view = " + c.field +
          "; min_feature_size = " + feature + ";\nis\n" + s.items + "end;\n",
      {"pic0000.tga"})[0];
}

void check_binned_view(const binned_view_case &c) {
  rgb_picture binned = wide_view_picture(c, "0");
  rgb_picture direct = wide_view_picture(c, "0.000001");
  ASSERT_EQ(direct.rgb.size(), std::size_t(3 * c.scene->width * c.scene->height));
  int differ = 0;
  for (std::size_t i = 0; i + 2 < direct.rgb.size() && i + 2 < binned.rgb.size(); i += 3)
    if (!std::equal(direct.rgb.begin() + long(i), direct.rgb.begin() + long(i) + 3,
                    binned.rgb.begin() + long(i)))
      differ++;
  EXPECT_EQ(binned.rgb.size(), direct.rgb.size());
  EXPECT_EQ(differ, 0);
}
CASE_TABLE(RayPictureFiles, ScreenBinsDrawEveryPerspectiveViewAsTracingWithoutThem,
           binned_view_cases(), check_binned_view);

// At 360 degrees the view is the one direction straight ahead, where the
// ring lies before the plane: every pixel is the ring, white in the
// ambient light alone.
TEST(RayPictureFiles, APerspectiveViewOf360DegreesSeesTheRingAheadInEveryPixel) {
  binned_view_case c{"ring", &wide_view_scenes[0], "360"};
  rgb_picture p = wide_view_picture(c, "0");
  ASSERT_EQ(p.rgb.size(), std::size_t(3 * 64 * 60));
  int other = 0;
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 64; x++)
      if (p.at(x, y, 0) != 51 || p.at(x, y, 1) != 51 || p.at(x, y, 2) != 51) other++;
  EXPECT_EQ(other, 0);
}
}  // namespace
