/*
 * Runs the registration function of each group of built-ins in turn; the handler tables stay with
 * the groups, and none is kept here.
 */
#include "prims/register_prims.h"

#include "scene/geometry.h"
#include "prims/freeze_args.h"
#include "prims/image_prims.h"
#include "prims/input_prims.h"
#include "prims/object_units.h"
#include "prims/prim_variables.h"
#include "prims/query_prims.h"
#include "prims/shader_prims.h"
#include "prims/shading.h"
#include "prims/trans_prims.h"

void register_prims() {
  register_prim_variables();
  register_input_prims();
  register_shader_prims();
  register_query_prims();
  register_image_prims();
  register_trans_prims();
  register_object_units();
  register_shading();
  // Passed as a callback, so the hook's holder can free bound shaders without naming this
  // function.
  set_bound_shader_free_hook(free_bound_shader);
}
