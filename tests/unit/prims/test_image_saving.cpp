// Saving pictures as raw and targa files through the display layer, and
// grabbing a picture into the image table.
#include "base/console.h"
#include "base/run_options.h"
#include "display/display.h"
#include "display/image_files.h"
#include "display/video.h"
#include "prims/image_prims.h"
#include "image_reader.h"
#include "stop_cases.h"
#include "test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A picture of width x height with a colour ramp and a few lines, saved
// from the current folder, a fresh temporary one.
class ImageSaving : public ::testing::Test {
 protected:
  // The starting folder is recorded before the change of folder so TearDown can return to it; from
  // then on the tests' relative file names fall in the temporary folder. The zeroed counter is
  // what lets tests expect names from 0000 up.
  void SetUp() override {
    ASSERT_NE(getcwd(old_folder, sizeof old_folder), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    video_emulate_palette_display(false);
    init_display();
    display_set_no_buffer(0);
    reset_image_table();
    reset_console();
    image_counter = 0;
  }
  // Runs before the folder member is destroyed, so the process is no longer inside the temporary
  // folder by then.
  void TearDown() override { EXPECT_EQ(chdir(old_folder), 0); }

  // Red rises and blue falls from row to row, so a swapped channel or a flipped row order changes
  // the bytes. The modulo keeps the span's end below width when the picture is taller than wide.
  void draw_picture(int width, int height) {
    display_open("t", width, height, 300, 300);
    display_set_color(0.1f, 0.2f, 0.3f);
    display_clear();
    for (int y = 0; y < height; y++) {
      display_set_color(float(y) / float(height), 0.5f, 1 - float(y) / float(height));
      display_span(0, y % width, y);
    }
    display_set_color(1, 1, 0);
    display_line(0, 0, width - 1, height - 1);
  }

  static std::string file(const std::string &name) { return read_whole_file(name); }

  char old_folder[PATH_MAX];
  temp_folder folder;
};

TEST_F(ImageSaving, TargaHeaderAndSizes) {
  draw_picture(300, 2);
  write_targa_image("ab");
  write_raw_image("ab");
  // Both formats draw on one counter, so the raw file after targa 0000 is 0001.
  EXPECT_EQ(console_text(), "saving  ab0000.tga\r\nsaving raw image: ab0001.raw\r\n");
  std::string targa = file("ab0000.tga");
  ASSERT_EQ(targa.size(), 18u + 3 * 300 * 2);
  // The explicit length 18 keeps the zero bytes, which would otherwise end the string. Width 300
  // is stored low byte first as 2c 01 (44 + 256), so both width bytes are tested; 0x18 is 24 bits
  // a pixel.
  EXPECT_EQ(targa.substr(0, 18), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x2c\x01\x02\0\x18\0", 18));
  EXPECT_EQ(file("ab0001.raw").size(), 3u * 300 * 2);
}

TEST_F(ImageSaving, TargaRowsAreRawRowsBottomUpWithRedAndBlueSwapped) {
  // A row of 13 pixels takes 39 bytes, not a multiple of four, so any row padding would break the
  // size checks.
  const int w = 13, h = 9;
  draw_picture(w, h);
  write_targa_image("p");
  write_raw_image("p");
  std::string targa = file("p0000.tga"), raw = file("p0001.raw");
  ASSERT_EQ(targa.size(), 18u + 3 * w * h);
  ASSERT_EQ(raw.size(), 3u * w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      std::size_t at_raw = 3 * std::size_t(y * w + x);
      // Picture row 0 is the last targa row: for x = 0, y = 0 the offset is 18 + 3 * (8 * 13) =
      // 330.
      std::size_t at_targa = 18 + 3 * std::size_t((h - 1 - y) * w + x);
      EXPECT_EQ(targa[at_targa], raw[at_raw + 2]);
      EXPECT_EQ(targa[at_targa + 1], raw[at_raw + 1]);
      EXPECT_EQ(targa[at_targa + 2], raw[at_raw]);
      int r, g, b;
      display_pixel_rgb(x, y, &r, &g, &b);
      // Without the cast, values above 127 would compare as negative where char is signed.
      EXPECT_EQ(uint8_t(raw[at_raw]), r);
      EXPECT_EQ(uint8_t(raw[at_raw + 1]), g);
      EXPECT_EQ(uint8_t(raw[at_raw + 2]), b);
    }
  // The test helper reads both files back as the same picture.
  rgb_picture from_targa, from_raw;
  // A raw file has no header, so its reader must be told the size.
  ASSERT_TRUE(read_targa_picture("p0000.tga", &from_targa));
  ASSERT_TRUE(read_raw_picture("p0001.raw", w, h, &from_raw));
  EXPECT_EQ(from_targa.rgb, from_raw.rgb);
}

TEST_F(ImageSaving, NamesTakeFourCharactersAndTheCounter) {
  struct name_case {
    const char *prefix;
    int counter;
    std::string name;
  };
  // The prefix is cut to four characters, but the counter is only padded to four digits, never
  // cut: 12345 keeps all five.
  const name_case cases[] = {
      {"ab", 3, "ab0003.tga"},        {"mypicture", 3, "mypi0003.tga"},
      {"ab7", 7, "ab70007.tga"},      {"x", 12345, "x12345.tga"},
      {"", 0, "0000.tga"},
  };
  for (const name_case &c : cases) {
    image_counter = c.counter;
    EXPECT_EQ(next_image_name(c.prefix, ".tga"), c.name);
    EXPECT_EQ(image_counter, c.counter + 1);
  }
  // Three saves, then the fourth is number 3.
  draw_picture(4, 4);
  // The last case above left the counter at 1.
  image_counter = 0;
  for (int i = 0; i < 4; i++) save_picture_image("ab");
  struct stat info;
  EXPECT_EQ(stat("ab0003.tga", &info), 0);
  current_image_format = raw_format;
  save_picture_image("ab");
  EXPECT_EQ(file("ab0004.raw").size(), 3u * 16);
}

TEST_F(ImageSaving, ALongerOldFileIsReplacedWhole) {
  // The new file needs only 78 bytes, so an open that did not truncate would leave old bytes at
  // the end.
  write_whole_file("ab0000.tga", std::string(100000, 'x'));
  draw_picture(5, 4);
  write_targa_image("ab");
  EXPECT_EQ(file("ab0000.tga").size(), 18u + 3 * 20);
}

TEST_F(ImageSaving, WithoutABufferThePictureSavesBlack) {
  display_set_no_buffer(1);
  draw_picture(6, 3);
  write_raw_image("nb");
  EXPECT_EQ(file("nb0000.raw"), std::string(3 * 18, '\0'));
}

TEST_F(ImageSaving, SavedTargaLoadsBackWithTheOriginBottomLeft) {
  const int w = 16, h = 10;
  draw_picture(w, h);
  write_targa_image("rt");
  int id = load_image("rt0000.tga");
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Sampling at pixel centres keeps rounding from picking a neighbour: x = 0 of 16 gives u =
      // 0.03125, half a pixel in.
      float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
      vec3 c = sample_image(id, u, v, false);
      int r, g, b;
      // Image rows count from the bottom and display rows from the top, so image row 0 is compared
      // with display row 9.
      display_pixel_rgb(x, h - 1 - y, &r, &g, &b);
      EXPECT_FLOAT_EQ(c.x, float(r) / 255) << x << " " << y;
      EXPECT_FLOAT_EQ(c.y, float(g) / 255) << x << " " << y;
      EXPECT_FLOAT_EQ(c.z, float(b) / 255) << x << " " << y;
    }
  // The grab of the same picture holds the same bytes.
  int grabbed = grab_picture_image();
  EXPECT_EQ(find_image(grabbed)->pixels, find_image(id)->pixels);
  EXPECT_EQ(find_image(grabbed)->width, w);
  EXPECT_EQ(find_image(grabbed)->height, h);
}

TEST_F(ImageSaving, FailedOpensAndWritesStopWithStatusOne) {
  draw_picture(8, 8);
  mkdir("ab0000.tga", 0777);  // a folder fails to open for writing, even as root
  stop_result r = run_to_stop([] {
    // The expected text includes messages from the standard error stream, so it is joined to the
    // captured output.
    dup2(1, 2);
    write_targa_image("ab");
  });
  EXPECT_EQ(r.output, "saving  ab0000.tga\nCould not open ab0000.tga\n        is a folder\n");
  EXPECT_EQ(r.status, 1);
  rmdir("ab0000.tga");

  // A full disk: every write fails.
  ASSERT_EQ(symlink("/dev/full", "ab0000.raw"), 0);
  // The name is 0000 again: the counter step taken inside the first run does not carry over to the
  // test.
  r = run_to_stop([] {
    dup2(1, 2);
    write_raw_image("ab");
  });
  EXPECT_EQ(r.output, "saving raw image: ab0000.raw\nwrite() failed\n");
  EXPECT_EQ(r.status, 1);

  // A format that is neither.
  current_image_format = 2;
  r = run_to_stop([] { save_picture_image("ab"); });
  EXPECT_EQ(r.status, 3);
}
}  // namespace

// The largest int still names a file; the counter never wraps into a
// negative name after it.
TEST_F(ImageSaving, TheCounterStopsAfterTheLargestInt) {
  image_counter = 2147483647;
  // This call uses up the last number, which is what makes the next one stop.
  EXPECT_EQ(next_image_name("pic2", ".tga"), "pic22147483647.tga");
  expect_stops(255, {{[] { next_image_name("pic2", ".tga"); },
                      "Error - image counter too large\n"}});
}
