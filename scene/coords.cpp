// The sample of a shaded point and its conversions between systems.
#include "scene/coords.h"

#include "platform/thread_states.h"
#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "scene/normals.h"
#include "scene/project.h"
#include "scene/shade_context.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

shade_context picture_shade_context;
thread_local constinit scene_thread_state scene_thread = {&picture_shade_context, nullptr,
                                                          &picture_shade_context};
// A thread_local with a destructor is reached through a wrapper call.
static_assert(std::is_trivially_destructible_v<scene_thread_state>);

void copy_coords_frames(coords_frames &to, const coords_frames &from) {
  copy_coords_frames(to, from, true);
}

void copy_coords_frames(coords_frames &to, const coords_frames &from, bool with_held) {
  to.source = from.source;
  to.positions = from.positions;
  to.normals = from.normals;
  to.object_level = from.object_level;
  to.primitive_level = from.primitive_level;
  to.primitive = from.primitive;
  to.camera_axes = from.camera_axes;
  to.face_forward = from.face_forward;
  held_hit_frames &h = to.held;
  const held_hit_frames &g = from.held;
  h.made = with_held && g.made;
  if (!with_held) return;
  to.shader_axes = from.shader_axes;
  to.shader_normal_axes = from.shader_normal_axes;
  if (!g.made) return;
  h.generation = g.generation;
  h.inst = g.inst;
  h.path_count = g.path_count;
  for (int i = 0; i < g.path_count; i++) h.path[i] = g.path[i];
  h.level = g.level;
  h.shader_level = g.shader_level;
  for (int l = 1; l <= g.level; l++) {
    h.positions[l] = g.positions[l];
    h.normals[l] = g.normals[l];
  }
  h.attributes = g.attributes;
  h.normal_plan = g.normal_plan;
}

namespace {
// The levels of groups mostly carry vectors as the identity.
bool carries_normals_as_identity(const coord_axes &level) {
  return carries_vectors_as_identity(level.trans, level.alignment);
}
}  // namespace

// A level that carries vectors as the identity gives each component back
// but a zero, which it makes +0; any other level's carry skips a zero
// component whatever its sign (carry_term). So the carry through a run of
// levels is the carry through those that are not the identity, in order,
// and then, when an identity level comes after the last of them, the
// zeros made +0.
void plan_normal_carries(held_hit_frames &h) {
  normal_carry_plan &plan = h.normal_plan;
  plan.count = 0;
  // The levels from high down to low: whether the last of them carries as
  // the identity, which is whether an identity level follows the last of
  // the others, or comes without them.
  auto plan_run = [&](int high, int low) {
    bool identity = false;
    for (int level = high; level >= low; level--) {
      identity = carries_normals_as_identity(h.normals[level]);
      if (!identity) plan.levels[plan.count++] = level;
    }
    return identity;
  };
  plan.object_zeros_made_positive = plan_run(h.level, h.shader_level + 1);
  plan.object_count = plan.count;
  plan.world_zeros_made_positive = plan_run(h.shader_level, 1);
  plan.carried[0] = plan.carried[1] = false;
}

namespace {
const char *const coords_kind_names[] = {
    "display_coords", "screen_coords",   "camera_coords",    "world_coords",
    "object_coords",  "shader_coords",   "surface_coords",   "primitive_coords",
    "parametric_coords",
};

// The four arrays of the sample, one slot per system.
enum sample_array : int { location_array, normal_array, geometric_array, direction_array };
constexpr int array_count = 4;

parametric_coords_hook parametric_hook;

void check_kind(int kind) {
  if (kind >= 0 && kind < coords_kind_count) return;
  char message[96];
  std::snprintf(message, sizeof message,
                "Error - coordinate system %d is not one of the known systems\n", kind);
  error_stop(message);
}

bool is_normal(int a) { return a == normal_array || a == geometric_array; }

// The levels of the instance's position frames (or normal frames), from
// the world's at 0; none without frames.
const coord_axes *frame_levels(const coords_frames &f, bool normal) {
  switch (f.source) {
    case stack_frames: {
      const coord_stack *stack = normal ? f.normals : f.positions;
      return stack ? stack->levels : nullptr;
    }
    case hit_frames: return normal ? f.held.normals : f.held.positions;
    default: return nullptr;
  }
}

// The levels from low to high (towards the primitive), carrying a value
// parent to local, or from high to low, local to parent.
void unxform_levels(vec3 &v, const coord_axes *levels, int low, int high, bool point) {
  for (int level = low; level <= high; level++) {
    if (point)
      axes_unxform_point(v, levels[level]);
    else
      axes_unxform_vector(v, levels[level]);
  }
}
void xform_levels(vec3 &v, const coord_axes *levels, int low, int high, bool point) {
  for (int level = high; level >= low; level--) {
    if (point)
      axes_xform_point(v, levels[level]);
    else
      axes_xform_vector(v, levels[level]);
  }
}

void make_surface_frame(shade_context &c);

// Whether a shading normal is normalised after the step from one system
// to its neighbour.
bool normalises(int from, int to) {
  if ((from == world_coords && to == object_coords) || (from == object_coords && to == world_coords))
    return true;
  if ((from == object_coords && to == shader_coords) || (from == shader_coords && to == object_coords))
    return true;
  return (from == primitive_coords && to == object_coords) ||
         (from == surface_coords && to == shader_coords);
}

constexpr int link(int from, int to) { return from * coords_kind_count + to; }

// One link of the chain: the value of array a in system from, carried
// into the neighbouring system to. False when no link carries it.
bool convert(shade_context &c, int a, int from, int to, vec3 &v) {
  const bool point = a == location_array;
  const bool normal = is_normal(a);
  const coords_frames &f = c.frames;
  const coord_axes *stack = frame_levels(f, normal);
  switch (link(from, to)) {
    case link(display_coords, screen_coords):
      if (!point) return false;
      v = display_to_screen(v);
      return true;
    case link(screen_coords, display_coords):
      if (!point) return false;
      v = screen_to_display(v);
      return true;
    case link(screen_coords, camera_coords): {
      if (!point) return false;
      vec3 d = screen_to_display(v);
      v = unproject_point(d.x - float(picture_center_x), float(picture_center_y) - d.y, d.z);
      return true;
    }
    case link(camera_coords, screen_coords):
      if (!point) return false;
      v = display_to_screen(project_point_depth(v));
      return true;
    case link(world_coords, camera_coords):
      point ? axes_xform_point(v, f.camera_axes) : axes_xform_vector(v, f.camera_axes);
      return true;
    case link(camera_coords, world_coords):
      point ? axes_unxform_point(v, f.camera_axes) : axes_unxform_vector(v, f.camera_axes);
      return true;
    case link(world_coords, object_coords):
      if (!stack) return false;
      unxform_levels(v, stack, 1, f.object_level, point);
      return true;
    case link(object_coords, world_coords):
      if (!stack) return false;
      xform_levels(v, stack, 1, f.object_level, point);
      return true;
    case link(object_coords, primitive_coords):
      if (!stack) return false;
      unxform_levels(v, stack, f.object_level + 1, f.primitive_level, point);
      return true;
    case link(primitive_coords, object_coords):
      if (!stack) return false;
      xform_levels(v, stack, f.object_level + 1, f.primitive_level, point);
      return true;
    case link(object_coords, shader_coords): {
      const coord_axes &axes = normal ? f.shader_normal_axes : f.shader_axes;
      point ? axes_unxform_point(v, axes) : axes_unxform_vector(v, axes);
      return true;
    }
    case link(shader_coords, object_coords): {
      const coord_axes &axes = normal ? f.shader_normal_axes : f.shader_axes;
      point ? axes_xform_point(v, axes) : axes_xform_vector(v, axes);
      return true;
    }
    case link(shader_coords, surface_coords):
    case link(surface_coords, shader_coords): {
      coords_sample &s = c.sample;
      if (s.surface_frame_in_progress) return false;
      make_surface_frame(c);
      if (from == shader_coords && !s.surface_trans_made) {
        s.surface_trans = invert_trans(s.surface_frame);
        s.surface_trans_made = true;
      }
      const trans &t = from == shader_coords ? s.surface_trans : s.surface_frame;
      point ? xform_point(v, t) : xform_vector(v, t);
      return true;
    }
    case link(primitive_coords, parametric_coords):
      if (!point || !f.primitive || !parametric_hook) return false;
      v = parametric_hook(f.primitive, c.records, v);
      return true;
    default: return false;
  }
}

// The systems a slot is reached from: its outer neighbours first, then
// its inner ones.
struct neighbours {
  int outer[2];
  int inner[2];
};
constexpr int none = -1;
constexpr neighbours chain[coords_kind_count] = {
    {{none, none}, {screen_coords, none}},
    {{display_coords, none}, {camera_coords, none}},
    {{screen_coords, none}, {world_coords, none}},
    {{camera_coords, none}, {object_coords, none}},
    {{world_coords, none}, {primitive_coords, shader_coords}},
    {{object_coords, none}, {surface_coords, none}},
    {{shader_coords, none}, {none, none}},
    {{object_coords, none}, {none, none}},
    {{primitive_coords, none}, {none, none}},
};

void store(coords_sample &s, int a, int kind, vec3 v) {
  s.slots[a][kind] = v;
  s.valid[a][kind] = true;
  // Until a second normal is given the two normals are one.
  if (is_normal(a) && !s.normal_changed) {
    int other = a == normal_array ? geometric_array : normal_array;
    s.slots[other][kind] = v;
    s.valid[other][kind] = true;
  }
}

bool search(shade_context &c, int a, int kind);

// Makes slot kind of array a valid when some link of the chain reaches
// it from a known value.
inline bool reach(shade_context &c, int a, int kind) {
  return c.sample.valid[a][kind] || search(c, a, kind);
}

// Links that carry locations only and whose search from the outer side
// can store nothing for the other arrays: display to screen, and screen
// to camera. Skipping them for normals and directions saves the walk to
// the display end of the chain that would fail anyway.
bool location_only_outer_link(int from, int kind) {
  return (from == display_coords && kind == screen_coords) ||
         (from == screen_coords && kind == camera_coords);
}

bool reach_from(shade_context &c, int a, int from, int kind) {
  if (from == none) return false;
  if (a != location_array) {
    if (location_only_outer_link(from, kind)) return false;
    // Without the screen link, world is the camera slot's only neighbour
    // for these arrays, and world is being searched: camera helps only
    // when it is known already.
    if (from == camera_coords && kind == world_coords && !c.sample.valid[a][camera_coords])
      return false;
  }
  if (!reach(c, a, from)) return false;
  vec3 v = c.sample.slots[a][from];
  if (!convert(c, a, from, kind, v)) return false;
  if (a == normal_array && normalises(from, kind)) v = vec3_normalize(v);
  store(c.sample, a, kind, v);
  return true;
}

// The search of the chain for a slot that is not valid.
[[gnu::noinline]] bool search(shade_context &c, int a, int kind) {
  bool &busy = c.sample.busy[a][kind];
  if (busy) return false;
  busy = true;
  bool done = false;
  for (int from : chain[kind].outer)
    if (!done) done = reach_from(c, a, from, kind);
  for (int from : chain[kind].inner)
    if (!done) done = reach_from(c, a, from, kind);
  busy = false;
  return done;
}

// Whether two vectors are the same bits: zeros of opposite signs differ,
// a NaN is itself.
bool same_bits(vec3 a, vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The carries of a normal of the kind given (1: normalised after each
// step) by the plan of held frames h, made for their levels, which are
// the context's while it holds them, remembered in the plan.
template <bool normalised>
[[gnu::noinline]] void carry_by_plan(held_hit_frames &h, vec3 from) {
  normal_carry_plan &plan = h.normal_plan;
  vec3 v = from;
  int i = 0;
  for (; i < plan.object_count; i++) axes_xform_vector(v, h.normals[plan.levels[i]]);
  if (plan.object_zeros_made_positive) v = carry_as_identity(vec3{0, 0, 0}, v);
  if (normalised) v = vec3_normalize(v);
  plan.carried_to_object[normalised] = v;
  for (; i < plan.count; i++) axes_xform_vector(v, h.normals[plan.levels[i]]);
  if (plan.world_zeros_made_positive) v = carry_as_identity(vec3{0, 0, 0}, v);
  if (normalised) v = vec3_normalize(v);
  plan.carried_to_world[normalised] = v;
  plan.carried_from[normalised] = from;
  plan.carried[normalised] = true;
}

// The two links' carries, as convert and carry make them, without their
// choices: normal frames from the primitive's level out to the world's,
// the shading normal normalised after each step.
[[gnu::noinline]] void carry_through_levels(shade_context &c, int a) {
  const coords_frames &f = c.frames;
  const bool normalised = a == normal_array;
  vec3 v = c.sample.slots[a][primitive_coords];
  const coord_axes *levels = frame_levels(f, true);
  auto carry_out = [](vec3 &carried, const coord_axes &level) {
    if (carries_normals_as_identity(level))
      carried = carry_as_identity(vec3{0, 0, 0}, carried);
    else
      axes_xform_vector(carried, level);
  };
  for (int level = f.primitive_level; level > f.object_level; level--) carry_out(v, levels[level]);
  if (normalised) v = vec3_normalize(v);
  store(c.sample, a, object_coords, v);
  for (int level = f.object_level; level >= 1; level--) carry_out(v, levels[level]);
  if (normalised) v = vec3_normalize(v);
  store(c.sample, a, world_coords, v);
}

// The carry of the primitive normal of array a out to object and world
// coordinates by the plan of held frames h, stored: a flat face's points
// share one carry.
inline void carry_by_held_plan(coords_sample &s, held_hit_frames &h, int a) {
  const normal_carry_plan &plan = h.normal_plan;
  const int k = a == normal_array;
  const vec3 from = s.slots[a][primitive_coords];
  if (!plan.carried[k] || !same_bits(from, plan.carried_from[k])) {
    if (k)
      carry_by_plan<true>(h, from);
    else
      carry_by_plan<false>(h, from);
  }
  store(s, a, object_coords, plan.carried_to_object[k]);
  store(s, a, world_coords, plan.carried_to_world[k]);
}

// What the search of the chain does for a world normal known only in
// primitive coordinates, as the ray tracer leaves it: the steps to object
// and on to world coordinates, without the walk. False, with nothing
// done, in any other case.
inline bool world_normal_from_primitive(shade_context &c, int a, int kind) {
  if (kind != world_coords || !is_normal(a)) return false;
  coords_sample &s = c.sample;
  const bool *known = s.valid[a];
  if (known[camera_coords] || known[object_coords] || !known[primitive_coords]) return false;
  if (s.busy[a][world_coords] || s.busy[a][object_coords]) return false;
  coords_frames &f = c.frames;
  if (f.source != hit_frames) {
    if (!frame_levels(f, true)) return false;
    carry_through_levels(c, a);
    return true;
  }
  carry_by_held_plan(s, f.held, a);
  return true;
}

// Makes slot kind of array a valid, when anything reaches it: one
// function for each array, which is known where it is called.
template <int a>
[[gnu::noinline]] void reach_slot(shade_context &c, int kind) {
  if (!world_normal_from_primitive(c, a, kind)) search(c, a, kind);
}

vec3 get(shade_context &c, int a, int kind) {
  check_kind(kind);
  if (!c.sample.valid[a][kind]) {
    switch (a) {
      case location_array: reach_slot<location_array>(c, kind); break;
      case normal_array: reach_slot<normal_array>(c, kind); break;
      case geometric_array: reach_slot<geometric_array>(c, kind); break;
      default: reach_slot<direction_array>(c, kind); break;
    }
  }
  return c.sample.slots[a][kind];
}

void set(coords_sample &s, int a, int kind, vec3 v) {
  check_kind(kind);
  s.slots[a][kind] = v;
  s.valid[a][kind] = true;
}

void clear_array(coords_sample &s, int a) {
  for (int k = 0; k < coords_kind_count; k++) s.valid[a][k] = false;
}

void clear(coords_sample &s) {
  for (int a = 0; a < array_count; a++) clear_array(s, a);
  s.distance_set = false;
  s.normal_set = s.normal_changed = s.geometric_faced = false;
  s.surface_tangents_given = s.shader_tangents_given = false;
  s.surface_frame_made = s.surface_frame_in_progress = s.surface_trans_made = false;
}

// The first normal of a sample is also its geometric normal, a later one
// marks the normal changed.
void set_normal(coords_sample &s, int kind, vec3 value) {
  check_kind(kind);
  value = vec3_normalize(value);
  if (!s.normal_set)
    set(s, geometric_array, kind, value);
  else
    s.normal_changed = true;
  set(s, normal_array, kind, value);
  s.normal_set = true;
}

void make_surface_frame(shade_context &c) {
  coords_sample &s = c.sample;
  const coords_frames &f = c.frames;
  if (s.surface_frame_made) return;
  s.surface_frame_in_progress = true;
  if (!s.shader_tangents_given) {
    if (!s.surface_tangents_given && f.primitive) {
      vec3 p = get(c, location_array, primitive_coords);
      vec3 n = get(c, normal_array, primitive_coords);
      surface_axes_at_point(f.primitive, c.records, p, n, s.surface_u, s.surface_v);
    }
    s.shader_u = s.surface_u;
    s.shader_v = s.surface_v;
    if (const coord_axes *positions = frame_levels(f, false)) {
      xform_levels(s.shader_u, positions, f.object_level + 1, f.primitive_level, false);
      xform_levels(s.shader_v, positions, f.object_level + 1, f.primitive_level, false);
    }
    axes_unxform_vector(s.shader_u, f.shader_axes);
    axes_unxform_vector(s.shader_v, f.shader_axes);
  }
  s.surface_frame.origin = get(c, location_array, shader_coords);
  s.surface_frame.X_axis = vec3_normalize(s.shader_u);
  s.surface_frame.Y_axis = vec3_normalize(s.shader_v);
  s.surface_frame.Z_axis = vec3_cross(s.surface_frame.X_axis, s.surface_frame.Y_axis);
  s.surface_frame_made = true;
  s.surface_frame_in_progress = false;
}
}  // namespace

void print_coords_kind(int kind) { PRINT_ENUM(coords_kind_names, kind); }

namespace {
void reset_scene_thread_state() {
  scene_thread.own_context = &picture_shade_context;
  scene_thread.shading_context = &picture_shade_context;
}
}  // namespace

void register_scene_thread_state() {
  register_thread_state({"scene", nullptr, nullptr, reset_scene_thread_state});
}

void init_coords() {
  reset_scene_thread_state();
  clear_sample();
  coords_sample &s = picture_shade_context.sample;
  for (auto &array : s.slots)
    for (vec3 &v : array) v = vec3_zero;
  for (auto &array : s.busy)
    for (bool &b : array) b = false;
  s.distance = 0;
  coords_frames &f = picture_shade_context.frames;
  f.camera_axes = identity_coord_axes;
  f.source = no_frames;
  f.held.made = false;
  f.positions = nullptr;
  f.normals = nullptr;
  f.object_level = 0;
  f.primitive_level = 0;
  f.shader_axes = identity_coord_axes;
  f.shader_normal_axes = identity_coord_axes;
  f.primitive = nullptr;
  s.surface_u = s.surface_v = s.shader_u = s.shader_v = vec3_zero;
  s.surface_frame = identity_trans;
  s.surface_trans = identity_trans;
  f.face_forward = 0;
}

void clear_sample() { clear(scene_thread.shading_context->sample); }

void clear_sample_location() { clear_array(scene_thread.shading_context->sample, location_array); }
void clear_sample_normal() { clear_array(scene_thread.shading_context->sample, normal_array); }
void clear_sample_direction() { clear_array(scene_thread.shading_context->sample, direction_array); }
void clear_sample_distance() { scene_thread.shading_context->sample.distance_set = false; }

void set_face_forward(int value) { scene_thread.shading_context->frames.face_forward = value; }
int get_face_forward() { return scene_thread.shading_context->frames.face_forward; }

void use_stack_frames(coords_frames &f, const coord_stack *positions, const coord_stack *normals,
                      int object_level, const coord_axes &shader_axes,
                      const coord_axes &shader_normal_axes, const ray_object_inst *primitive) {
  f.source = stack_frames;
  // What the context held of a ray hit's frames goes with the shader's
  // frames, which these replace.
  f.held.made = false;
  f.positions = positions;
  f.normals = normals;
  f.object_level = object_level;
  f.primitive_level = positions ? positions->level : 0;
  f.shader_axes = shader_axes;
  f.shader_normal_axes = shader_normal_axes;
  f.primitive = primitive;
}

void set_coords_camera_axes(const coord_axes &axes) { scene_thread.shading_context->frames.camera_axes = axes; }

void set_object_tangents(vec3 u, vec3 v) {
  coords_sample &s = scene_thread.shading_context->sample;
  s.shader_u = u;
  s.shader_v = v;
  s.shader_tangents_given = true;
}

void set_sample_location(int kind, vec3 value) {
  set(scene_thread.shading_context->sample, location_array, kind, value);
}

void set_sample_normal(int kind, vec3 value) { set_normal(scene_thread.shading_context->sample, kind, value); }

void set_sample_direction(int kind, vec3 value) {
  set(scene_thread.shading_context->sample, direction_array, kind, value);
}

void set_sample_distance(double t) {
  coords_sample &s = scene_thread.shading_context->sample;
  s.distance = float(t);
  s.distance_set = true;
}

void start_hit_sample(shade_context &c, vec3 world_point, vec3 primitive_point,
                      vec3 primitive_normal, vec3 direction, double t) {
  coords_sample &s = c.sample;
  clear(s);
  set(s, location_array, world_coords, world_point);
  set(s, location_array, primitive_coords, primitive_point);
  set_normal(s, primitive_coords, primitive_normal);
  set(s, direction_array, world_coords, direction);
  s.distance = float(t);
  s.distance_set = true;
}

vec3 start_lit_hit_sample(shade_context &c, vec3 world_point, vec3 primitive_point,
                          vec3 primitive_normal, vec3 direction, double t) {
  start_hit_sample(c, world_point, primitive_point, primitive_normal, direction, t);
  coords_sample &s = c.sample;
  coords_frames &f = c.frames;
  if (f.source != hit_frames || f.face_forward != 1 || s.busy[normal_array][world_coords] ||
      s.busy[normal_array][object_coords])
    return get_sample_normal(c, world_coords);
  // The sample is new: the normal is known only in primitive coordinates,
  // and its geometric twin is it until a second normal is given.
  carry_by_held_plan(s, f.held, normal_array);
  vec3 g = s.slots[geometric_array][world_coords];
  if (vec3_dot(g, direction) > 0) g = vec3_negate(g);
  s.slots[geometric_array][world_coords] = g;
  s.geometric_faced = true;
  s.slots[normal_array][world_coords] = g;
  return g;
}

void start_drawn_sample(shade_context &c, vec3 location, vec3 normal, vec3 direction,
                        vec3 parametric, double distance, vec3 u, vec3 v,
                        bool primitive_tangents) {
  coords_sample &s = c.sample;
  clear(s);
  if (primitive_tangents) {
    s.surface_u = u;
    s.surface_v = v;
    s.surface_tangents_given = true;
  } else {
    s.shader_u = u;
    s.shader_v = v;
    s.shader_tangents_given = true;
  }
  set(s, location_array, world_coords, location);
  set_normal(s, world_coords, normal);
  set(s, direction_array, world_coords, direction);
  set(s, location_array, parametric_coords, parametric);
  s.distance = float(distance);
  s.distance_set = true;
}

vec3 get_sample_location(shade_context &c, int kind) { return get(c, location_array, kind); }
vec3 get_sample_location(int kind) { return get_sample_location(*scene_thread.shading_context, kind); }
vec3 get_sample_geometric_normal(int kind) {
  return get(*scene_thread.shading_context, geometric_array, kind);
}
vec3 get_sample_direction(shade_context &c, int kind) { return get(c, direction_array, kind); }
vec3 get_sample_direction(int kind) { return get_sample_direction(*scene_thread.shading_context, kind); }
float get_sample_distance(const shade_context &c) {
  const coords_sample &s = c.sample;
  return s.distance_set ? s.distance : 0.0f;
}
float get_sample_distance() { return get_sample_distance(*scene_thread.shading_context); }

vec3 get_sample_normal(shade_context &c, int kind) {
  coords_sample &s = c.sample;
  vec3 n = get(c, normal_array, kind);
  if (kind != world_coords || !(c.frames.face_forward == 1 || s.normal_changed)) return n;
  if (!s.geometric_faced) {
    vec3 g = get(c, geometric_array, world_coords);
    if (vec3_dot(g, get(c, direction_array, world_coords)) > 0) g = vec3_negate(g);
    s.slots[geometric_array][world_coords] = g;
    s.valid[geometric_array][world_coords] = true;
    s.geometric_faced = true;
  }
  const vec3 g = s.slots[geometric_array][world_coords];
  n = s.normal_changed ? vec3_face_toward(n, g) : g;
  s.slots[normal_array][world_coords] = n;
  return n;
}
vec3 get_sample_normal(int kind) { return get_sample_normal(*scene_thread.shading_context, kind); }

vec3 faced_world_normal(const shade_context &c, vec3 normal, vec3 direction) {
  vec3 n = vec3_normalize(normal);
  if (c.frames.face_forward == 1 && vec3_dot(n, direction) > 0) n = vec3_negate(n);
  return n;
}
vec3 faced_world_normal(vec3 normal, vec3 direction) {
  return faced_world_normal(*scene_thread.shading_context, normal, direction);
}

void set_parametric_coords_hook(parametric_coords_hook hook) { parametric_hook = hook; }
