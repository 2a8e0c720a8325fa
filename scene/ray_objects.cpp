// The ray object database: the declaration table by object number, the
// pools, the building of declarations and instances from the object
// declarations before each picture, freeing, the hit record and the patch
// interpolation.

#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/traced_meshes.h"
#include "scene/geometry/triangles.h"
#include "scene/decl_lists.h"
#include "scene/geometry.h"
#include "scene/member_frames.h"
#include "scene/ray_objects.h"

#include <algorithm>
#include <variant>
#include <vector>

// Builds and keeps the ray tracer's database of declarations and their members. For each picture,
// precalc_picture drops declarations no longer reached, then opens a declaration for each reached
// object that has none, fills it through precalc_object and closes it; last it instances the
// root's declaration as the top of the tree. Small nested declarations are flattened into their
// user, larger ones stay behind one kind-0 member. New members join the innermost declaration open
// on a stack, so a declaration must be open before members are added. Records come from pools and
// are given back to them, while attributes, frames and shapes are held through shared records.
ray_object_inst *top_ray_object_inst;
unsigned ray_database_generation;
decl_chain<ray_object_decl> ray_object_decls;
ray_mesh_data *shared_ray_mesh_data[primitive_kind_count];

namespace {

id_slot_table<ray_object_decl *> ray_decl_table;
// A null bottom entry and at most 256 declarations above it.
open_stack<ray_object_decl, 257> ray_decl_stack;

record_list<ray_object_decl> decl_records;
// Instances come in thousands: taken from the heap 64 at a time.
record_pool<ray_object_inst, 64> inst_records;
// The mailboxes of scene_thread.ray_mailboxes, one for every record made.
std::vector<ray_mailbox> ray_mailboxes;
// A worker thread's own mailboxes, made for each picture it traces.
thread_local std::vector<ray_mailbox> thread_ray_mailboxes;
record_list<ray_mesh_data> mesh_data_records;

// Both entries start null and are tested before each call, so declarations and mesh data can be
// freed before anything is registered.
ray_octree_frees octree_frees;

// A flattened copy keeps the address of its original in master, so just the record that is its own
// master passes. This is what lets several members point at one mesh data record that is freed
// once.
bool owns_mesh_data(const ray_object_inst *inst) {
  return inst->master == inst && inst->mesh_data &&
         inst->mesh_data != shared_ray_mesh_data[inst->kind];
}

// What the instance holds of the shared records, let go.
void release_inst_records(ray_object_inst *inst) {
  release_attributes(inst->attributes);
  release_coord_axes(inst->normal_frame);
  release_shader_axes(inst->shader_frames);
  release_inst_shape(inst->shape);
  // The pointers go back to the defaults of a new record, so the instance no longer names what it
  // has just let go.
  inst->shape = &no_inst_shape;
  inst->attributes = &default_attributes;
  inst->normal_frame = &identity_coord_axes;
  inst->shader_frames = nullptr;
}

void append_member(ray_object_decl *decl, ray_object_inst *inst) {
  // A copied instance still carries its source's link. Left in place, it would run this list on
  // into the members of the source's declaration.
  inst->next = nullptr;
  if (decl->last)
    decl->last->next = inst;
  else
    decl->first = inst;
  decl->last = inst;
  decl->member_count++;
}

// A member made from a nested declaration: shared through one kind-0
// instance when it is large, else flattened.
void add_nested(ray_object_decl *d, const coord_axes &frame, const attributes &attrs,
                const coord_axes &shader_frame) {
  if (!d) CASE_NOT_HANDLED();  // nested declarations are made before their users
  // The count is of direct members, flattened ones included. Placing a declaration of 3 spheres
  // twice adds 6 members to the user when 3 is within the threshold, but 2 kind-0 members when it
  // is above. The flattening path comes back here for each kind-0 member it meets, so the choice
  // is made again at every level.
  if (d->member_count > object_group_threshold)
    new_decl_inst(d, frame, attrs, shader_frame);
  else
    precalc_instance_tree(d, frame, attrs, shader_frame);
}

bool needs_mesh_data(primitive_kind kind) {
  return kind == primitive_kind::polygon || kind == primitive_kind::shaded_polygon ||
         kind == primitive_kind::mesh || kind == primitive_kind::volume;
}

void free_decl_of(const object_decl *decl) {
  ray_object_decl *ray_decl = ray_decl_table.at(decl->id);
  free_ray_object_decl(ray_decl);
}

}  // namespace

// Whether an instance placed by the frame keeps a shared normal frame:
// one whose axes all lie along the coordinate axes, as most placed
// spheres, cylinders and blocks do, shares its normal frame with every
// instance of its size, and a hit on it finds the frame at hand; any
// other frame (a triangle's, given by its corners) is mostly an
// instance's own, and its normal frame would be a record of its own.
static bool shares_normal_frame(const coord_axes &frame) {
  for (axis_alignment a : frame.alignment)
    if (a == unaligned) return false;
  return true;
}

coord_axes normal_axes_of(const trans &t) {
  return make_normal_coord_axes(t.origin.x, t.origin.y, t.origin.z, t.X_axis.x, t.X_axis.y,
                                t.X_axis.z, t.Y_axis.x, t.Y_axis.y, t.Y_axis.z, t.Z_axis.x,
                                t.Z_axis.y, t.Z_axis.z);
}

void set_ray_octree_frees(const ray_octree_frees &frees) { octree_frees = frees; }

void reset_ray_objects() {
  // The list, the stack and the top instance point into the pools emptied below, so they are
  // dropped along with them.
  ray_object_decls = {nullptr, nullptr};
  ray_decl_stack.reset();
  top_ray_object_inst = nullptr;
  decl_records.reset();
  inst_records.reset();
  mesh_data_records.reset();
  for (ray_mesh_data *&shared : shared_ray_mesh_data) shared = nullptr;
}

void reset_precalc() {
  reset_ray_objects();
  // The table's entries point at records of the declaration pool that was just emptied, so they
  // have to go too.
  ray_decl_table.reset();
}

ray_object_pool_counts ray_object_pools() {
  return {decl_records.block_count(), inst_records.block_count(),
          mesh_data_records.block_count()};
}

ray_object_decl *raytracing_decl_of(int n) { return ray_decl_table.at(n); }

void set_raytracing_decl(ray_object_decl *decl, int n) {
  if (n < 1) return;  // no object has an id below 1
  ray_decl_table.put(n, decl);
  decl->object_number = n;
}

void precalc_picture() {
  ray_database_generation++;
  const object_decl_walks walks = current_object_decl_walks();
  // Freeing comes before building, so the records of dropped declarations are back in the pool
  // when new ones are taken.
  for (object_decl *decl = walks.first_unreachable(); decl; decl = walks.next_unreachable())
    free_decl_of(decl);
  for (object_decl *decl = walks.first_marked(); decl; decl = walks.next_marked()) {
    // A declaration built for an earlier picture is kept as it is; only objects without one are
    // built here.
    if (raytracing_decl_of(decl->id)) continue;
    ray_object_decl *ray_decl = new_ray_object_decl();
    ray_decl->bounding_frame = make_coord_axes(decl->frame);
    set_raytracing_decl(ray_decl, decl->id);
    precalc_object(decl);
    end_ray_object_decl();
  }
  const object_decl *scene =
      root_object_inst ? std::get<object_decl *>(root_object_inst->data) : nullptr;
  ray_object_decl *top = scene ? raytracing_decl_of(scene->id) : nullptr;
  // Without a root, or when the root has no declaration, the previous picture's top instance is
  // let go, so that queries don't run on a stale scene.
  if (!top) {
    recycle_ray_object_inst(top_ray_object_inst);
    return;
  }
  // Each declaration opened in the loop was also closed there. With none open, new_decl_inst makes
  // this the top-level instance instead of appending it as a member.
  new_decl_inst(top, make_coord_axes(instance_trans(root_object_inst, nullptr)), default_attributes,
                identity_coord_axes);
}

void precalc_object(const object_decl *decl) {
  for (const object_inst *inst = decl->first; inst; inst = inst->next) {
    coord_axes frame = make_coord_axes(instance_trans(inst, decl));
    coord_axes shader_frame = make_coord_axes(instance_shader_trans(inst));
    switch (inst->kind) {
      case primitive_kind::complex_object:
        add_nested(raytracing_decl_of(std::get<object_decl *>(inst->data)->id), frame,
                   *inst->attributes, shader_frame);
        continue;
      // Lights become no members and aren't counted: a declaration of two spheres and a point
      // light has a member_count of 2.
      case primitive_kind::distant_light:
      case primitive_kind::point_light:
      case primitive_kind::spot_light:
        continue;
      case primitive_kind::sphere: case primitive_kind::cylinder: case primitive_kind::cone:
      case primitive_kind::paraboloid: case primitive_kind::hyperboloid1:
      case primitive_kind::hyperboloid2: case primitive_kind::plane: case primitive_kind::disk:
      case primitive_kind::ring: case primitive_kind::triangle:
      case primitive_kind::parallelogram: case primitive_kind::polygon:
      case primitive_kind::torus: case primitive_kind::block:
      case primitive_kind::shaded_triangle: case primitive_kind::shaded_polygon:
      case primitive_kind::mesh: case primitive_kind::blob: case primitive_kind::points:
      case primitive_kind::lines: case primitive_kind::volume:
        break;
      default:
        CASE_NOT_HANDLED();
    }
    ray_object_inst *m = new_ray_object_inst();
    m->kind = (unsigned char)inst->kind;
    place_ray_object_inst(m, frame, *inst->attributes, shader_frame);
    // A primitive made here is its own master, which makes it the owner of any mesh data given to
    // it below. Copies flattened from it later keep this pointer.
    m->master = m;
    set_inst_shape(m, inst_shape{inst->kind_parameters[0], inst->kind_parameters[1],
                                 inst->kind_parameters[2], inst->kind_parameters[3],
                                 instance_kind_data(inst)});
    if (needs_mesh_data(inst->kind)) m->mesh_data = new_ray_mesh_data();
    m->bounding_kind = (unsigned char)primitive_bounding_kind(inst->kind);
    add_ray_object_inst(m);
  }
}

// Walks the members of d and appends a re-placed copy of each primitive to the open declaration,
// going through add_nested for kind-0 members. d itself is only read, since other users may
// instance it under other frames.
void precalc_instance_tree(const ray_object_decl *d, const coord_axes &frame,
                           const attributes &attrs, const coord_axes &shader_frame) {
  for (const ray_object_inst *m = d->first; m; m = m->next) {
    // Local copies, because place_member works the parent's placement into them and the member of
    // d must keep its own values.
    coord_axes composed = m->object_frame, shader = inst_shader_frame(m);
    attributes merged = *m->attributes;
    place_member(composed, merged, shader, frame, attrs, shader_frame);
    if (m->kind == 0) {
      add_nested(m->decl, composed, merged, shader);
      continue;
    }
    ray_object_inst *copy = new_ray_object_inst();
    copy_ray_object_inst(copy, *m);  // kind data, mesh data and master shared with m
    // Placing follows copying: the copy first holds m's frame, attributes and shader frames, and
    // these are replaced here by the composed ones.
    place_ray_object_inst(copy, composed, merged, shader);
    // Asks m's own attributes, not the merged ones: a shader that came only from the parent brings
    // the parent's shader frame with it.
    copy->shader_frame_inherited = !m->attributes->shader;
    add_ray_object_inst(copy);
  }
}

ray_object_inst *new_decl_inst(ray_object_decl *d, const coord_axes &frame,
                               const attributes &attrs, const coord_axes &shader_frame) {
  ray_object_inst *inst = new_ray_object_inst();
  inst->decl = d;
  inst->kind = 0;
  place_ray_object_inst(inst, frame, attrs, shader_frame);
  // A declaration with a plane reaches beyond its box.
  inst->bounding_kind = d->has_plane ? infinite_non_planar : non_planar;
  ray_object_decl *current = current_ray_object_decl();
  if (current) {
    // The flag climbs one level at each instancing. A plane two declarations down marks the middle
    // one when it is added, and the outer one when the middle one is instanced.
    if (d->has_plane) current->has_plane = 1;
    append_member(current, inst);
  } else {
    // Recycling is enough for the old top instance: being kind 0, it has no mesh data to free.
    recycle_ray_object_inst(top_ray_object_inst);
    top_ray_object_inst = inst;
  }
  return inst;
}

// The new declaration is open at once but joins ray_object_decls only when end_ray_object_decl
// closes it. Opening one inside another is allowed; closing the inner one makes the outer current
// again.
ray_object_decl *new_ray_object_decl() {
  ray_object_decl *decl = decl_records.take();
  decl->bounding_frame = identity_coord_axes;
  ray_decl_stack.push(decl, "Error - stack overflow\n");
  return decl;
}

void end_ray_object_decl() {
  ray_object_decl *decl = ray_decl_stack.pop("Error - stack underflow\n");
  chain_append(ray_object_decls, decl);
}

// With no declaration open this gives the null bottom entry of the stack, which new_decl_inst and
// add_ray_object_inst test for.
ray_object_decl *current_ray_object_decl() { return ray_decl_stack.current(); }

ray_object_inst *new_ray_object_inst() {
  ray_object_inst *inst;
  const int serial = inst_records.take_numbered(inst, &ray_object_inst::serial);
  // Serials index the mailboxes directly, so serial 5 needs a size of at least 6. Growing the
  // vector may move its storage, hence the pointer is set again after each resize.
  if (size_t(serial) >= ray_mailboxes.size()) {
    ray_mailboxes.resize(size_t(serial) + 1);
    scene_thread.ray_mailboxes = ray_mailboxes.data();
  }
  // A reused record keeps its serial, and its mailbox may still hold the number of a ray tested
  // against its former use. Left there, it could make a walk skip the new instance.
  scene_thread.ray_mailboxes[serial] = 0;
  return inst;
}

void use_thread_ray_mailboxes() {
  // Sized by the records made so far, so the database must be complete before a worker calls this;
  // an instance made later could have a serial beyond the end.
  thread_ray_mailboxes.assign(ray_mailboxes.size(), 0);
  scene_thread.ray_mailboxes = thread_ray_mailboxes.data();
}

void clear_ray_mailboxes() {
  std::vector<ray_mailbox> &own =
      scene_thread.ray_mailboxes == thread_ray_mailboxes.data() ? thread_ray_mailboxes : ray_mailboxes;
  std::fill(own.begin(), own.end(), ray_mailbox(0));
}

// The two must be different records: releasing to's shared records first resets its pointers,
// which would spoil from if it were the same one. After the plain assignment both name the same
// shared records, so each is held once more on behalf of to.
void copy_ray_object_inst(ray_object_inst *to, const ray_object_inst &from) {
  const int serial = to->serial;
  release_inst_records(to);
  *to = from;
  hold_attributes(to->attributes);
  hold_coord_axes(to->normal_frame);
  hold_shader_axes(to->shader_frames);
  hold_inst_shape(to->shape);
  // The assignment overwrote to's serial with from's. Two records with one serial would share a
  // mailbox, and testing one would make the walks pass over the other.
  to->serial = serial;
  scene_thread.ray_mailboxes[serial] = 0;
}

bounds inst_bounds(const ray_object_inst *inst) {
  bounds b;
  set_bounds(b, inst->bounding_kind, inst->object_frame.trans);
  return b;
}

void set_inst_attributes(ray_object_inst *inst, const attributes &a) {
  // The new record is taken before the old one is let go, so the argument may refer to the
  // attributes the instance already holds. The three setters below keep the same order.
  const attributes *held = inst->attributes;
  inst->attributes = share_attributes(a);
  release_attributes(held);
}

void set_inst_shape(ray_object_inst *inst, const inst_shape &shape) {
  const inst_shape *held = inst->shape;
  inst->shape = share_inst_shape(shape);
  release_inst_shape(held);
}

void set_inst_normal_frame(ray_object_inst *inst, const coord_axes &normal_frame) {
  const coord_axes *held = inst->normal_frame;
  inst->normal_frame = share_coord_axes(normal_frame);
  release_coord_axes(held);
}

void set_inst_shader_frames(ray_object_inst *inst, const coord_axes &frame,
                            const coord_axes &normal_frame) {
  const shader_axes *held = inst->shader_frames;
  inst->shader_frames =
      inst->attributes->shader ? share_shader_axes(shader_axes{frame, normal_frame}) : nullptr;
  release_shader_axes(held);
}

void place_ray_object_inst(ray_object_inst *inst, const coord_axes &frame,
                           const attributes &attrs, const coord_axes &shader_frame) {
  inst->object_frame = frame;
  // Must come before the shader frames are set, because set_inst_shader_frames looks at the
  // instance's attributes to decide whether to keep them.
  set_inst_attributes(inst, attrs);
  if (shares_normal_frame(frame)) {
    set_inst_normal_frame(inst, normal_axes_of(frame.trans));
  } else {
    release_coord_axes(inst->normal_frame);
    inst->normal_frame = nullptr;  // made from the object frame where it is read
  }
  if (attrs.shader)
    set_inst_shader_frames(inst, shader_frame, normal_axes_of(shader_frame.trans));
  else
    set_inst_shader_frames(inst, identity_coord_axes, identity_coord_axes);
}

void add_ray_object_inst(ray_object_inst *inst) {
  ray_object_decl *current = current_ray_object_decl();
  if (!current) CASE_NOT_HANDLED();  // members go into an open declaration
  if (inst->kind == int(primitive_kind::plane)) current->has_plane = 1;
  append_member(current, inst);
}

// For an instance that is done with for good. Freeing a master takes its mesh data away from any
// copies that still point at it, so they must not be traced afterwards.
void free_ray_object_inst(ray_object_inst *&inst) {
  if (!inst) return;
  // A copy shares its master's record; a kind's shared record stays.
  if (owns_mesh_data(inst)) free_ray_mesh_data(inst->mesh_data);
  recycle_ray_object_inst(inst);
}

void recycle_ray_object_inst(ray_object_inst *&inst) {
  if (!inst) return;
  release_inst_records(inst);
  inst_records.give(inst);
  inst = nullptr;
}

void free_ray_object_decl(ray_object_decl *&decl) {
  if (!decl) return;
  // The octree goes first, while the member records its leaves list still exist.
  if (decl->octree && octree_frees.object_octree) octree_frees.object_octree(decl);
  decl->octree = nullptr;
  for (ray_object_inst *m = decl->first; m;) {
    // The link is read before the member is freed, since freeing gives the record back to the pool
    // and clears m.
    ray_object_inst *next = m->next;
    free_ray_object_inst(m);
    m = next;
  }
  decl->first = decl->last = nullptr;
  decl->member_count = 0;
  chain_unlink(ray_object_decls, decl);
  // The caller's pointer is cleared through the reference, so the record's address is kept for the
  // last two steps.
  ray_object_decl *record = decl;
  decl = nullptr;
  // The slot is emptied only if it still names this record; another declaration stored since under
  // the same number stays.
  if (ray_decl_table.at(record->object_number) == record) ray_decl_table.take(record->object_number);
  decl_records.give(record);
}

ray_mesh_data *new_ray_mesh_data() { return mesh_data_records.take(); }

void free_ray_mesh_data(ray_mesh_data *&data) {
  if (!data) return;
  if (data->surface) release_surface(data->surface);
  data->surface = nullptr;
  free_triangles(data->triangles);
  free_traced_mesh(data->traced);
  // The callback is given the whole record and finds the trees through it, so it must run before
  // the pointers below are cleared and the record is given back.
  if (octree_frees.mesh_octrees) octree_frees.mesh_octrees(data);
  data->face_nodes = nullptr;
  data->face_octree = nullptr;
  data->triangle_nodes = nullptr;
  data->triangle_octree = nullptr;
  mesh_data_records.give(data);
  data = nullptr;
}

void clear_ray_hit(ray_hit &hit) {
  hit.inst = nullptr;
  hit.face = nullptr;
  hit.origin_point = nullptr;
  hit.object_ray = ray{};
  hit.triangle = nullptr;
  hit.u = hit.v = 0;
  // A zero count is enough to empty the path: the old entries stay but are not read, as copies
  // take only the entries in use.
  hit.path_count = 0;
}

void ray_hit_path_too_deep() { error_stop("Error - objects nested too deeply for the ray tracer\n"); }

// With plain numbers for corners, c1 = 0, c2 = 4, c3 = 10, c4 = 20, v = w = 0.5 and u = 0.25: e1 =
// 2, e2 = 15, and the result is 2 + 0.25 * 13 = 5.25.
vec3 bilinear_interpolate(interpolation patch) {
  vec3 e1 = vec3_add(patch.c1, vec3_scale(vec3_subtract(patch.c2, patch.c1), patch.v));
  vec3 e2 = vec3_add(patch.c3, vec3_scale(vec3_subtract(patch.c4, patch.c3), patch.w));
  return vec3_add(e1, vec3_scale(vec3_subtract(e2, e1), patch.u));
}
