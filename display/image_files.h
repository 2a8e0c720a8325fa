// Image files and texture images.
//
// Finished pictures are saved as raw or targa files named from a prefix
// and the image counter; images loaded from targa files or grabbed from
// the current picture are kept in a table of 256 slots that shaders read
// as textures. The format of both directions is current_image_format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file formats of images.
enum image_format : uint8_t { raw_format = 0, targa_format = 1 };

// The format of saved and loaded images, an image_format (the
// file_format built-in variable).
extern uint8_t current_image_format;

// The most images the table holds; ids run from 1.
constexpr int max_image_slots = 256;

// The longest targa image read: width x height at most 2^26 pixels.
constexpr int64_t max_image_pixels = int64_t(1) << 26;

struct image_slot {
  std::string name;  // the file loaded from (at most 255 characters); empty when grabbed
  int id;            // 1.., fixed for the record's life
  int width;
  int height;
  std::vector<uint8_t> pixels;  // width x height pixels B, G, R, row 0 (the bottom) first
  bool freed;                   // on the free list
};

// Saves the current picture (the current display window's colour
// buffer) as current_image_format says: write_raw_image or
// write_targa_image; another format is a case not handled.
void save_picture_image(const std::string &prefix);

// The name of the next saved image: the prefix cut to four characters,
// image_counter printed with four digits at least, and the extension
// (".raw" or ".tga"). image_counter grows by 1. A counter past the
// largest int stops the run with "Error - image counter too large\n".
std::string next_image_name(const std::string &prefix, const char *extension);

// Writes the current picture to the next image name in the current
// folder, replacing a file of that name: raw (the top row first, R, G, B
// a pixel) or targa (an 18-byte header, then the bottom row first, B, G,
// R a pixel). A file that does not open prints "Could not open NAME\n"
// and a line with the system's reason, a failed write "write() failed\n",
// both on the standard error stream, and ends the process with status 1.
void write_raw_image(const std::string &prefix);
void write_targa_image(const std::string &prefix);

// A new slot that holds the current picture in the layout of a loaded
// targa image (the bottom row first, B, G, R); it becomes the current
// image. Returns its id.
int grab_picture_image();

// Run start: every slot emptied, no ids handed out, no current image.
void reset_image_table();

// Prints "raw_format" or "targa_format".
void print_image_format(int format);  // kept without a caller: a debugging aid

// Loads the file name into a new slot and returns its id. Raw images can
// not be loaded ("can't load raw image\n"): the slot stays empty (0 by 0).
int load_image(const std::string &name);

// Reads the targa file of the slot's name into the slot (see the .cpp for
// the search and the checks).
void read_targa_image(image_slot &slot);

// Makes the live image id current and gives its size; an id that names
// no live image stops with a run-time error.
void select_image(int id, int &width, int &height);

// Pixel (x, y) of the current image, row y counted from the first row
// stored (the bottom row of the picture); (0, 0, 0) outside the image or
// when there is no current image.
void image_pixel(int x, int y, int &r, int &g, int &b);

// Releases the live image id: its pixels are freed and the id is handed
// out again by the next new slot.
void free_image(int id);

// A new slot, from the free list (keeping its id) or with the next id.
image_slot &new_image_slot();

// The live slot of an id, or null.
image_slot *find_image(int id);
