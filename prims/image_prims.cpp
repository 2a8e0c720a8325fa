// The image built-ins: loading a targa file into the image table,
// reading an image as a texture, freeing it.
#include "prims/image_prims.h"

#include "lang/run/prim_calls.h"
#include "display/image_files.h"
#include "prims/enum_maps.h"

#include <cmath>

namespace {
// The fractional part, taken into 0..1 for negative values too.
float wrapped(float t) {
  // Truncation goes toward zero, so -0.25 stays -0.25 here and becomes 0.75 below; whole numbers
  // give 0. A tiny negative value can round up to exactly 1, which clamped then absorbs.
  float f = t - std::trunc(t);
  return f < 0 ? f + 1 : f;
}

// A column or row index kept inside 0..count - 1.
int clamped(float t, int count) {
  int i = int(t);
  // The upper bound is applied before the lower, so a count of 0 still gives index 0.
  if (i > count - 1) i = count - 1;
  return i < 0 ? 0 : i;
}

vec3 pixel_color(int x, int y) {
  int r, g, b;
  // Reads the image chosen by the last select_image, so sample_image must select before calling
  // this.
  image_pixel(x, y, r, g, b);
  return vec3{float(r) / 255, float(g) / 255, float(b) / 255};
}

stack_value load_image_function(const stack_value *, int g) {
  // The array is reached through the parameter's identifier node, found from g, rather than
  // fetched as a local value.
  return make_integer_value(load_image(char_array_text(first_parameter(g))));
}

stack_value get_image_function(const stack_value *, int) {
  vec3 color = sample_image(get_local_integer(1), get_local_scalar(2), get_local_scalar(3),
                            get_local_boolean(4));
  return make_vector_value(color);
}

stack_value free_image_procedure(const stack_value *, int) {
  free_image(get_local_integer(1));
  return no_prim_result();
}
}  // namespace

vec3 sample_image(int id, float u, float v, bool interpolate) {
  int w, h;
  // Also supplies the width and height that all the index arithmetic below depends on.
  select_image(id, w, h);
  float fu = wrapped(u), fv = wrapped(v);
  if (!interpolate) {
    // With w = 4 and fu = 0.6 the product 2.4 selects column 2.
    float column = std::trunc(float(w) * fu), row = std::trunc(float(h) * fv);
    return pixel_color(clamped(column, w), clamped(row, h));
  }
  // Scaled by the last index rather than the size, so with w = 5 and fu = 0.6, x is 2.4: columns 2
  // and 3 are blended with tx = 0.4.
  float x = float(w - 1) * fu, y = float(h - 1) * fv;
  float x0f = std::trunc(x), y0f = std::trunc(y);
  float tx = x - x0f, ty = y - y0f;
  // At the last column x1 is clamped onto x0, so no pixel beyond the image is read.
  int x0 = clamped(x0f, w), x1 = clamped(std::trunc(x + 1), w);
  int y0 = clamped(y0f, h), y1 = clamped(std::trunc(y + 1), h);
  vec3 c00 = pixel_color(x0, y0), c10 = pixel_color(x1, y0);
  vec3 c01 = pixel_color(x0, y1), c11 = pixel_color(x1, y1);
  // The four weights sum to 1, up to rounding, so an area of one colour keeps that colour.
  double w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
  return vec3_make(w00 * c00.x + w10 * c10.x + w01 * c01.x + w11 * c11.x,
                   w00 * c00.y + w10 * c10.y + w01 * c01.y + w11 * c11.y,
                   w00 * c00.z + w10 * c10.z + w01 * c01.z + w11 * c11.z);
}

void register_image_prims() {
  using enum prim_form;
  using enum prim_threads;
  // Each handler fetches its arguments from numbered locals, so it is registered as in_frame.
  static constexpr prim_reg table[] = {
      {load_image_index, load_image_function, in_frame, main_only},
      {get_image_index, get_image_function, in_frame, main_only},
      {free_image_index, free_image_procedure, in_frame, main_only},
  };
  register_prim_table(table);
}
