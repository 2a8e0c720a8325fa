#include "prims/register_prims.h"

#include "prims/eval_prims.h"
#include "prims/image_prims.h"
#include "prims/prim_variables.h"

void register_prims() {
  register_prim_variables();
  register_prim_functions();
  register_image_prims();
}
