// Image files and the texture image table.
#include "display/image_files.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "base/file_reasons.h"
#include "base/record_blocks.h"
#include "base/run_options.h"
#include "base/search_paths.h"
#include "display/display.h"
#include "display/picture_geometry.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

uint8_t current_image_format = targa_format;

namespace {
constexpr std::size_t max_image_name = 255;
constexpr int targa_header_size = 18;

const char *const image_format_names[] = {"raw_format", "targa_format"};

record_list<image_slot> slot_records;
image_slot *image_table[max_image_slots + 1];  // by id; entry 0 unused
int image_count = 0;                           // ids handed out
image_slot *current_image = nullptr;

[[noreturn]] void bad_targa_file(const std::string &name) {
  console_printf("Error - bad targa file: %s\n", name.c_str());
  tsl_exit(1);
}

[[noreturn]] void no_such_image(int id) {
  console_printf("Error - there is no image number %d\n", id);
  fatal_exit();
}

// Reads count bytes, looping over short reads; the number read (less
// only at the end of the file or on an error).
std::size_t read_fully(int fd, uint8_t *data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = read(fd, data + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += std::size_t(got);
  }
  return done;
}

// Opens a file for reading; -1 when it does not open.
int open_for_reading(const std::string &path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// The 8.3 form of the last path component: the base before its first
// '.' cut to eight characters, the extension after that '.' cut to
// three, all upper case.
std::string short_name(const std::string &name) {
  std::size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::size_t dot = last.find('.');
  std::string result = last.substr(0, dot).substr(0, 8);
  if (dot != std::string::npos) result += "." + last.substr(dot + 1).substr(0, 3);
  for (char &c : result) c = char(std::toupper(static_cast<unsigned char>(c)));
  return folder + result;
}

// The file named, else the file of that name in the search folders; on
// success path is what was opened. A file found in a search folder that
// then does not open is the idle stop.
bool open_named_or_searched(const std::string &name, int *fd, std::string *path) {
  *fd = open_for_reading(name);
  if (*fd >= 0) {
    *path = name;
    return true;
  }
  std::string found;
  if (!find_in_search_paths(name, &found)) return false;
  *fd = open_for_reading(found);
  if (*fd < 0) {
    console_printf("Unable to open file: %s\n", found.c_str());
    idle_stop(1);
  }
  *path = found;
  return true;
}

// The image file opened for writing, created or truncated.
int open_image_file(const std::string &name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::string reason = error_number_reason(errno);
    error_printf("Could not open %s\n%s", name.c_str(), reason_line("", reason).c_str());
    tsl_exit(1);
  }
  return fd;
}

[[noreturn]] void write_failed() {
  error_printf("write() failed\n");
  tsl_exit(1);
}

// Writes all of the bytes, retrying short writes; a failure stops.
void write_fully(int fd, const uint8_t *data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = write(fd, data + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) write_failed();
    done += std::size_t(put);
  }
}

void close_image_file(int fd) {
  if (close(fd) != 0) write_failed();
}

// One row of the current picture into the buffer, three bytes a pixel in
// the order R, G, B (raw) or B, G, R (targa and the image table).
void picture_row(int y, bool blue_first, uint8_t *row) {
  for (int x = 0; x < picture_width; x++) {
    int r, g, b;
    display_pixel_rgb(x, y, &r, &g, &b);
    uint8_t *p = row + 3 * std::size_t(x);
    p[0] = uint8_t(blue_first ? b : r);
    p[1] = uint8_t(g);
    p[2] = uint8_t(blue_first ? r : b);
  }
}

std::size_t picture_row_size() { return 3 * std::size_t(picture_width > 0 ? picture_width : 0); }

unsigned little_endian_16(const uint8_t *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// Reads the open targa file into the slot after checking its header and
// its length: uncompressed true-colour, 24 bits a pixel (or 32 with the
// alpha byte dropped), at least one and at most max_image_pixels pixels,
// the whole image present. Rows are stored bottom first whatever the
// file's origin.
void read_targa_pixels(int fd, const std::string &path, image_slot &slot) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) bad_targa_file(path);
  uint8_t header[targa_header_size];
  if (read_fully(fd, header, targa_header_size) < std::size_t(targa_header_size)) {
    int error = errno;
    std::string reason = info.st_size == 0                 ? "is empty"
                         : info.st_size < targa_header_size ? "is too short for a targa header"
                                                            : error_number_reason(error);
    std::string line = reason_line(path, reason);
    error_printf("read() failed\n%s", line.c_str());
    console_printf("read() failed\n%s", line.c_str());
    tsl_exit(1);
  }
  unsigned id_length = header[0];
  unsigned color_map_type = header[1];
  unsigned image_type = header[2];
  int64_t width = little_endian_16(header + 12);
  int64_t height = little_endian_16(header + 14);
  unsigned bits = header[16];
  bool top_first = (header[17] & 0x20) != 0;
  if (color_map_type != 0 || image_type != 2 || (bits != 24 && bits != 32)) bad_targa_file(path);
  if (width < 1 || height < 1 || width * height > max_image_pixels) bad_targa_file(path);
  int64_t bytes_per_pixel = bits / 8;
  int64_t pixel_bytes = width * height * bytes_per_pixel;
  if (int64_t(info.st_size) < targa_header_size + int64_t(id_length) + pixel_bytes)
    bad_targa_file(path);

  uint8_t id_field[256];
  if (read_fully(fd, id_field, id_length) < id_length) bad_targa_file(path);

  // Row by row into the slot, bottom row first; a short read stops before
  // the slot holds anything.
  std::size_t w = std::size_t(width), h = std::size_t(height);
  std::size_t stored_row_size = w * std::size_t(bytes_per_pixel);
  std::vector<uint8_t> pixels(w * h * 3, 0);
  std::vector<uint8_t> stored_row(stored_row_size, 0);
  for (std::size_t row = 0; row < h; row++) {
    uint8_t *to = pixels.data() + (top_first ? h - 1 - row : row) * w * 3;
    uint8_t *from = bytes_per_pixel == 3 ? to : stored_row.data();
    if (read_fully(fd, from, stored_row_size) < stored_row_size) bad_targa_file(path);
    if (bytes_per_pixel == 3) continue;
    for (std::size_t x = 0; x < w; x++) {  // B, G, R and the alpha byte dropped
      to[3 * x] = from[4 * x];
      to[3 * x + 1] = from[4 * x + 1];
      to[3 * x + 2] = from[4 * x + 2];
    }
  }
  slot.width = int(width);
  slot.height = int(height);
  slot.pixels = std::move(pixels);
}
}  // namespace

std::string next_image_name(const std::string &prefix, const char *extension) {
  if (image_counter > INT32_MAX) error_stop("Error - image counter too large\n");
  char counter[16];
  std::snprintf(counter, sizeof counter, "%4d", int(image_counter));
  for (char *c = counter; *c; c++)
    if (*c == ' ') *c = '0';
  image_counter++;
  return prefix.substr(0, 4) + counter + extension;
}

void write_raw_image(const std::string &prefix) {
  std::vector<uint8_t> row(picture_row_size());
  std::string name = next_image_name(prefix, ".raw");
  console_printf("saving raw image: %s\n", name.c_str());
  int fd = open_image_file(name);
  for (int y = 0; y < picture_height; y++) {
    picture_row(y, false, row.data());
    write_fully(fd, row.data(), row.size());
  }
  close_image_file(fd);
}

void write_targa_image(const std::string &prefix) {
  std::vector<uint8_t> row(picture_row_size());
  std::string name = next_image_name(prefix, ".tga");
  console_printf("saving ");
  console_printf(" %s\n", name.c_str());
  int fd = open_image_file(name);
  uint8_t header[targa_header_size] = {};
  header[2] = 2;
  header[12] = uint8_t(picture_width & 0xff);
  header[13] = uint8_t(picture_width >> 8 & 0xff);
  header[14] = uint8_t(picture_height & 0xff);
  header[15] = uint8_t(picture_height >> 8 & 0xff);
  header[16] = 24;
  write_fully(fd, header, sizeof header);
  for (int y = picture_height - 1; y >= 0; y--) {
    picture_row(y, true, row.data());
    write_fully(fd, row.data(), row.size());
  }
  close_image_file(fd);
}

void save_picture_image(const std::string &prefix) {
  switch (current_image_format) {
    case raw_format: write_raw_image(prefix); return;
    case targa_format: write_targa_image(prefix); return;
    default: CASE_NOT_HANDLED();
  }
}

int grab_picture_image() {
  image_slot &slot = new_image_slot();
  current_image = &slot;
  slot.width = picture_width > 0 ? picture_width : 0;
  slot.height = picture_height > 0 ? picture_height : 0;
  std::size_t row_size = picture_row_size();
  slot.pixels.assign(row_size * std::size_t(slot.height), 0);
  for (int y = slot.height - 1, stored = 0; y >= 0; y--, stored++)
    picture_row(y, true, slot.pixels.data() + std::size_t(stored) * row_size);
  return slot.id;
}

void reset_image_table() {
  slot_records.reset();
  for (image_slot *&entry : image_table) entry = nullptr;
  image_count = 0;
  current_image = nullptr;
  current_image_format = targa_format;
}

void print_image_format(int format) { PRINT_ENUM(image_format_names, format); }

image_slot &new_image_slot() {
  // A record from the free list keeps its table entry, and so its id.
  bool reused = slot_records.free_count() > 0;
  if (!reused && image_count == max_image_slots) {
    table_stop("Error - loaded too many images\n");
  }
  image_slot *slot = slot_records.take();
  if (reused) {
    for (int id = 1; id <= image_count; id++)
      if (image_table[id] == slot) slot->id = id;
  } else {
    slot->id = ++image_count;
    image_table[slot->id] = slot;
  }
  return *slot;
}

image_slot *find_image(int id) {
  if (id < 1 || id > image_count) return nullptr;
  image_slot *slot = image_table[id];
  return slot && !slot->freed ? slot : nullptr;
}

int load_image(const std::string &name) {
  image_slot &slot = new_image_slot();
  slot.name = name.substr(0, max_image_name);
  switch (current_image_format) {
    case raw_format: console_printf("can't load raw image\n"); break;
    case targa_format: read_targa_image(slot); break;
    default: CASE_NOT_HANDLED();
  }
  return slot.id;
}

void read_targa_image(image_slot &slot) {
  int fd;
  std::string path;
  if (!open_named_or_searched(slot.name, &fd, &path) &&
      !open_named_or_searched(short_name(slot.name), &fd, &path)) {
    console_printf("Unable to open file: %s\n", slot.name.c_str());
    idle_stop(1);
  }
  read_targa_pixels(fd, path, slot);
  close(fd);
}

void select_image(int id, int &width, int &height) {
  image_slot *slot = find_image(id);
  if (!slot) no_such_image(id);
  current_image = slot;
  width = slot->width;
  height = slot->height;
}

void image_pixel(int x, int y, int &r, int &g, int &b) {
  r = g = b = 0;
  const image_slot *slot = current_image;
  if (!slot || x < 0 || y < 0 || x >= slot->width || y >= slot->height) return;
  const uint8_t *p = slot->pixels.data() + 3 * (std::size_t(x) + std::size_t(y) * std::size_t(slot->width));
  b = p[0];
  g = p[1];
  r = p[2];
}

void free_image(int id) {
  image_slot *slot = find_image(id);
  if (!slot) no_such_image(id);
  current_image = nullptr;
  slot->pixels = std::vector<uint8_t>();
  slot->width = slot->height = 0;
  slot->freed = true;
  slot_records.give(slot);
}
