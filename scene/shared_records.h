// Records that many ray object instances hold alike: frames, pairs of
// frames and attributes, each distinct value kept once and counted.
//
// A field of many shapes of one size has one normal frame and one set of
// attributes for all of them; an instance points at the shared record
// instead of holding a copy. Values are equal when their bytes are (so
// -0 and 0, or two NaNs of other bits, are kept apart). Each share adds a
// holder, each release takes one away; the record goes when its last
// holder does. Shared records are never changed: a holder that needs
// another value shares that one.
#pragma once

#include "scene/attributes.h"
#include "scene/coord_axes.h"
#include "scene/geometry.h"

#include <cstddef>

// A shader's frame in an instance's axes and the frame that carries its
// normals.
struct shader_axes {
  coord_axes frame;
  coord_axes normal_frame;
};

// What an instance's kind reads beyond its frames: the sweeps in degrees
// (0 until set) and the object instance's kind data (none for spheres,
// cylinders, paraboloids, blocks, planes, disks, triangles and
// parallelograms).
struct inst_shape {
  float u_min, u_max, v_min, v_max;
  ::kind_data data;
};
// Zero sweeps, no kind data: what a new instance points at.
extern const inst_shape no_inst_shape;

// Run start: no record kept. Records shared before are forgotten, not
// released: their holders went with the run.
void reset_shared_records();

// The shared record of the value, one more holder counted.
const coord_axes *share_coord_axes(const coord_axes &axes);
const shader_axes *share_shader_axes(const shader_axes &axes);
const attributes *share_attributes(const attributes &a);
const inst_shape *share_inst_shape(const inst_shape &shape);
// One more holder of a record already shared; none stays none.
void hold_coord_axes(const coord_axes *axes);
void hold_shader_axes(const shader_axes *axes);
void hold_attributes(const attributes *a);
void hold_inst_shape(const inst_shape *shape);
// One holder fewer; the last one's release frees the record. None, and
// the default records below, are never freed.
void release_coord_axes(const coord_axes *axes);
void release_shader_axes(const shader_axes *axes);
void release_attributes(const attributes *a);
void release_inst_shape(const inst_shape *shape);

// The shared records kept, for the tests.
struct shared_record_counts {
  std::size_t frames, shader_frames, attributes, shapes;
};
shared_record_counts shared_records_kept();  // kept without a caller: a test entry
