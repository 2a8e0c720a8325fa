// Kind data of volumes and blobs.
#include "scene/geometry/volumes.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "scene/geometry/linked_lists.h"

#include <cstdlib>
#include <type_traits>

// Builds and releases the sampled data behind volumes: lattices of float densities or vec3 points,
// and metaballs summed into a density lattice. Density and point arrays share one set of
// templates, which pair a recycled header with a heap block addressed through byte strides. A
// volume owns the arrays attached to it and releases them with itself. Metaballs are turned into
// polynomial coefficients once, then evaluated at each lattice sample in range. Because that
// evaluation adds to what is stored, the densities must be filled before the first metaball is
// added.
static_assert(sizeof(vec3) == 3 * sizeof(float), "lattice points are three packed floats");

static record_list<density_array> density_array_records;
static record_list<point_array> point_array_records;
static record_list<volume> volume_records;
static record_list<metaball> metaball_records;

void reset_volumes() {
  density_array_records.reset();
  point_array_records.reset();
  volume_records.reset();
  metaball_records.reset();
}

bool check_volume_size(int nx, int ny, int nz) {
  const char *fault = nullptr;
  if (nx < 0 || ny < 0 || nz < 0) {
    fault = "negative";
  } else {
    // The data block's (nx + 1)(ny + 1)(nz + 1) samples, checked factor by
    // factor so the product never wraps.
    std::size_t samples = 1;
    for (int n : {nx, ny, nz}) {
      std::size_t factor = std::size_t(n) + 1;
      // Dividing the limit by the product so far keeps the test itself from overflowing. Sizes 1,
      // 2, 3 give factors 2, 3, 4, so 24 samples.
      if (factor > max_volume_samples / samples) {
        fault = "too large";
        break;
      }
      samples *= factor;
    }
  }
  if (fault) {
    console_printf("Error - volume size %d x %d x %d is %s\n", nx, ny, nz, fault);
    fatal_exit();
  }
  // A zero size is no error, only an empty lattice, reported by returning false.
  return nx > 0 && ny > 0 && nz > 0;
}

// A header of either kind from its free list, with its sizes, strides and
// a new data block of Element samples.
template <class Array>
static Array *new_array(record_list<Array> &records, int nx, int ny, int nz) {
  using Element = std::remove_pointer_t<decltype(Array::data)>;
  // The result is ignored, so empty arrays are allowed; even 0 x 0 x 0 allocates one sample.
  check_volume_size(nx, ny, nz);
  Array *a = records.take();
  a->nx = nx;
  a->ny = ny;
  a->nz = nz;
  a->x_stride = sizeof(Element);
  // Strides count nx and ny samples, not the nx + 1 and ny + 1 that size the block. With floats,
  // nx 4 and ny 3, a row is 16 bytes and a plane 48, so sample (1, 2, 1) starts at byte 48 + 32 +
  // 4 = 84.
  a->row_stride = sizeof(Element) * std::size_t(nx);
  a->plane_stride = a->row_stride * std::size_t(ny);
  std::size_t samples = (std::size_t(nx) + 1) * (std::size_t(ny) + 1) * (std::size_t(nz) + 1);
  // The samples start uninitialised; the caller must write them before reading.
  a->data = static_cast<Element *>(std::malloc(samples * sizeof(Element)));
  if (!a->data) FAILED_MALLOC();
  return a;
}

// The data block back to the heap, the header to its free list.
template <class Array>
static void free_array(record_list<Array> &records, Array *&a) {
  if (!a) return;
  // The block goes first, while the header still holds its address. Clearing the caller's pointer
  // afterwards makes a second call harmless.
  std::free(a->data);
  records.give(a);
  a = nullptr;
}

// The address of sample (i, j, k) of an array of either kind.
template <class Array>
static auto sample_address(const Array *a, int i, int j, int k) {
  char *byte = reinterpret_cast<char *>(a->data) + std::size_t(k) * a->plane_stride +
               std::size_t(j) * a->row_stride + std::size_t(i) * a->x_stride;
  return reinterpret_cast<decltype(a->data)>(byte);
}

density_array *new_density_array(int nx, int ny, int nz) {
  return new_array(density_array_records, nx, ny, nz);
}

void fill_density_array(density_array *a, float value) {
  for (int k = 0; k < a->nz; k++)
    for (int j = 0; j < a->ny; j++)
      for (int i = 0; i < a->nx; i++) *density_sample_address(a, i, j, k) = value;
}

float *density_sample_address(const density_array *a, int i, int j, int k) {
  return sample_address(a, i, j, k);
}

void free_density_array(density_array *&a) { free_array(density_array_records, a); }

point_array *new_point_array(int nx, int ny, int nz) {
  return new_array(point_array_records, nx, ny, nz);
}

vec3 *point_array_address(const point_array *a, int i, int j, int k) {
  return sample_address(a, i, j, k);
}

void free_point_array(point_array *&a) { free_array(point_array_records, a); }

extent_box point_array_extent(const volume *v) {
  const point_array *a = v->points;
  if (!a) return unit_extent_box;
  extent_box box;
  init_extent_box(box);
  for (int k = 0; k < a->nz; k++)
    for (int j = 0; j < a->ny; j++)
      for (int i = 0; i < a->nx; i++) {
        vec3 p = *point_array_address(a, i, j, k);
        extent_add_point(box, p.x, p.y, p.z);
      }
  return box;
}

void map_point_array_to_unit(volume *v, const extent_box &extent) {
  point_array *a = v->points;
  if (!a) return;
  trans axes = extent_axes(extent);
  // A flat extent has a zero half size along some axis; this floor keeps the division below
  // finite.
  const float least = 1e-6f;
  vec3 half = vec3_make(axes.X_axis.x, axes.Y_axis.y, axes.Z_axis.z);
  if (half.x < least) half.x = least;
  if (half.y < least) half.y = least;
  if (half.z < least) half.z = least;
  for (int k = 0; k < a->nz; k++)
    for (int j = 0; j < a->ny; j++)
      for (int i = 0; i < a->nx; i++) {
        // Points are rewritten in place, so a second call would map them again. With origin x 2
        // and half x 3, a point at x 5 lands at 1.
        vec3 *p = point_array_address(a, i, j, k);
        *p = vec3_divide(vec3_subtract(*p, axes.origin), half);
      }
}

volume *new_volume(unsigned char closed_flag, unsigned char smooth_flag, double threshold) {
  volume *v = volume_records.take();
  v->closed = closed_flag;
  v->smooth = smooth_flag;
  v->threshold = float(threshold);
  return v;
}

void free_volume(volume *&v) {
  if (!v) return;
  // Either array may be absent, since freeing a null one does nothing.
  free_density_array(v->density);
  free_point_array(v->points);
  volume_records.give(v);
  v = nullptr;
}

metaball *new_metaball(double x, double y, double z, double radius, double strength) {
  metaball *m = metaball_records.take();
  m->centre = vec3_make(x, y, z);
  m->radius = float(radius);
  m->strength = float(strength);
  // Expanding s (1 - d2 / r²)² gives s + c2 d2 + c4 d2², which needs no square root or division
  // per sample. Radius 2 and strength 3 give c2 -1.5 and c4 0.1875; at d2 = 2 the field is 0.75 -
  // 3 + 3 = 0.75.
  m->radius2 = m->radius * m->radius;
  m->c2 = -2 * m->strength / m->radius2;
  m->c4 = m->strength / (m->radius2 * m->radius2);
  return m;
}

extent_box metaball_bounds(const metaball *m) {
  extent_box box;
  box.left = m->centre.x - m->radius;
  box.right = m->centre.x + m->radius;
  box.front = m->centre.y - m->radius;
  box.back = m->centre.y + m->radius;
  box.bottom = m->centre.z - m->radius;
  box.top = m->centre.z + m->radius;
  return box;
}

// s (1 - d2 / r²)² as its polynomial in d2, for d2 below r².
static inline float field_inside(const metaball *m, float d2) {
  return (m->c4 * d2) * d2 + m->c2 * d2 + m->strength;
}

float metaball_field(const metaball *m, vec3 d) {
  float d2 = vec3_dot(d, d);
  // The cutoff is needed because the polynomial climbs again past the radius.
  return d2 >= m->radius2 ? 0.0f : field_inside(m, d2);
}

// The spacing of n samples from low to high, both ends included; a lone
// sample sits at low.
static float sample_step(float low, float high, int n) {
  // Five samples from 0 to 1 are 0.25 apart.
  return n > 1 ? (high - low) / float(n - 1) : 0.0f;
}

void add_metaball_field(const metaball *m, volume *v, const extent_box &q) {
  // A ball whose bounding box misses the lattice adds nothing, so the loops are skipped.
  if (extents_disjoint(q, metaball_bounds(m))) return;
  density_array *a = v->density;
  if (a->nz < 1) return;
  const float dx = sample_step(q.left, q.right, a->nx);
  const float dy = sample_step(q.front, q.back, a->ny);
  const float dz = sample_step(q.bottom, q.top, a->nz);
  const vec3 c = m->centre;
  float z = q.bottom;
  for (int k = 0; k < a->nz; k++, z += dz) {
    float y = q.front;
    for (int j = 0; j < a->ny; j++, y += dy) {
      // Samples along a row are adjacent, so one address per row is enough and i indexes from it.
      float *sample = density_sample_address(a, 0, j, k);
      float x = q.left;
      for (int i = 0; i < a->nx; i++, x += dx) {
        float ex = x - c.x, ey = y - c.y, ez = z - c.z;
        float d2 = ex * ex + ey * ey + ez * ez;
        if (d2 < m->radius2) sample[i] += field_inside(m, d2);
      }
    }
  }
}

void metaballs_field(const metaball *list, volume *v, const extent_box &extent) {
  // Clears old or uninitialised densities, so the result is the sum of this list alone; an empty
  // list leaves zeros.
  fill_density_array(v->density, 0.0f);
  for (; list; list = list->next) add_metaball_field(list, v, extent);
}

void free_metaballs(metaball *&list) {
  give_list(metaball_records, list);
  list = nullptr;
}
