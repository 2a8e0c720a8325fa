// The run-start resets of the modules that tessellate primitives, in
// their run order, for tests that build B-reps.
#pragma once

#include "scene/b_rep.h"
#include "scene/b_rep_builder.h"
#include "scene/grid_prims.h"
#include "scene/mesh_prims.h"
#include "scene/meshes.h"
#include "scene/polygons.h"
#include "scene/prim_b_reps.h"

inline void reset_tessellation_modules() {
  init_b_rep();
  reset_b_rep_builder();
  init_grid_resolution();
  reset_topologies();
  reset_polygons();
  reset_mesh_counts();
  reset_prim_b_reps();
}
