// The ray object database's records: the declaration table by object
// number, the hit record and the patch interpolation.

#include "scene/ray_objects.h"

#include "scene/decl_lists.h"

ray_object_inst *top_ray_object_inst;
const void *origin_face;
point *origin_point;

static id_slot_table<ray_object_decl> ray_decl_table;

void reset_ray_objects() {
  ray_decl_table.reset();
  top_ray_object_inst = nullptr;
  origin_face = nullptr;
  origin_point = nullptr;
}

ray_object_decl *raytracing_decl_of(int n) { return ray_decl_table.at(n); }

void set_raytracing_decl(ray_object_decl *decl, int n) {
  ray_object_decl **slot = ray_decl_table.grow_to(n);
  if (!slot) return;  // no object has an id below 1
  *slot = decl;
  decl->object_number = n;
}

void clear_ray_hit(ray_hit &hit) {
  hit.inst = nullptr;
  hit.face = nullptr;
  hit.origin_point = nullptr;
  hit.path_count = 0;
}

vec3 bilinear_interpolate(interpolation patch) {
  vec3 e1 = vec3_add(patch.c1, vec3_scale(vec3_subtract(patch.c2, patch.c1), patch.v));
  vec3 e2 = vec3_add(patch.c3, vec3_scale(vec3_subtract(patch.c4, patch.c3), patch.w));
  return vec3_add(e1, vec3_scale(vec3_subtract(e2, e1), patch.u));
}
