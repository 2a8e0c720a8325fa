// Records that many ray object instances hold alike: frames, pairs of
// frames and sweeps with kind data, each distinct value kept once and
// counted (base/shared_pool.h); their attributes are the shared records
// of scene/shared_attributes.h, which the object instances and view items
// hold too.
//
// A field of many shapes of one size has one normal frame for all of
// them; an instance points at the shared record instead of holding a
// copy. Values are equal when every field is, floats by their bits (so -0
// and 0, or two NaNs of other bits, are kept apart); padding between
// fields does not count. Each share adds a holder, each release takes one away; the
// record goes when its last holder does (or, for the few shared last,
// once they are no longer among them). Shared records are never changed:
// a holder that needs another value shares that one.
#pragma once

#include "scene/geometry/coord_axes.h"
#include "scene/geometry.h"
#include "scene/shared_attributes.h"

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
const inst_shape *share_inst_shape(const inst_shape &shape);
// One more holder of a record already shared; none stays none.
void hold_coord_axes(const coord_axes *axes);
void hold_shader_axes(const shader_axes *axes);
void hold_inst_shape(const inst_shape *shape);
// One holder fewer. None, and the defaults (identity_coord_axes and
// no_inst_shape), are never counted.
void release_coord_axes(const coord_axes *axes);
void release_shader_axes(const shader_axes *axes);
void release_inst_shape(const inst_shape *shape);

// The shared records someone holds, for the tests.
struct shared_record_counts {
  std::size_t frames, shader_frames, shapes;
};
shared_record_counts shared_records_kept();  // kept without a caller: a test entry
