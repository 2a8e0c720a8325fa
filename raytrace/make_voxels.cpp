// The object octree over a declaration's members.

#include "raytrace/make_voxels.h"

#include "base/record_blocks.h"
#include "platform/frame_pump.h"
#include "raytrace/octree.h"
#include "raytrace/voxel_display.h"
#include "scene/bounds.h"
#include "scene/geometry.h"
#include "scene/ray_objects.h"

namespace {

record_pool<voxel> object_voxel_pool;
record_pool<object_ref> object_ref_pool;

struct object_policy {
  using ref = object_ref;
  static ref *&items(voxel *leaf) { return leaf->items.objects; }
  static ref *copy_ref(const ref *r) {
    ref *copy = object_ref_pool.take();
    copy->inst = r->inst;
    return copy;
  }
  static void give_ref(ref *r) { object_ref_pool.give(r); }
  static bool meets(const ref *r, const voxel *child) {
    return bounds_meet_extent(child->box, r->inst->bounds, r->inst->object_frame);
  }
  static bool crowded(const voxel *leaf) { return object_voxel_crowded(leaf); }
  static record_pool<voxel> &voxels() { return object_voxel_pool; }
  static void split_done(const voxel *) {
    poll_events();
    update_voxel_display();
  }
  static void draw(const voxel *cell) { draw_voxel(cell); }
};

using object_octree = octree_builder<object_policy>;

}  // namespace

void reset_make_voxels() {
  object_voxel_pool.reset();
  object_ref_pool.reset();
}

void build_object_octree(ray_object_decl *decl) {
  voxel *root = object_octree::new_root();
  decl->octree = root;
  for (ray_object_inst *m = decl->first; m; m = m->next) {
    object_ref *item = object_ref_pool.take();
    item->inst = m;
    item->next = root->items.objects;
    root->items.objects = item;
  }
  object_octree::build(root);
}

void free_object_octree(ray_object_decl *decl) { object_octree::free_octree(decl->octree); }

bool object_voxel_crowded(const voxel *leaf) {
  int count = 0;
  for (const object_ref *r = leaf->items.objects; r; r = r->next) {
    if (!bounds_cover_extent(leaf->box, r->inst->bounds) && ++count > 7) return true;
  }
  return false;
}

void make_object_voxels(ray_object_decl *decl, trans view) {
  for (ray_object_inst *m = decl->first; m; m = m->next)
    set_bounds(m->bounds, m->bounds.bounding_kind, m->object_frame.trans);
  if (show_voxels) {
    trans draw = decl->bounding_frame.trans;
    xform_trans(draw, view);
    set_voxel_draw_trans(draw);
    clear_voxel_display();
  }
  build_object_octree(decl);
  update_voxel_display();
}

bool decl_wants_octree(const ray_object_decl *decl, bool last_of_list) {
  return decl->member_count > object_group_threshold || (last_of_list && decl->member_count > 4);
}
