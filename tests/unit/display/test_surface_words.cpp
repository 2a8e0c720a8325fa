// A true-colour surface holds each channel of the words written to it in
// its place, whatever the words' top byte: a row written at once, a plot
// and a fill in the last colour of the row read back as the bytes given.
#include "display/display.h"
#include "display/video.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr int width = 256, height = 4;

uint32_t word_at(int i) {
  const uint32_t r = uint32_t(i) & 0xff, g = uint32_t(i * 37 + 11) & 0xff,
                 b = uint32_t(i * 91 + 200) & 0xff, top = uint32_t(i % 4) << 24;
  return top | b << 16 | g << 8 | r;
}

void expect_channels(int id, int x, int y, uint32_t word) {
  int r = -1, g = -1, b = -1;
  ASSERT_TRUE(picture_surface_rgb(id, x, y, &r, &g, &b));
  EXPECT_EQ(r, int(word & 0xff)) << x << ", " << y;
  EXPECT_EQ(g, int((word >> 8) & 0xff)) << x << ", " << y;
  EXPECT_EQ(b, int((word >> 16) & 0xff)) << x << ", " << y;
}
}  // namespace

TEST(SurfaceWords, EachChannelLandsInItsPlace) {
  init_video();
  const int id = open_picture_window("words", width, height, 300, 300);
  select_picture_window(id);
  std::vector<uint32_t> row;
  for (int i = 0; i < width; i++) row.push_back(word_at(i));
  picture_write_row(0, 0, row.data(), width);
  for (int x = 0; x < width; x++) expect_channels(id, x, 0, row[size_t(x)]);
  // The brush is the row's last colour: a fill draws it.
  picture_fill_rect(0, 1, width - 1, 1);
  for (int x = 0; x < width; x += 17) expect_channels(id, x, 1, row.back());
  for (int i = 0; i < width; i += 5) {
    picture_set_color_bytes(word_at(i) & 0xffffff);
    picture_plot(i, 2);
    expect_channels(id, i, 2, word_at(i));
  }
  init_video();
}

// Rows of every length up to twelve, written inside the window and across
// its left and right edges: each pixel inside holds its word's channels
// and the pixels beside the row are left as they were.
TEST(SurfaceWords, RowsOfAnyLengthAndPlaceLandWhole) {
  init_video();
  const int id = open_picture_window("rows", width, height, 300, 300);
  select_picture_window(id);
  const uint32_t around = 0x00123456;
  for (int n = 1; n <= 12; n++) {
    for (int x0 : {0, 3, -5, width - n + 4, width - n}) {
      picture_set_color_bytes(around);
      picture_fill_rect(0, 3, width - 1, 3);
      std::vector<uint32_t> row;
      for (int i = 0; i < n; i++) row.push_back(word_at(i * 29 + n + x0 + 64));
      picture_write_row(x0, 3, row.data(), n);
      for (int x = x0 - 1; x <= x0 + n; x++) {
        if (x < 0 || x >= width) continue;
        SCOPED_TRACE(testing::Message() << "length " << n << " from " << x0);
        expect_channels(id, x, 3, x >= x0 && x < x0 + n ? row[size_t(x - x0)] : around);
      }
    }
  }
  init_video();
}
