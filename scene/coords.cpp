// The sample of a shaded point and its conversions between systems.
#include "scene/coords.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "scene/normals.h"
#include "scene/project.h"

#include <cstring>

namespace {
const char *const coords_kind_names[] = {
    "display_coords", "screen_coords",   "camera_coords",    "world_coords",
    "object_coords",  "shader_coords",   "surface_coords",   "primitive_coords",
    "parametric_coords",
};

// The four arrays of the sample, one slot per system.
enum sample_array : int { location_array, normal_array, geometric_array, direction_array };
constexpr int array_count = 4;

vec3 slots[array_count][coords_kind_count];
bool valid[array_count][coords_kind_count];
// Slots whose conversion is under way, so that the search of the chain
// never comes back to them.
bool busy[array_count][coords_kind_count];

float distance;
bool distance_set;
bool normal_set, normal_changed, geometric_faced;
bool surface_tangents_given, shader_tangents_given;
bool surface_frame_made, surface_frame_in_progress, surface_trans_made;

coord_axes camera_axes;
const coord_stack *position_stack;
const coord_stack *normal_stack;
int object_level;
int primitive_level;
coord_axes shader_axes, shader_normal_axes;
const ray_object_inst *primitive;

vec3 surface_u, surface_v;  // primitive coordinates
vec3 shader_u, shader_v;    // shader coordinates
trans surface_frame, surface_trans;

int face_forward;
parametric_coords_hook parametric_hook;

void check_kind(int kind) {
  if (kind >= 0 && kind < coords_kind_count) return;
  console_printf("Error - coordinate system %d is not one of the known systems\n", kind);
  fatal_exit();
}

bool is_normal(int a) { return a == normal_array || a == geometric_array; }

// The position stack's levels from low to high (towards the primitive),
// carrying a value parent to local, or from high to low, local to parent.
void unxform_levels(vec3 &v, const coord_stack *stack, int low, int high, bool point) {
  for (int level = low; level <= high; level++) {
    if (point)
      axes_unxform_point(v, stack->levels[level]);
    else
      axes_unxform_vector(v, stack->levels[level]);
  }
}
void xform_levels(vec3 &v, const coord_stack *stack, int low, int high, bool point) {
  for (int level = high; level >= low; level--) {
    if (point)
      axes_xform_point(v, stack->levels[level]);
    else
      axes_xform_vector(v, stack->levels[level]);
  }
}

void make_surface_frame();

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
bool convert(int a, int from, int to, vec3 &v) {
  const bool point = a == location_array;
  const bool normal = is_normal(a);
  const coord_stack *stack = normal ? normal_stack : position_stack;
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
      point ? axes_xform_point(v, camera_axes) : axes_xform_vector(v, camera_axes);
      return true;
    case link(camera_coords, world_coords):
      point ? axes_unxform_point(v, camera_axes) : axes_unxform_vector(v, camera_axes);
      return true;
    case link(world_coords, object_coords):
      if (!stack) return false;
      unxform_levels(v, stack, 1, object_level, point);
      return true;
    case link(object_coords, world_coords):
      if (!stack) return false;
      xform_levels(v, stack, 1, object_level, point);
      return true;
    case link(object_coords, primitive_coords):
      if (!stack) return false;
      unxform_levels(v, stack, object_level + 1, primitive_level, point);
      return true;
    case link(primitive_coords, object_coords):
      if (!stack) return false;
      xform_levels(v, stack, object_level + 1, primitive_level, point);
      return true;
    case link(object_coords, shader_coords): {
      const coord_axes &axes = normal ? shader_normal_axes : shader_axes;
      point ? axes_unxform_point(v, axes) : axes_unxform_vector(v, axes);
      return true;
    }
    case link(shader_coords, object_coords): {
      const coord_axes &axes = normal ? shader_normal_axes : shader_axes;
      point ? axes_xform_point(v, axes) : axes_xform_vector(v, axes);
      return true;
    }
    case link(shader_coords, surface_coords):
    case link(surface_coords, shader_coords): {
      if (surface_frame_in_progress) return false;
      make_surface_frame();
      if (from == shader_coords && !surface_trans_made) {
        surface_trans = invert_trans(surface_frame);
        surface_trans_made = true;
      }
      const trans &t = from == shader_coords ? surface_trans : surface_frame;
      point ? xform_point(v, t) : xform_vector(v, t);
      return true;
    }
    case link(primitive_coords, parametric_coords):
      if (!point || !primitive || !parametric_hook) return false;
      v = parametric_hook(primitive, v);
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

void store(int a, int kind, vec3 v) {
  slots[a][kind] = v;
  valid[a][kind] = true;
  // Until a second normal is given the two normals are one.
  if (is_normal(a) && !normal_changed) {
    int other = a == normal_array ? geometric_array : normal_array;
    slots[other][kind] = v;
    valid[other][kind] = true;
  }
}

bool search(int a, int kind);

// Makes slot kind of array a valid when some link of the chain reaches
// it from a known value.
inline bool reach(int a, int kind) { return valid[a][kind] || search(a, kind); }

// Links that carry locations only and whose search from the outer side
// can store nothing for the other arrays: display to screen, and screen
// to camera. Skipping them for normals and directions saves the walk to
// the display end of the chain that would fail anyway.
bool location_only_outer_link(int from, int kind) {
  return (from == display_coords && kind == screen_coords) ||
         (from == screen_coords && kind == camera_coords);
}

bool reach_from(int a, int from, int kind) {
  if (from == none) return false;
  if (a != location_array) {
    if (location_only_outer_link(from, kind)) return false;
    // Without the screen link, world is the camera slot's only neighbour
    // for these arrays, and world is being searched: camera helps only
    // when it is known already.
    if (from == camera_coords && kind == world_coords && !valid[a][camera_coords]) return false;
  }
  if (!reach(a, from)) return false;
  vec3 v = slots[a][from];
  if (!convert(a, from, kind, v)) return false;
  if (a == normal_array && normalises(from, kind)) v = vec3_normalize(v);
  store(a, kind, v);
  return true;
}

// The search of the chain for a slot that is not valid.
bool search(int a, int kind) {
  if (busy[a][kind]) return false;
  busy[a][kind] = true;
  bool done = false;
  for (int from : chain[kind].outer)
    if (!done) done = reach_from(a, from, kind);
  for (int from : chain[kind].inner)
    if (!done) done = reach_from(a, from, kind);
  busy[a][kind] = false;
  return done;
}

// The step of reach_from once its source is known valid.
void carry(int a, int from, int kind) {
  vec3 v = slots[a][from];
  convert(a, from, kind, v);
  if (a == normal_array && normalises(from, kind)) v = vec3_normalize(v);
  store(a, kind, v);
}

// What the search of the chain does for a world normal known only in
// primitive coordinates, as the ray tracer leaves it: the steps to object
// and on to world coordinates, without the walk. False, with nothing
// done, in any other case.
bool world_normal_from_primitive(int a, int kind) {
  if (kind != world_coords || !is_normal(a) || !normal_stack) return false;
  const bool *known = valid[a];
  if (known[camera_coords] || known[object_coords] || !known[primitive_coords]) return false;
  if (busy[a][world_coords] || busy[a][object_coords]) return false;
  carry(a, primitive_coords, object_coords);
  carry(a, object_coords, world_coords);
  return true;
}

vec3 get(int a, int kind) {
  check_kind(kind);
  if (!valid[a][kind] && !world_normal_from_primitive(a, kind)) search(a, kind);
  return slots[a][kind];
}

void set(int a, int kind, vec3 v) {
  check_kind(kind);
  slots[a][kind] = v;
  valid[a][kind] = true;
}

void clear_array(int a) {
  for (int k = 0; k < coords_kind_count; k++) valid[a][k] = false;
}

void make_surface_frame() {
  if (surface_frame_made) return;
  surface_frame_in_progress = true;
  if (!shader_tangents_given) {
    if (!surface_tangents_given && primitive) {
      vec3 p = get(location_array, primitive_coords);
      vec3 n = get(normal_array, primitive_coords);
      surface_axes_at_point(primitive, p, n, surface_u, surface_v);
    }
    shader_u = surface_u;
    shader_v = surface_v;
    if (position_stack) {
      xform_levels(shader_u, position_stack, object_level + 1, primitive_level, false);
      xform_levels(shader_v, position_stack, object_level + 1, primitive_level, false);
    }
    axes_unxform_vector(shader_u, shader_axes);
    axes_unxform_vector(shader_v, shader_axes);
  }
  surface_frame.origin = get(location_array, shader_coords);
  surface_frame.X_axis = vec3_normalize(shader_u);
  surface_frame.Y_axis = vec3_normalize(shader_v);
  surface_frame.Z_axis = vec3_cross(surface_frame.X_axis, surface_frame.Y_axis);
  surface_frame_made = true;
  surface_frame_in_progress = false;
}
}  // namespace

void print_coords_kind(int kind) { PRINT_ENUM(coords_kind_names, kind); }

void init_coords() {
  clear_sample();
  for (auto &array : slots)
    for (vec3 &v : array) v = vec3_zero;
  distance = 0;
  camera_axes = identity_coord_axes;
  position_stack = nullptr;
  normal_stack = nullptr;
  object_level = 0;
  primitive_level = 0;
  shader_axes = identity_coord_axes;
  shader_normal_axes = identity_coord_axes;
  primitive = nullptr;
  surface_u = surface_v = shader_u = shader_v = vec3_zero;
  surface_frame = identity_trans;
  surface_trans = identity_trans;
  face_forward = 0;
}

void clear_sample() {
  for (int a = 0; a < array_count; a++) clear_array(a);
  distance_set = false;
  normal_set = normal_changed = geometric_faced = false;
  surface_tangents_given = shader_tangents_given = false;
  surface_frame_made = surface_frame_in_progress = surface_trans_made = false;
}

void clear_sample_location() { clear_array(location_array); }
void clear_sample_normal() { clear_array(normal_array); }
void clear_sample_direction() { clear_array(direction_array); }
void clear_sample_distance() { distance_set = false; }

void set_face_forward(int value) { face_forward = value; }
int get_face_forward() { return face_forward; }

void set_coords_stack(const coord_stack *positions, const coord_stack *normals, int level) {
  position_stack = positions;
  normal_stack = normals;
  object_level = level;
  primitive_level = positions ? positions->level : 0;
}

void set_coords_shader_axes(const coord_axes &axes, const coord_axes &normal_axes) {
  shader_axes = axes;
  shader_normal_axes = normal_axes;
}

void set_coords_camera_axes(const coord_axes &axes) { camera_axes = axes; }
void set_coords_primitive(const ray_object_inst *inst) { primitive = inst; }

coords_frames get_coords_frames() {
  return coords_frames{position_stack, normal_stack, object_level, primitive_level,
                       shader_axes,    shader_normal_axes, primitive};
}

void set_coords_frames(const coords_frames &frames) {
  position_stack = frames.positions;
  normal_stack = frames.normals;
  object_level = frames.object_level;
  primitive_level = frames.primitive_level;
  shader_axes = frames.shader_axes;
  shader_normal_axes = frames.shader_normal_axes;
  primitive = frames.primitive;
}

void save_sample(coords_sample &sample) {
  static_assert(sizeof sample.slots == sizeof slots && sizeof sample.valid == sizeof valid);
  std::memcpy(sample.slots, slots, sizeof slots);
  std::memcpy(sample.valid, valid, sizeof valid);
  sample.distance = distance;
  sample.distance_set = distance_set;
  sample.normal_set = normal_set;
  sample.normal_changed = normal_changed;
  sample.geometric_faced = geometric_faced;
  sample.surface_tangents_given = surface_tangents_given;
  sample.shader_tangents_given = shader_tangents_given;
  sample.surface_frame_made = surface_frame_made;
  sample.surface_trans_made = surface_trans_made;
  sample.surface_u = surface_u;
  sample.surface_v = surface_v;
  sample.shader_u = shader_u;
  sample.shader_v = shader_v;
  sample.surface_frame = surface_frame;
  sample.surface_trans = surface_trans;
}

void restore_sample(const coords_sample &sample) {
  std::memcpy(slots, sample.slots, sizeof slots);
  std::memcpy(valid, sample.valid, sizeof valid);
  distance = sample.distance;
  distance_set = sample.distance_set;
  normal_set = sample.normal_set;
  normal_changed = sample.normal_changed;
  geometric_faced = sample.geometric_faced;
  surface_tangents_given = sample.surface_tangents_given;
  shader_tangents_given = sample.shader_tangents_given;
  surface_frame_made = sample.surface_frame_made;
  surface_frame_in_progress = false;
  surface_trans_made = sample.surface_trans_made;
  surface_u = sample.surface_u;
  surface_v = sample.surface_v;
  shader_u = sample.shader_u;
  shader_v = sample.shader_v;
  surface_frame = sample.surface_frame;
  surface_trans = sample.surface_trans;
}

void set_surface_tangents(vec3 u, vec3 v) {
  surface_u = u;
  surface_v = v;
  surface_tangents_given = true;
}

void set_object_tangents(vec3 u, vec3 v) {
  shader_u = u;
  shader_v = v;
  shader_tangents_given = true;
}

void set_sample_location(int kind, vec3 value) { set(location_array, kind, value); }

void set_sample_normal(int kind, vec3 value) {
  check_kind(kind);
  value = vec3_normalize(value);
  if (!normal_set)
    set(geometric_array, kind, value);
  else
    normal_changed = true;
  set(normal_array, kind, value);
  normal_set = true;
}

void set_sample_direction(int kind, vec3 value) { set(direction_array, kind, value); }

void set_sample_distance(double t) {
  distance = float(t);
  distance_set = true;
}

vec3 get_sample_location(int kind) { return get(location_array, kind); }
vec3 get_sample_geometric_normal(int kind) { return get(geometric_array, kind); }
vec3 get_sample_direction(int kind) { return get(direction_array, kind); }
float get_sample_distance() { return distance_set ? distance : 0.0f; }

vec3 get_sample_normal(int kind) {
  vec3 n = get(normal_array, kind);
  if (kind != world_coords || !(face_forward == 1 || normal_changed)) return n;
  if (!geometric_faced) {
    vec3 g = get(geometric_array, world_coords);
    if (vec3_dot(g, get(direction_array, world_coords)) > 0) g = vec3_negate(g);
    slots[geometric_array][world_coords] = g;
    valid[geometric_array][world_coords] = true;
    geometric_faced = true;
  }
  const vec3 g = slots[geometric_array][world_coords];
  n = normal_changed ? vec3_face_toward(n, g) : g;
  slots[normal_array][world_coords] = n;
  return n;
}

vec3 faced_world_normal(vec3 normal, vec3 direction) {
  vec3 n = vec3_normalize(normal);
  if (face_forward == 1 && vec3_dot(n, direction) > 0) n = vec3_negate(n);
  return n;
}

void set_parametric_coords_hook(parametric_coords_hook hook) { parametric_hook = hook; }
