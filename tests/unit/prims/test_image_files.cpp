// Texture images: reading targa files with their checks and the 8.3
// fallback, the image table's ids, and sampling an image as a texture.
#include "base/console.h"
#include "base/error_stops.h"
#include "base/search_paths.h"
#include "display/image_files.h"
#include "prims/image_prims.h"
#include "image_reader.h"
#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {
// A targa file's bytes from a header and B, G, R pixels as stored.
std::string targa_file(const targa_header_fields &f, const std::string &stored) {
  return targa_header(f) + stored;
}

// Pixel (x, y) stored as B, G, R = (x, y, 100 + x + 10 y).
std::string numbered_pixels(int width, int height, int bytes_per_pixel = 3) {
  std::string s;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      s += char(x);
      s += char(y);
      s += char(100 + x + 10 * y);
      if (bytes_per_pixel == 4) s += char(0x7f);
    }
  return s;
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_image_table();
    reset_search_paths();
    reset_console();
  }
  std::string write(const std::string &name, const std::string &bytes) {
    std::string path = folder.write(name, "");
    write_whole_file(path, bytes);
    return path;
  }
  // The pixel of the current image as (r, g, b) packed into one int.
  static int pixel(int x, int y) {
    int r, g, b;
    image_pixel(x, y, r, g, b);
    return r << 16 | g << 8 | b;
  }
  temp_folder folder;
};

TEST_F(ImageFiles, TargaLoadsBottomRowFirst) {
  std::string path = write("t.tga", targa_file({.width = 3, .height = 2}, numbered_pixels(3, 2)));
  int id = load_image(path);
  EXPECT_EQ(id, 1);
  int w, h;
  select_image(id, w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(pixel(0, 0), 100 << 16 | 0 << 8 | 0);
  EXPECT_EQ(pixel(2, 1), 112 << 16 | 1 << 8 | 2);
  // Outside the image: black.
  EXPECT_EQ(pixel(3, 0), 0);
  EXPECT_EQ(pixel(0, -1), 0);
  EXPECT_EQ(find_image(id)->name, path);
}

TEST_F(ImageFiles, TopLeftOriginAlphaAndIdFieldAreHandled) {
  // Stored top row first, 32 bits a pixel, a 5-byte id field.
  std::string stored = "IDENT" + numbered_pixels(2, 3, 4);
  std::string path = write("t.tga", targa_file({.id_length = 5, .width = 2, .height = 3,
                                                .bits = 32, .descriptor = 0x28},
                                               stored));
  int w, h;
  select_image(load_image(path), w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  // The file's first row (y = 0 as stored) is the picture's top: row 2.
  EXPECT_EQ(pixel(1, 2), 101 << 16 | 0 << 8 | 1);
  EXPECT_EQ(pixel(0, 0), 120 << 16 | 2 << 8 | 0);
}

TEST_F(ImageFiles, MalformedFilesStopWithOneClearMessage) {
  struct bad_case {
    const char *name;
    std::string bytes;  // empty with folder set: a folder of that name
    bool folder;
    std::string message;  // "bad", or the reason a header was not read
  };
  std::string good_pixels = numbered_pixels(2, 2);
  const bad_case cases[] = {
      {"short_header", std::string(10, '\0'), false, "is too short for a targa header"},
      {"empty", "", false, "is empty"},
      {"huge", targa_file({.width = 65535, .height = 65535}, good_pixels), false, "bad"},
      {"just_over_limit", targa_file({.width = 8193, .height = 8192}, good_pixels), false, "bad"},
      {"zero_width", targa_file({.width = 0, .height = 2}, good_pixels), false, "bad"},
      {"zero_height", targa_file({.width = 2, .height = 0}, good_pixels), false, "bad"},
      {"run_length", targa_file({.image_type = 10, .width = 2, .height = 2}, good_pixels), false, "bad"},
      {"colour_mapped", targa_file({.color_map_type = 1, .image_type = 1, .width = 2, .height = 2}, good_pixels), false, "bad"},
      {"sixteen_bits", targa_file({.width = 2, .height = 2, .bits = 16}, good_pixels), false, "bad"},
      {"truncated_pixels", targa_file({.width = 2, .height = 2}, good_pixels.substr(0, 11)), false, "bad"},
      {"truncated_id", targa_file({.id_length = 200, .width = 1, .height = 1}, "abc"), false, "bad"},
      {"folder", "", true, "bad"},
  };
  for (const bad_case &c : cases) {
    std::string path = folder.path() + "/" + c.name + ".tga";
    if (c.folder)
      folder.write(std::string(c.name) + ".tga/inside", "");
    else
      write(std::string(c.name) + ".tga", c.bytes);
    stop_result r = run_to_stop([&] {
      dup2(1, 2);  // the standard error stream too
      load_image(path);
    });
    // A header not read: on the standard error stream, then the console.
    std::string not_read = "read() failed\n        " + path + ": " + c.message + "\n";
    std::string expected =
        c.message == "bad" ? "Error - bad targa file: " + path + "\n" : not_read + not_read;
    EXPECT_EQ(r.output, expected) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

TEST_F(ImageFiles, SizeIsCheckedAgainstTheFileLength) {
  // 2^26 pixels pass the size check, but a file without them does not.
  std::string path = write("big.tga", targa_file({.width = 8192, .height = 8192}, ""));
  stop_result r = run_to_stop([&] { load_image(path); });
  EXPECT_EQ(r.output, "Error - bad targa file: " + path + "\n");
}

// The 8.3 upper-case name is tried as named and through the search
// folders after the name as given.
TEST_F(ImageFiles, ShortUpperCaseNameIsFound) {
  std::string stored = numbered_pixels(1, 1);
  write("here/TEXTURE.TAR", targa_file({}, stored));
  write("searched/deep/LONGNAME.TGA", targa_file({.width = 2}, numbered_pixels(2, 1)));
  write("searched/plain.targa", targa_file({.height = 3}, numbered_pixels(1, 3)));
  write("here/tslrc", "search_path = " + folder.path() + "/searched\n");
  stop_result r = run_to_stop([&] {
    if (chdir((folder.path() + "/here").c_str()) != 0) return;
    read_rc_file();
    int w, h;
    select_image(load_image("texture.targa"), w, h);
    console_printf("%d %d\n", w, h);
    select_image(load_image("longname_texture.tga.gz"), w, h);
    console_printf("%d %d\n", w, h);
    select_image(load_image("plain.targa"), w, h);
    console_printf("%d %d\n", w, h);
    tsl_exit(0);
  });
  EXPECT_EQ(r.output, "1 1\n2 1\n1 3\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ImageFiles, MissingTextureEndsHeadlessRunWithStatusOne) {
  stop_result r = run_to_stop([&] {
    if (chdir(folder.path().c_str()) != 0) return;
    load_image("nothere.targa");
  });
  EXPECT_EQ(r.output, "Unable to open file: nothere.targa\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(ImageFiles, RawFormatLoadsAnEmptyImageThatReadsBlack) {
  current_image_format = raw_format;
  int id = load_image("whatever.raw");
  EXPECT_EQ(console_text(), "can't load raw image\r\n");
  int w, h;
  select_image(id, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  for (bool interpolate : {false, true}) {
    vec3 c = sample_image(id, 0.5f, 0.5f, interpolate);
    EXPECT_EQ(c.x + c.y + c.z, 0);
  }
}

TEST_F(ImageFiles, FormatNamesPrint) {
  print_image_format(raw_format);
  print_image_format(targa_format);
  EXPECT_EQ(console_text(), "raw_formattarga_format");
  stop_result r = run_to_stop([] { print_image_format(2); });
  EXPECT_EQ(r.status, 3);
}

TEST_F(ImageFiles, IdsNameLiveImagesOnly) {
  std::string path = write("t.tga", targa_file({}, numbered_pixels(1, 1)));
  int first = load_image(path);
  int second = load_image(path);
  EXPECT_EQ(second, 2);
  free_image(first);
  // A freed id is handed out again, keeping its number.
  EXPECT_EQ(load_image(path), first);
  EXPECT_EQ(load_image(path), 3);

  struct id_case {
    const char *name;
    std::function<void()> code;
    std::string output;
  };
  const id_case cases[] = {
      {"never handed out", [] { sample_image(4, 0, 0, false); }, "Error - there is no image number 4\n"},
      {"zero", [] { sample_image(0, 0, 0, false); }, "Error - there is no image number 0\n"},
      {"negative free", [] { free_image(-1); }, "Error - there is no image number -1\n"},
      {"freed", [] { free_image(2); sample_image(2, 0, 0, true); }, "Error - there is no image number 2\n"},
      {"freed twice", [] { free_image(2); free_image(2); }, "Error - there is no image number 2\n"},
  };
  for (const id_case &c : cases) {
    stop_result r = run_to_stop(c.code);
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.status, 255) << c.name;
  }
}

TEST_F(ImageFiles, TableHoldsTwoHundredFiftySixImages) {
  current_image_format = raw_format;
  stop_result r = run_to_stop([] {
    for (int i = 0; i < max_image_slots; i++) load_image("x");
    reset_console();
    free_image(100);
    load_image("x");  // takes the freed slot
    console_printf("full\n");
    load_image("x");
  });
  EXPECT_EQ(r.output.substr(r.output.find("full")), "full\nError - loaded too many images\n");
  EXPECT_EQ(r.status, 1);
}

// Sampling a 4 x 2 image whose pixel (x, y) has red 100 + x + 10 y.
class ImageSampling : public ImageFiles {
 protected:
  void SetUp() override {
    ImageFiles::SetUp();
    id = load_image(write("s.tga", targa_file({.width = 4, .height = 2}, numbered_pixels(4, 2))));
  }
  static float red(int x, int y) { return float(100 + x + 10 * y) / 255; }
  int id = 0;
};

TEST_F(ImageSampling, NearestPixelRepeatsInBothDirections) {
  struct sample_case {
    float u, v;
    int x, y;
  };
  const sample_case cases[] = {
      {0, 0, 0, 0},       {0.3f, 0.6f, 1, 1}, {1.25f, 0, 1, 0}, {-0.75f, 0, 1, 0},
      {1.0f, 1.0f, 0, 0}, {-0.1f, -0.1f, 3, 1},
      {-1e-9f, -1e-9f, 3, 1},  // wraps to 1: the last column and row, not past them
      {0.999f, 0.999f, 3, 1},
  };
  for (const sample_case &c : cases) {
    vec3 color = sample_image(id, c.u, c.v, false);
    EXPECT_FLOAT_EQ(color.x, red(c.x, c.y)) << c.u << " " << c.v;
    EXPECT_FLOAT_EQ(color.y, float(c.y) / 255) << c.u << " " << c.v;
    EXPECT_FLOAT_EQ(color.z, float(c.x) / 255) << c.u << " " << c.v;
  }
}

TEST_F(ImageSampling, InterpolationBlendsTheFourPixelsAround) {
  vec3 corner = sample_image(id, 0, 0, true);
  EXPECT_EQ(corner.x, red(0, 0));
  EXPECT_EQ(corner.z, 0);
  // x = 3 * 0.5 = 1.5 between columns 1 and 2; y = 0.5 between the rows.
  vec3 middle = sample_image(id, 0.5f, 0.5f, true);
  EXPECT_NEAR(middle.x, (red(1, 0) + red(2, 0) + red(1, 1) + red(2, 1)) / 4, 1e-6);
  EXPECT_NEAR(middle.z, 1.5f / 255, 1e-6);
  EXPECT_NEAR(middle.y, 0.5f / 255, 1e-6);
  // At the far edge the pixel after the last is the last itself.
  vec3 edge = sample_image(id, -1e-9f, 0, true);
  EXPECT_NEAR(edge.x, red(3, 0), 1e-6);
}

TEST_F(ImageFiles, InterpolationOnOnePixelReadsThatPixel) {
  int one = load_image(write("one.tga", targa_file({}, std::string("\x01\x02\x03", 3))));
  for (float u : {0.0f, 0.4f, 0.99f}) {
    vec3 c = sample_image(one, u, u, true);
    EXPECT_FLOAT_EQ(c.x, 3.0f / 255);
    EXPECT_FLOAT_EQ(c.y, 2.0f / 255);
    EXPECT_FLOAT_EQ(c.z, 1.0f / 255);
  }
}
}  // namespace
