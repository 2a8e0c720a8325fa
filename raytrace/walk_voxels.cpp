// The nearest-hit walks through the ray object database.
#include "raytrace/walk_voxels.h"

#include "base/error_stops.h"
#include "raytrace/face_voxels.h"
#include "raytrace/intersect.h"
#include "raytrace/octree.h"
#include "raytrace/plane_index.h"
#include "scene/attributes.h"
#include "scene/bounds.h"

ray_object_inst *resolved_hit_inst;
ray_hit ray_origin_hit;
unsigned char same_origin_rule;

namespace {
coord_stack object_frame_stack;
coord_stack normal_frame_stack;
coord_stack *const object_frames = &object_frame_stack;
coord_stack *const normal_frames = &normal_frame_stack;
ray_object_inst resolved_hit_record;

// The kinds whose hit leaves corner records behind in shared mesh data:
// their last-ray cache would not bring those records back.
bool leaves_hit_records(int kind) {
  switch (primitive_kind(kind)) {
    case primitive_kind::polygon:
    case primitive_kind::shaded_triangle:
    case primitive_kind::shaded_polygon:
    case primitive_kind::mesh:
    case primitive_kind::volume: return true;
    default: return false;
  }
}

// The corner records of the hit just found, into the instance's records.
void keep_hit_records(ray_object_inst *inst) {
  ray_mesh_data *m = inst->mesh_data;
  switch (primitive_kind(inst->kind)) {
    case primitive_kind::polygon:
      if (!m) return;
      m->corner_data[corner_parametrics] = hit_param_interpolation;
      m->corner_data[corner_u_tangents] = hit_u_tangent_interpolation;
      m->corner_data[corner_v_tangents] = hit_v_tangent_interpolation;
      return;
    case primitive_kind::shaded_triangle:
      if (inst->interpolation) *inst->interpolation = hit_normal_interpolation;
      return;
    case primitive_kind::shaded_polygon:
    case primitive_kind::mesh:
    case primitive_kind::volume:
      if (!m) return;
      if (inst->kind == int(primitive_kind::shaded_polygon) || smooth_flag(inst))
        m->corner_data[corner_normals] = hit_normal_interpolation;
      else
        m->hit_normal = hit_face_normal;
      m->corner_data[corner_parametrics] = hit_param_interpolation;
      m->corner_data[corner_u_tangents] = hit_u_tangent_interpolation;
      m->corner_data[corner_v_tangents] = hit_v_tangent_interpolation;
      return;
    default: return;
  }
}

// A member of a declaration that a ray may meet outside the declaration's
// box: a plane, or an instance of a declaration that holds one.
bool reaches_beyond_box(const ray_object_inst *m) {
  if (m->kind == int(primitive_kind::plane)) return true;
  return m->kind == 0 && m->decl && m->decl->has_plane;
}

// The members of a declaration that reaches_beyond_box, in member order,
// kept per declaration for the database generation they were listed in:
// a declaration's members do not change once it is made, and finding the
// few that lie beyond the box is a walk over every member otherwise. A
// declaration with more of them than a list holds is walked as before.
constexpr int beyond_box_list_size = 8;
constexpr int beyond_box_list_count = 64;
struct beyond_box_list {
  const ray_object_decl *decl;
  unsigned generation;
  const ray_object_inst *first;
  const ray_object_inst *last;
  int member_count;
  int count;  // -1: more than the list holds
  ray_object_inst *members[beyond_box_list_size];
};
beyond_box_list beyond_box_lists[beyond_box_list_count];

const beyond_box_list &beyond_box_members(const ray_object_decl *decl) {
  beyond_box_list &list =
      beyond_box_lists[unsigned(decl->object_number) % unsigned(beyond_box_list_count)];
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

// Whether the instance's last-ray cache holds the answer for this ray.
bool cache_answers(const ray_object_inst *inst, const ray &r) {
  return inst->last_generation == ray_database_generation && same_ray(r, inst->last_ray) &&
         !leaves_hit_records(inst->kind);
}

float cached_hit(ray_hit &hit);
float tested_hit(ray_hit &hit, const ray &r, double limit);

// Tests one member with a copy of the template naming it; a distance
// strictly below best makes the copy the answer. What ray_hit_inst does,
// with the cache looked at once: a member the ray already missed below
// best costs no copy.
bool test_member(ray_object_inst *m, ray_hit &out, const ray &r, const ray_hit &path,
                 float &best) {
  bool cached = cache_answers(m, r);
  bool cache_hit = cached && m->last_t < m->last_limit;
  if (cached && !cache_hit && best <= m->last_limit) return false;
  ray_hit copy;
  copy_ray_hit(copy, path);
  copy.inst = m;
  float t = cache_hit ? cached_hit(copy) : tested_hit(copy, r, best);
  if (!(t < best)) return false;
  best = t;
  copy_ray_hit(out, copy);
  return true;
}

float scene_query(ray_hit &hit, ray r, double limit) {
  closest_hit_t = infinity;
  if (!top_ray_object_inst) return infinity;
  ray_hit path;
  clear_ray_hit(path);
  path.inst = top_ray_object_inst;
  float t = ray_hit_inst(path, r, limit);
  if (!(t < limit)) return infinity;
  copy_ray_hit(hit, path);
  return t;
}
}  // namespace

void init_walk_voxels() {
  resolved_hit_record = ray_object_inst{};
  resolved_hit_inst = &resolved_hit_record;
  reset_coord_stack(object_frames);
  reset_coord_stack(normal_frames);
  clear_ray_hit(ray_origin_hit);
  same_origin_rule = 0;
  for (beyond_box_list &list : beyond_box_lists) list = beyond_box_list{};
}

float ray_first_hit(ray_hit &hit, ray r) {
  same_origin_rule = 0;
  origin_face = nullptr;
  origin_point = nullptr;
  return scene_query(hit, r, infinity);
}

float ray_hit_before(ray_hit &hit, const ray_hit &from, ray r, double limit) {
  same_origin_rule = 1;
  ray_origin_hit = from;
  return scene_query(hit, r, limit);
}

float ray_hit_inst(ray_hit &hit, const ray &r, double limit) {
  ray_object_inst *inst = hit.inst;
  if (cache_answers(inst, r)) {
    if (inst->last_t < inst->last_limit) return cached_hit(hit);
    if (limit <= inst->last_limit) return infinity;
  }
  return tested_hit(hit, r, limit);
}

namespace {
// The cached hit below the path that reaches the instance now: the
// entries the hit already holds stay, the rest come from the cache.
float cached_hit(ray_hit &hit) {
  ray_object_inst *inst = hit.inst;
  const ray_hit &found = inst->last_hit;
  for (int i = hit.path_count; i < found.path_count; i++) hit.path[i] = found.path[i];
  hit.inst = found.inst;
  hit.face = found.face;
  hit.origin_point = found.origin_point;
  hit.path_count = found.path_count;
  if (inst->last_t < closest_hit_t) {
    closest_hit_t = inst->last_t;
    closest_hit_ray = inst->last_object_ray;
  }
  return inst->last_t;
}

// The instance tested anew, its cache then holding this ray.
float tested_hit(ray_hit &hit, const ray &r, double limit) {
  ray_object_inst *inst = hit.inst;
  float t;
  float tested_limit = infinity;
  if (inst->kind == 0) {
    t = ray_hit_decl_inst(hit, r, limit);
    tested_limit = float(limit);
    if (!(t < limit)) t = infinity;
    else if (hit.inst) inst->last_object_ray = hit.inst->last_object_ray;
  } else {
    t = ray_hit_primitive(hit, r);
    if (t < limit) keep_hit_records(inst);
    if (t < infinity) inst->last_object_ray = object_space_ray;
  }
  inst->last_ray = r;
  inst->last_t = t;
  inst->last_limit = tested_limit;
  copy_ray_hit(inst->last_hit, hit);
  inst->last_generation = ray_database_generation;
  return t;
}
}  // namespace

float ray_hit_primitive(ray_hit &hit, const ray &r) {
  float t;
  if (same_origin_rule == 1 && same_hit_object(hit, ray_origin_hit)) {
    origin_face = ray_origin_hit.face;
    origin_point = ray_origin_hit.origin_point;
    t = intersect_object_leaving(hit.inst, r);
  } else {
    origin_face = nullptr;
    origin_point = nullptr;
    t = intersect_object(hit.inst, r);
  }
  hit.face = face_hit;
  hit.origin_point = nullptr;
  return t;
}

float ray_hit_decl_inst(ray_hit &hit, const ray &r, double limit) {
  ray_object_inst *inst = hit.inst;
  ray_object_decl *decl = inst->decl;
  if (!decl) return infinity;
  ray local = r;
  axes_unxform_point(local.origin, inst->object_frame);
  axes_unxform_vector(local.direction, inst->object_frame);
  vec3 start;
  bool entered = octree_walk_start(local, start);
  ray_hit path;
  copy_ray_hit(path, hit);
  path.face = nullptr;
  path.origin_point = nullptr;
  push_ray_hit_path(path, inst);
  float t = float(limit);
  if (entered) {
    if (decl->octree)
      t = walk_object_voxels(voxel_at_point(decl->octree, start), hit, local, path, limit);
    else
      t = walk_decl_members(hit, path, local, limit);
  }
  // What lies beyond the box: a missed box leaves only these to test,
  // and an octree walk may end before the leaves that list them.
  if (decl->planes) {
    auto test = [&](ray_object_inst *m) {
      test_member(m, hit, local, path, t);
      return t;
    };
    for (ray_object_inst *m : decl->planes->others) test(m);
    for (const plane_family &family : decl->planes->families)
      walk_plane_family(family, local.origin, local.direction, t, test);
  } else if (decl->has_plane && (!entered || decl->octree)) {
    const beyond_box_list &beyond = beyond_box_members(decl);
    if (beyond.count >= 0) {
      for (int i = 0; i < beyond.count; i++) test_member(beyond.members[i], hit, local, path, t);
    } else {
      for (ray_object_inst *m = decl->first; m; m = m->next) {
        if (reaches_beyond_box(m)) test_member(m, hit, local, path, t);
      }
    }
  }
  return t;
}

float walk_object_voxels(voxel *start, ray_hit &out, const ray &r, const ray_hit &path,
                         double limit) {
  float best = float(limit);
  voxel *leaf = start;
  for (int step = 0; leaf && step < octree_walk_step_limit; step++) {
    bool improved = false;
    for (object_ref *ref = leaf->items.objects; ref; ref = ref->next) {
      if (test_member(ref->inst, out, r, path, best)) improved = true;
    }
    if (improved && extent_contains(leaf->box, vec3_add(r.origin, vec3_scale(r.direction, best))))
      break;
    leaf = next_voxel(leaf, r);
  }
  return best;
}

float walk_decl_members(ray_hit &out, const ray_hit &path, ray r, double limit) {
  float best = float(limit);
  const ray_object_decl *decl = path.path_count > 0 ? path.path[path.path_count - 1]->decl : nullptr;
  if (!decl) return best;
  for (ray_object_inst *m = decl->first; m; m = m->next) test_member(m, out, r, path, best);
  return best;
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

void resolve_hit_object(ray_object_inst *&inst, const ray_hit &hit) {
  resolved_hit_record = *hit.inst;
  for (int i = hit.path_count - 1; i >= 0; i--)
    merge_attributes(resolved_hit_record.attributes, hit.path[i]->attributes);
  resolved_hit_inst = &resolved_hit_record;
  inst = resolved_hit_inst;
}

void resolve_hit_frames(coord_stack *&objects, coord_stack *&normals, const ray_hit &hit,
                        int &shader_level, coord_axes &shader_frame,
                        coord_axes &shader_normal_frame) {
  shader_level = 0;
  shader_frame = identity_coord_axes;
  shader_normal_frame = identity_coord_axes;
  reset_coord_stack(object_frames);
  reset_coord_stack(normal_frames);
  objects = object_frames;
  normals = normal_frames;
  auto push_level = [&](const ray_object_inst *inst, int level) {
    if (inst->attributes.shader) {
      shader_level = level;
      shader_frame = inst->shader_frame;
      shader_normal_frame = inst->shader_normal_frame;
    }
    push_coords(object_frames);
    set_top_coords(object_frames, inst->object_frame);
    push_coords(normal_frames);
    set_top_coords(normal_frames, inst->normal_frame);
  };
  for (int i = 0; i < hit.path_count; i++) push_level(hit.path[i], i + 1);
  push_level(hit.inst, hit.path_count + 1);
}

bool secondary_ray_hit(const ray_hit &from, ray r, float limit, ray_hit &hit, float &t) {
  float found = ray_hit_before(hit, from, r, limit);
  if (!(found < infinity)) return false;
  t = found;
  return true;
}
