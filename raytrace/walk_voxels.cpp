// The nearest-hit walks through the ray object database.
#include "raytrace/walk_voxels.h"

#include "platform/thread_states.h"
#include "base/error_stops.h"
#include "scene/geometry/bounds.h"
#include "scene/attributes.h"
#include "raytrace/face_voxels.h"
#include "raytrace/intersect.h"
#include "raytrace/make_voxels.h"
#include "raytrace/octree.h"
#include "raytrace/plane_index.h"
#include "raytrace/ray_counts.h"
#include "raytrace/raytrace_thread_state.h"
#include "raytrace/torus_blob.h"
#include "raytrace/tri_voxels.h"

#include <type_traits>
#include <vector>

// What the walks and the resolutions write is the running thread's own:
// each thread traces its rays through a record of its own.
thread_local constinit raytrace_thread_state raytrace_thread = {
    .first_hit_ends_walk = false,
    .object_frames = {},
    .normal_frames = {},
    .resolved_attributes = {},
    .attributes_resolution = {},
    .resolved_shader_level = 0,
    .frames_resolution = {},
    .resolved_shader_frame = {},
    .resolved_shader_normal_frame = {},
    .walk_path = {},
    .face_test_rows = nullptr,
    .walk_ray_count = 0,
    .pools = &main_metaball_pools,
    .current_counted_ray = counted_ray::other,
    .own_block = nullptr,
    .beyond_box_lists = {}};
// A thread_local with a destructor is reached through a wrapper call.
static_assert(std::is_trivially_destructible_v<raytrace_thread_state>);

namespace {

// Out of line: the reuse of a resolution, the common case, stays short.
[[gnu::noinline]] void resolve_frames_anew(const ray_hit &hit);

// Whether the resolution holds for the hit; if not, it is made for it.
bool still_resolved(walk_resolution &made, const ray_hit &hit) {
  if (made.made && made.generation == ray_database_generation && same_hit_object(made.hit, hit))
    return true;
  made.made = true;
  made.generation = ray_database_generation;
  made.hit.inst = hit.inst;
  copy_hit_path(made.hit, hit);
  return false;
}


// The members of a declaration that reaches_beyond_box, in member order,
// kept per declaration for the database generation they were listed in:
// a declaration's members do not change once it is made, and finding the
// few that lie beyond the box is a walk over every member otherwise. A
// declaration with more of them than a list holds is walked as before.

const beyond_box_list &beyond_box_members(const ray_object_decl *decl) {
  beyond_box_list &list =
      raytrace_thread.beyond_box_lists[unsigned(decl->object_number) % unsigned(beyond_box_list_count)];
  if (list.decl == decl && list.generation == ray_database_generation &&
      list.first == decl->first && list.last == decl->last &&
      list.member_count == decl->member_count)
    return list;
  list.decl = decl;
  list.generation = ray_database_generation;
  list.first = decl->first;
  list.last = decl->last;
  list.member_count = decl->member_count;
  list.count = 0;
  for (ray_object_inst *m = decl->first; m; m = m->next) {
    if (!reaches_beyond_box(m)) continue;
    if (list.count == beyond_box_list_size) {
      list.count = -1;
      break;
    }
    list.members[list.count++] = m;
  }
  return list;
}


// A number for a new walk ray, which no mailbox holds yet.
unsigned next_walk_ray() {
  if (__builtin_expect(++raytrace_thread.walk_ray_count > max_ray_mailbox, 0)) {
    clear_ray_mailboxes();
    raytrace_thread.walk_ray_count = 1;
  }
  return raytrace_thread.walk_ray_count;
}

// Whether the instance was tested against walk ray number already, the
// mailbox then taking the number. Within one walk ray the best distance
// only falls, so a second test of an instance can never lower it: the
// first one found whatever of it lies below the best.
bool tested_already(const ray_object_inst *m, unsigned number) {
  ray_mailbox &box = scene_thread.ray_mailboxes[m->serial];
  if (box == number) return true;
  box = ray_mailbox(number);
  return false;
}

// out names what was hit through the walk's path; its place on the
// primitive is set by the caller.
void name_walk_path(ray_hit &out) {
  out.origin_point = nullptr;
  copy_hit_path(out, raytrace_thread.walk_path);
}

// Whether m, reached through the walk's path, is the primitive the ray
// leaves.
bool is_ray_origin(const ray_object_inst *m, const ray_origin &origin) {
  const ray_hit *from = origin.leaves;
  return from && m == from->inst && same_inst_path(raytrace_thread.walk_path, *from);
}

// Whether the primitive m, reached through the walk's path, is the planar
// one the ray leaves.
inline bool leaves_planar(const ray_object_inst *m, const ray_origin &origin) {
  const ray_hit *from = origin.leaves;
  return from && m == from->inst && is_planar_kind(static_cast<primitive_kind>(m->kind)) &&
         same_inst_path(raytrace_thread.walk_path, *from);
}

// Whether the primitive m, reached through the walk's path, surely
// gives no distance below best, found without test_primitive's call: a
// whole sphere other than the one the ray leaves that the ray passes well
// clear of; the test itself for the sphere it leaves and for planes; the
// plane's crossing for the other planar kinds.
[[gnu::always_inline]] inline bool quick_miss(const ray_object_inst *m, const ray &r, float best,
                                              const ray_origin &origin) {
  const bool leaves = is_ray_origin(m, origin);
  if (!leaves && is_whole_sphere(m)) return surely_misses_whole_sphere(m, r);
  float t;
  return quick_primitive_distance(m, r, leaves ? leaving : entering, t) && !(t < best);
}

// A primitive member not yet tested against the walk ray: a distance
// strictly below best makes it the answer. Out of line: the members its
// walk ray met already, most of those a leaf lists, need none of its
// registers and frame.
[[gnu::noinline]] bool test_primitive(ray_object_inst *m, ray_hit &out, const ray &r,
                                      float &best, const ray_origin &origin) {
  surface_hit s;
  if (ray_counting) count_intersection_test();
  if (is_ray_origin(m, origin)) {
    const ray_hit &from = *origin.leaves;
    s = intersect_object_leaving(m, r, surface_origin{from.face, from.origin_point});
  } else {
    s = intersect_object(m, r);
  }
  if (!(s.t < best)) return false;
  best = s.t;
  out.inst = m;
  set_hit_surface(out, s);
  name_walk_path(out);
  return true;
}

// The members of the kind-0 instance's declaration along the ray, with
// the instance on the walk's path; best lowered by what is nearer. Out of
// line: a primitive's test, the common one, then needs none of its
// registers and frame.
[[gnu::noinline]] bool walk_decl_inst(ray_object_inst *inst, ray_hit &out, const ray &r, float &best,
                    const ray_origin &origin);

// A member tested against the walk ray of the given number, once: a
// kind-0 one through its declaration's members along the ray. Inline in
// the walks' loops, where most members are turned away before any call.
[[gnu::always_inline]] inline bool test_member(ray_object_inst *m, ray_hit &out, const ray &r,
                                               float &best, unsigned number,
                                               const ray_origin &origin) {
  if (tested_already(m, number)) return false;
  if (m->kind == 0) return walk_decl_inst(m, out, r, best, origin);
  // A ray leaving a surface without thickness never meets it, and a quick
  // miss is one: test_primitive would find a miss.
  if (leaves_planar(m, origin) || quick_miss(m, r, best, origin)) {
    if (ray_counting) count_intersection_test();
    return false;
  }
  return test_primitive(m, out, r, best, origin);
}

// The members from first to end in order, as test_member tests them,
// until a hit ends the walk: test's loop written out, so that the few
// members beyond a box, the common case, take no call.
[[gnu::always_inline]] inline bool test_members(ray_object_inst *const *first,
                                                ray_object_inst *const *end, ray_hit &out,
                                                const ray &r, float &best, unsigned number,
                                                const ray_origin &origin) {
  bool found = false;
  for (; first != end; first++) {
    if (!test_member(*first, out, r, best, number, origin)) continue;
    found = true;
    if (raytrace_thread.first_hit_ends_walk) break;
  }
  return found;
}

// What lies beyond the box of a declaration without a list of its own
// (decl->beyond): through its plane index, or the thread's list of its
// members that reach beyond the box. found says whether the walk has hit
// something already; the result, whether it has now. Out of line: the
// test's closure is made only here.
[[gnu::noinline]] bool walk_beyond_box(const ray_object_decl *decl, bool entered, ray_hit &out,
                                       const ray &local, float &best, unsigned number,
                                       const ray_origin &origin, bool found) {
  auto test = [&](ray_object_inst *m) {
    if (!(found && raytrace_thread.first_hit_ends_walk) && test_member(m, out, local, best, number, origin))
      found = true;
    return best;
  };
  if (decl->planes) {
    for (ray_object_inst *m : decl->planes->others) test(m);
    for (const plane_family &family : decl->planes->families)
      walk_plane_family(family, local.origin, local.direction, best, test);
  } else if (decl->has_plane && (!entered || decl->octree)) {
    const beyond_box_list &beyond = beyond_box_members(decl);
    if (beyond.count >= 0) {
      if (test_members(beyond.members, beyond.members + beyond.count, out, local, best, number,
                       origin))
        found = true;
    } else {
      for (ray_object_inst *m = decl->first; m; m = m->next) {
        if (reaches_beyond_box(m)) test(m);
      }
    }
  }
  return found;
}

// Leaves from start along the ray (declaration space), each leaf's
// members tested, until a leaf holds the nearest hit found.
bool walk_object_voxels(voxel *start, ray_hit &out, const ray &r, float &best,
                        unsigned number, const ray_origin &origin) {
  bool found = false;
  voxel *leaf = start;
  for (int step = 0; leaf && step < octree_walk_steps(object_voxel_max_level); step++) {
    bool improved = false;
    for (ray_object_inst *const *item = leaf->leaf.items.objects; *item; item++) {
      if (test_member(*item, out, r, best, number, origin)) {
        if (raytrace_thread.first_hit_ends_walk) return true;
        improved = true;
      }
    }
    if (improved) {
      found = true;
      if (extent_contains(leaf->leaf.box, vec3_add(r.origin, vec3_scale(r.direction, best))))
        break;
    }
    leaf = next_voxel(leaf, r);
  }
  return found;
}

// Every member of the declaration, in order.
bool walk_decl_members(const ray_object_decl *decl, ray_hit &out, const ray &r, float &best,
                       unsigned number, const ray_origin &origin) {
  bool found = false;
  for (ray_object_inst *m = decl->first; m; m = m->next) {
    if (test_member(m, out, r, best, number, origin)) {
      if (raytrace_thread.first_hit_ends_walk) return true;
      found = true;
    }
  }
  return found;
}

bool walk_decl_inst(ray_object_inst *inst, ray_hit &out, const ray &r, float &best,
                    const ray_origin &origin) {
  ray_object_decl *decl = inst->decl;
  if (!decl) return false;
  ray local = r;
  // Groups placed where they are declared, the common case, carry the ray
  // as it is.
  const coord_axes &frame = inst->object_frame;
  if (carries_as_identity(frame.inverse, frame.inverse_alignment))
    local = ray{carry_as_identity(frame.inverse.origin, r.origin),
                carry_as_identity(vec3{0, 0, 0}, r.direction)};
  else
    axes_unxform_ray(local, frame);
  vec3 start;
  bool entered = octree_walk_start(local, start);
  push_ray_hit_path(raytrace_thread.walk_path, inst);
  const unsigned number = next_walk_ray();
  bool found = false;
  if (entered) {
    if (decl->octree)
      found = walk_object_voxels(voxel_at_point(decl->octree, start), out, local, best, number,
                                 origin);
    else
      found = walk_decl_members(decl, out, local, best, number, origin);
  }
  // What lies beyond the box: a missed box leaves only these to test,
  // and an octree walk may end before the leaves that list them.
  if (found && raytrace_thread.first_hit_ends_walk) {
    raytrace_thread.walk_path.path_count--;
    return true;
  }
  if (decl->beyond) {
    const std::vector<ray_object_inst *> &members = decl->beyond->members;
    if (test_members(members.data(), members.data() + members.size(), out, local, best, number,
                     origin))
      found = true;
  } else if (decl->planes || decl->has_plane) {
    found = walk_beyond_box(decl, entered, out, local, best, number, origin, found);
  }
  raytrace_thread.walk_path.path_count--;
  return found;
}

// A primitive as test_member tests it, out of line: the walks' entries
// mostly start at a kind-0 instance.
[[gnu::noinline]] bool test_member_call(ray_object_inst *m, ray_hit &out, const ray &r, float &best,
                                        unsigned number, const ray_origin &origin) {
  return test_member(m, out, r, best, number, origin);
}

// The instance named by hit.inst, reached through hit's path, as
// ray_hit_inst tests it, for a ray from the origin.

float ray_hit_inst_from(ray_hit &hit, const ray &r, double limit, const ray_origin &origin) {
  copy_hit_path(raytrace_thread.walk_path, hit);
  float best = float(limit);
  ray_object_inst *m = hit.inst;
  // test_member, its kind-0 case inline. The instance is the first thing
  // this walk tests: a new walk ray's number finds no mailbox holding it,
  // and nothing later asks for the instance's own again (its members are
  // tested against a walk ray of their own).
  const bool found = m->kind == 0 ? walk_decl_inst(m, hit, r, best, origin)
                                  : test_member_call(m, hit, r, best, next_walk_ray(), origin);
  if (!found) return infinity;
  return best;
}

float scene_query(ray_hit &hit, ray r, double limit, const ray_origin &origin) {
  if (!top_ray_object_inst) return infinity;
  ray_hit found;
  found.inst = top_ray_object_inst;
  found.path_count = 0;
  float t = ray_hit_inst_from(found, r, limit, origin);
  if (!(t < limit)) return infinity;
  copy_ray_hit(hit, found);
  return t;
}
}  // namespace

void begin_walker_thread() {
  init_walk_voxels();
  use_thread_ray_mailboxes();
  use_thread_face_tests();
  use_thread_triangle_tests();
  use_thread_metaball_hits();
}

void register_raytrace_thread_state() {
  register_thread_state({"raytrace", nullptr, begin_walker_thread, nullptr});
}

void init_walk_voxels() {
  raytrace_thread.resolved_attributes = attributes{};
  raytrace_thread.attributes_resolution.made = raytrace_thread.frames_resolution.made = false;
  reset_coord_stack(raytrace_thread.object_frames);
  reset_coord_stack(raytrace_thread.normal_frames);
  clear_ray_hit(raytrace_thread.walk_path);
  raytrace_thread.first_hit_ends_walk = false;
  for (beyond_box_list &list : raytrace_thread.beyond_box_lists) list = beyond_box_list{};
}

float ray_first_hit(ray_hit &hit, ray r) {
  if (ray_counting) count_ray(counted_ray::camera);
  return scene_query(hit, r, infinity, ray_origin{nullptr});
}

float ray_hit_before(ray_hit &hit, const ray_hit &from, ray r, double limit) {
  if (ray_counting) count_ray(counted_ray::other);
  return scene_query(hit, r, limit, ray_origin{&from});
}

bool ray_blocked_before(const ray_hit &from, ray r, double limit) {
  if (ray_counting) count_ray(counted_ray::shadow);
  if (!top_ray_object_inst) return false;
  // scene_query's walk, whose hit nothing reads: what it finds below the
  // limit blocks the ray.
  ray_hit found;
  found.inst = top_ray_object_inst;
  found.path_count = 0;
  raytrace_thread.first_hit_ends_walk = true;
  const float t = ray_hit_inst_from(found, r, limit, ray_origin{&from});
  raytrace_thread.first_hit_ends_walk = false;
  return t < limit && t < infinity;
}

float ray_hit_inst(ray_hit &hit, const ray &r, double limit) {
  return ray_hit_inst_from(hit, r, limit, ray_origin{nullptr});
}

bool same_inst_path(const ray_hit &a, const ray_hit &b) {
  if (a.path_count != b.path_count) return false;
  for (int i = 0; i < a.path_count; i++) {
    if (a.path[i] != b.path[i]) return false;
  }
  return true;
}

bool same_hit_object(const ray_hit &a, const ray_hit &b) {
  return a.inst == b.inst && same_inst_path(a, b);
}

const attributes &resolve_hit_object(const ray_hit &hit) {
  if (still_resolved(raytrace_thread.attributes_resolution, hit)) return raytrace_thread.resolved_attributes;
  raytrace_thread.resolved_attributes = *hit.inst->attributes;
  for (int i = hit.path_count - 1; i >= 0; i--)
    merge_attributes(raytrace_thread.resolved_attributes, *hit.path[i]->attributes);
  return raytrace_thread.resolved_attributes;
}

void resolve_hit_frames(coord_stack *&objects, coord_stack *&normals, const ray_hit &hit,
                        int &shader_level, const coord_axes *&shader_frame,
                        const coord_axes *&shader_normal_frame) {
  objects = raytrace_thread.object_frames;
  normals = raytrace_thread.normal_frames;
  if (!still_resolved(raytrace_thread.frames_resolution, hit)) resolve_frames_anew(hit);
  shader_level = raytrace_thread.resolved_shader_level;
  shader_frame = &raytrace_thread.resolved_shader_frame;
  shader_normal_frame = &raytrace_thread.resolved_shader_normal_frame;
}

namespace {
void resolve_frames_anew(const ray_hit &hit) {
  raytrace_thread.resolved_shader_level = 0;
  raytrace_thread.resolved_shader_frame = identity_coord_axes;
  raytrace_thread.resolved_shader_normal_frame = identity_coord_axes;
  reset_coord_stack(raytrace_thread.object_frames);
  reset_coord_stack(raytrace_thread.normal_frames);
  auto push_level = [&](const ray_object_inst *inst, int level) {
    if (inst->attributes->shader) {
      raytrace_thread.resolved_shader_level = level;
      raytrace_thread.resolved_shader_frame = inst_shader_frame(inst);
      raytrace_thread.resolved_shader_normal_frame = inst_shader_normal_frame(inst);
    }
    push_coords(raytrace_thread.object_frames);
    set_top_coords(raytrace_thread.object_frames, inst->object_frame);
    push_coords(raytrace_thread.normal_frames);
    set_top_coords(raytrace_thread.normal_frames, inst_normal_frame(inst));
  };
  for (int i = 0; i < hit.path_count; i++) push_level(hit.path[i], i + 1);
  push_level(hit.inst, hit.path_count + 1);
}
}  // namespace

bool secondary_ray_hit(const ray_hit &from, ray r, float limit, ray_hit &hit, float &t) {
  if (ray_counting) count_ray(counted_ray::other);
  if (!top_ray_object_inst) return false;
  // ray_hit_before's walk made in hit itself, which a miss leaves to be
  // thrown away.
  hit.inst = top_ray_object_inst;
  hit.path_count = 0;
  const float found = ray_hit_inst_from(hit, r, limit, ray_origin{&from});
  if (!(found < double(limit) && found < infinity)) return false;
  t = found;
  return true;
}
