// Reading saved pictures back in tests: raw and targa files into one
// picture layout (the top row first, each pixel R, G, B), and making
// targa files byte by byte, malformed ones included.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct rgb_picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // height rows, the top one first; R, G, B a pixel

  // Channel 0 (R), 1 (G) or 2 (B) of pixel (x, y), y counted from the top.
  int at(int x, int y, int channel) const {
    return rgb[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x)) + std::size_t(channel)];
  }
};

inline std::string read_whole_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A raw file of the size given; false when its length is not 3wh.
inline bool read_raw_picture(const std::string &path, int width, int height, rgb_picture *out) {
  std::string bytes = read_whole_file(path);
  if (bytes.size() != 3 * std::size_t(width) * std::size_t(height)) return false;
  out->width = width;
  out->height = height;
  out->rgb.assign(bytes.begin(), bytes.end());
  return true;
}

// An uncompressed 24-bit targa file with no id field, as the image
// writer makes them; false for anything else or a wrong length.
inline bool read_targa_picture(const std::string &path, rgb_picture *out) {
  std::string bytes = read_whole_file(path);
  if (bytes.size() < 18) return false;
  auto byte = [&](std::size_t i) { return uint8_t(bytes[i]); };
  if (byte(0) != 0 || byte(1) != 0 || byte(2) != 2 || byte(16) != 24) return false;
  int width = byte(12) | byte(13) << 8, height = byte(14) | byte(15) << 8;
  std::size_t w = std::size_t(width), h = std::size_t(height);
  if (bytes.size() != 18 + 3 * w * h) return false;
  bool top_first = (byte(17) & 0x20) != 0;
  out->width = width;
  out->height = height;
  out->rgb.assign(3 * w * h, 0);
  for (std::size_t row = 0; row < h; row++) {
    std::size_t y = top_first ? row : h - 1 - row;
    for (std::size_t x = 0; x < w; x++) {
      std::size_t from = 18 + 3 * (row * w + x), to = 3 * (y * w + x);
      out->rgb[to] = byte(from + 2);
      out->rgb[to + 1] = byte(from + 1);
      out->rgb[to + 2] = byte(from);
    }
  }
  return true;
}

// The fields of a targa header that tests vary.
struct targa_header_fields {
  int id_length = 0;
  int color_map_type = 0;
  int image_type = 2;
  int width = 1;
  int height = 1;
  int bits = 24;
  int descriptor = 0;
};

inline std::string targa_header(const targa_header_fields &f) {
  std::string h(18, '\0');
  h[0] = char(f.id_length);
  h[1] = char(f.color_map_type);
  h[2] = char(f.image_type);
  h[12] = char(f.width & 0xff);
  h[13] = char(f.width >> 8 & 0xff);
  h[14] = char(f.height & 0xff);
  h[15] = char(f.height >> 8 & 0xff);
  h[16] = char(f.bits);
  h[17] = char(f.descriptor);
  return h;
}

inline void write_whole_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
