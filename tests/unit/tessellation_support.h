// The run-start resets of the modules that tessellate primitives, in
// their run order, for tests that build B-reps.
#pragma once

#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"

inline void reset_tessellation_modules() {
  init_b_rep();
  reset_b_rep_builder();
  init_grid_resolution();
  reset_topologies();
  reset_polygons();
  reset_mesh_counts();
  reset_prim_b_reps();
}
