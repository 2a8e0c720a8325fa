// Object declarations and instances: building declarations, their
// bounding frames, and releasing them.

#include "scene/geometry.h"

#include "base/enum_names.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/linked_lists.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"
#include "scene/shared_attributes.h"
#include "scene/state_vars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Builds the scene's instances and the declarations that hold them. new_object_decl opens a
// declaration on a stack, add_primitive and add_object_instance append instances to the one on
// top, and end_object closes it, fits a frame round its contents and chains it to the finished
// list. An instance added with no declaration open becomes the root. Attributes, shader tops, kind
// parameters and placed transs are kept in shared or compact records, so they are changed through
// the setters here and read back through placed_trans, instance_trans and instance_shader_trans.
// Freeing a declaration frees its instances with their records, and a bound shader goes when its
// last holder does.
static const char *const trans_kind_names[] = {"trans_object\n", "trans_shader\n"};
static const char *const primitive_kind_names[] = {
    "complex_object",  "sphere",         "cylinder",      "cone",        "paraboloid",
    "hyperboloid1",    "hyperboloid2",   "plane",         "disk",        "ring",
    "triangle",        "parallelogram",  "polygon",       "torus",       "block",
    "shaded_triangle", "shaded_polygon", "mesh",          "blob",        "points",
    "lines",           "volume",         "distant_light", "point_light", "spot_light"};
// A kind added without a name, or a name without a kind, stops the build.
static_assert(sizeof(primitive_kind_names) / sizeof(primitive_kind_names[0]) ==
              primitive_kind_count);

// The bounding kind of each primitive kind, by value, five to a row.
static const int primitive_bounding_kinds[primitive_kind_count] = {
    non_planar, non_planar,      non_planar,          non_planar,          non_planar,
    non_planar, non_planar,      infinite_planar,     planar,              planar,
    planar,     planar,          non_planar,          non_planar,          non_planar,
    planar,     non_planar,      non_planar,          non_planar,          non_planar,
    non_planar, non_planar,      infinite_non_planar, infinite_non_planar, infinite_non_planar};

// A null bottom entry and at most 255 declarations above it.
static open_stack<object_decl, 256> object_stack;

// Mirrors the top of object_stack; push_object and pop_object keep the two in step. Null means
// that no declaration is open.
object_decl *current_object_decl;
object_decl_chain object_decl_list;
// The instance last added while no declaration was open; the next such one frees it and takes its
// place.
object_inst *root_object_inst;
int object_group_threshold;
// add_primitive applies its top to the primitive's trans. add_object_instance does not read this
// stack: its caller passes the finished trans.
trans_stack *object_trans_stack;
trans_stack *shader_trans_stack;
attributes_stack *object_attributes_stack;
int current_trans_kind;

static record_pool<object_inst> inst_records;
// Kind parameters of an instance's own.
struct own_kind_parameters {
  // The only field, so its address is the record's; free_kind_parameters casts back on that
  // ground.
  float values[4];
};
static record_pool<own_kind_parameters> kind_parameter_records;
static record_list<mesh_data> mesh_data_records;
// Shader stack tops that are not the identity, shared by the instances
// added under them; the last one held is found again.
struct shared_shader_top {
  trans value;  // first: a record's address is its value's
  // Instances whose shader_top points at this value; at 0 the record goes back to the pool.
  int holds;
};
static record_pool<shared_shader_top, 64> shader_top_records;
// Only this record is compared with a new top, so tops met in the order A, B, A take three
// records, while A, A, B take two. It is no holder itself.
static shared_shader_top *last_shader_top;
// Placed transs that are not an origin and one scale.
static record_pool<trans, 64> placed_trans_records;
// For transs whose Z axis is exactly the cross of X and Y: Z is left out and worked out again by
// placed_trans.
static record_pool<crossed_trans, 64> crossed_trans_records;
static record_list<blob_data> blob_data_records;
// The shared kind parameters: none, a full turn of u, a whole sphere.
static const float shared_kind_parameters[][4] = {
    {0, 0, 0, 0}, {0, 360, 0, 0}, {0, 360, -90, 90}};
static record_list<object_decl> decl_records;
static record_pool<triangle_normals> normals_records;

// Holders of each bound shader.
static std::unordered_map<const bound_shader *, int> shader_holds;
// While this is null, the last release of a shader only drops its count.
static bound_shader_free_hook free_bound_shader_hook = nullptr;

// The walks that are not registered: no declaration is about to be freed,
// and every finished one is reached except those that the walk of
// declarations about to be freed names.
static object_decl *no_decl() { return nullptr; }
static object_decl *first_listed_decl();
static object_decl *next_listed_decl();
static const object_decl_walks default_walks = {no_decl, no_decl, first_listed_decl,
                                                next_listed_decl};
static object_decl_walks walks = default_walks;
static std::vector<const object_decl *> about_to_be_freed;
// The place of the one default walk. Starting a second walk before the first is done moves the
// first one too.
static object_decl *decl_cursor;

// Moves on from decl to the first declaration not about to be freed and makes it the cursor; null
// at the end of the chain.
static object_decl *skip_freed(object_decl *decl) {
  while (decl && std::find(about_to_be_freed.begin(), about_to_be_freed.end(), decl) !=
                     about_to_be_freed.end())
    decl = decl->next;
  return decl_cursor = decl;
}
static object_decl *first_listed_decl() {
  // The list is gathered once per walk, so a declaration that becomes unreachable during the walk
  // is still reached.
  about_to_be_freed.clear();
  for (object_decl *decl = walks.first_unreachable(); decl; decl = walks.next_unreachable())
    about_to_be_freed.push_back(decl);
  return skip_freed(object_decl_list.head);
}
static object_decl *next_listed_decl() {
  // Reads the links of the declaration handed out last, so that one must stay in the chain until
  // this call: chain_unlink clears its next field, and the walk would end early.
  return decl_cursor ? skip_freed(decl_cursor->next) : nullptr;
}

// Registers the walks, taken as two pairs. A pair with either function null is replaced whole by
// the default pair, since a first from one walk and a next from another would not follow the same
// list.
void set_object_decl_walks(const object_decl_walks &new_walks) {
  walks = new_walks;
  if (!walks.first_unreachable || !walks.next_unreachable) {
    walks.first_unreachable = default_walks.first_unreachable;
    walks.next_unreachable = default_walks.next_unreachable;
  }
  if (!walks.first_marked || !walks.next_marked) {
    walks.first_marked = default_walks.first_marked;
    walks.next_marked = default_walks.next_marked;
  }
}

// With no gaps: a pair registered with a null reads back as the default one, and the result can be
// handed to set_object_decl_walks again.
object_decl_walks current_object_decl_walks() { return walks; }

// Run-start reset. The records go back pool by pool, not instance by instance, so the shader hook
// is not called here. The registered walks and the hook itself stay in force.
void init_geometry() {
  object_group_threshold = 32;
  object_decl_list = {nullptr, nullptr};
  root_object_inst = nullptr;
  object_stack.reset();
  current_object_decl = nullptr;
  current_trans_kind = trans_object;
  // Null before the first call; on later ones the stacks of the previous run are freed before new
  // ones are made.
  if (object_trans_stack) free_trans_stack(object_trans_stack);
  if (shader_trans_stack) free_trans_stack(shader_trans_stack);
  if (object_attributes_stack) free_attr_stack(object_attributes_stack);
  object_trans_stack = new_trans_stack();
  shader_trans_stack = new_trans_stack();
  object_attributes_stack = new_attr_stack();
  inst_records.reset();
  kind_parameter_records.reset();
  mesh_data_records.reset();
  blob_data_records.reset();
  shader_top_records.reset();
  // Must go with its pool, or the next set_shader_top would compare with, and could share, a
  // record from before the reset.
  last_shader_top = nullptr;
  placed_trans_records.reset();
  crossed_trans_records.reset();
  decl_records.reset();
  normals_records.reset();
  shader_holds.clear();
  decl_cursor = nullptr;
  about_to_be_freed.clear();
}

// decl may be null: until it is popped, primitives are freed as they are added and an object
// instance becomes the root.
void push_object(object_decl *decl) {
  object_stack.push(decl, "Error - object stack overflow\n");
  current_object_decl = decl;
}

object_decl *pop_object() {
  object_decl *decl = object_stack.pop("Error - object stack underflow\n");
  current_object_decl = object_stack.current();
  return decl;
}

object_decl *new_object_decl() {
  object_decl *decl = decl_records.take();
  decl->frame = identity_trans;
  // Until end_object sets this, instance_trans gives the transs just as they were placed.
  decl->re_expressed = 0;
  // Opened at once: whatever is added from here on goes into it, until the matching end_object.
  push_object(decl);
  return decl;
}

object_inst *new_object_inst(primitive_kind kind) {
  object_inst *inst = inst_records.take();
  // The default attributes themselves until the instance is given its
  // own: most instances are, at once, by add_primitive.
  inst->attributes = &default_attributes;
  inst->kind_parameters = shared_kind_parameters[0];
  inst->kind = kind;
  return inst;
}

// The shared record the instance holds back; the default attributes
// it starts with are none.
static void release_inst_attributes(object_inst *inst) {
  release_attributes(inst->attributes);
  inst->attributes = nullptr;
}

void set_inst_attributes(object_inst *inst, const attributes &a) {
  // Shared before the old record is released, because a may be the instance's own attributes and
  // this instance their last holder.
  const attributes *held = share_attributes(a);
  release_inst_attributes(inst);
  inst->attributes = held;
}

// Compares addresses, not values: an instance is an owner when it points at none of the shared
// rows and is not null.
static bool owns_kind_parameters(const object_inst *inst) {
  for (const float *shared : shared_kind_parameters)
    if (inst->kind_parameters == shared) return false;
  return inst->kind_parameters != nullptr;
}

static void free_kind_parameters(object_inst *inst) {
  if (owns_kind_parameters(inst))
    kind_parameter_records.give(reinterpret_cast<own_kind_parameters *>(
        const_cast<float *>(inst->kind_parameters)));
  // Back on a shared row, so freeing again does nothing.
  inst->kind_parameters = shared_kind_parameters[0];
}

// Values equal to a shared row cost no record: 0, 360, 0, 0 points at the second row, while 0,
// 180, 0, 0 takes a record of its own. The comparison is by bits, so -0 does not match 0.
void set_kind_parameters(object_inst *inst, float u_start, float u_end, float v_start,
                         float v_end) {
  const float values[4] = {u_start, u_end, v_start, v_end};
  for (const float *shared : shared_kind_parameters) {
    if (std::memcmp(shared, values, sizeof values) != 0) continue;
    free_kind_parameters(inst);
    inst->kind_parameters = shared;
    return;
  }
  if (!owns_kind_parameters(inst))
    inst->kind_parameters = kind_parameter_records.take_unset()->values;
  // Writing through the const is right only because the pointer is now to the instance's own
  // record; the shared rows serve many instances.
  std::memcpy(const_cast<float *>(inst->kind_parameters), values, sizeof values);
}

triangle_normals *new_triangle_normals(float x1, float y1, float z1, float x2, float y2,
                                       float z2, float x3, float y3, float z3) {
  triangle_normals *normals = normals_records.take();
  normals->normals[0] = {x1, y1, z1};
  normals->normals[1] = {x2, y2, z2};
  normals->normals[2] = {x3, y3, z3};
  return normals;
}

// Takes the pointer by reference and clears it, so the holder is not left with a freed record.
void free_triangle_normals(triangle_normals *&normals) {
  normals_records.give(normals);
  normals = nullptr;
}

int primitive_bounding_kind(primitive_kind kind) {
  int k = int(kind);
  if (k < 0 || k >= primitive_kind_count) CASE_NOT_HANDLED();
  return primitive_bounding_kinds[k];
}

bool is_light_kind(primitive_kind kind) {
  return kind == primitive_kind::distant_light || kind == primitive_kind::point_light ||
         kind == primitive_kind::spot_light;
}

// The instance takes over the mesh, and free_kind_data frees both. Data already held is
// overwritten, not freed, so the instance should have none.
void set_mesh_data(object_inst *inst, ::mesh *m, bool smooth) {
  mesh_data *record = mesh_data_records.take();
  *record = {m, static_cast<unsigned char>(smooth ? 1 : 0)};
  inst->data = record;
}

// The metaballs pass to the instance and are freed with it; as with set_mesh_data, it should hold
// no data yet.
void set_blob_data(object_inst *inst, float threshold, vec3 axis_scales, metaball *metaballs) {
  blob_data *record = blob_data_records.take();
  *record = {threshold, axis_scales, metaballs};
  inst->data = record;
}

// Stricter than comparing floats: 0 and -0 differ, so a match means the shared value can stand in
// exactly.
static bool same_trans_bits(const trans &a, const trans &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

static void release_shader_top(object_inst *inst) {
  if (!inst->shader_top) return;
  auto *record = reinterpret_cast<shared_shader_top *>(const_cast<trans *>(inst->shader_top));
  inst->shader_top = nullptr;
  if (--record->holds > 0) return;
  // Otherwise set_shader_top could hand out a record that is already back in the pool.
  if (last_shader_top == record) last_shader_top = nullptr;
  shader_top_records.give(record);
}

// Null stands for the identity. Three instances added in a row under one other top share a single
// record with holds at 3. The old top is released before s is read, so s must not refer to it.
void set_shader_top(object_inst *inst, const trans &s) {
  release_shader_top(inst);
  if (same_trans_bits(s, identity_trans)) return;
  if (!last_shader_top || !same_trans_bits(last_shader_top->value, s)) {
    last_shader_top = shader_top_records.take_unset();
    last_shader_top->value = s;
    last_shader_top->holds = 0;
  }
  last_shader_top->holds++;
  inst->shader_top = &last_shader_top->value;
}

// Rebuilds the full trans from whichever form set_placed_trans chose. A compact scale of 2 gives
// the axes (2,0,0), (0,2,0) and (0,0,2).
trans placed_trans(const object_inst *inst) {
  switch (inst->placed_as) {
    case placed_compact: {
      const float k = inst->placed.compact.scale;
      return {inst->placed.compact.origin, {k, 0, 0}, {0, k, 0}, {0, 0, k}};
    }
    case placed_full: return *inst->placed.full;
    case placed_crossed: {
      const crossed_trans &c = *inst->placed.crossed;
      // Gives back the very bits that were stored, since this form is chosen only when the same
      // cross product matched Z exactly.
      return {c.origin, c.X_axis, c.Y_axis, vec3_cross(c.X_axis, c.Y_axis)};
    }
  }
  CASE_NOT_HANDLED();
}

// Leaves the instance in the compact form, which has no pool record, so a second call does
// nothing.
static void free_placed_trans(object_inst *inst) {
  switch (inst->placed_as) {
    case placed_compact: return;
    case placed_full: placed_trans_records.give(inst->placed.full); break;
    case placed_crossed: crossed_trans_records.give(inst->placed.crossed); break;
  }
  inst->placed.full = nullptr;
  inst->placed_as = placed_compact;
}

static std::uint32_t float_bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Whether the axes are the unit axes all scaled by X_axis.x, bit for bit
// (a zero of the axes is +0).
static bool scaled_alike(const trans &t) {
  const std::uint32_t k = float_bits(t.X_axis.x);
  // The or of the six off-axis values is zero only when each is +0. A -0 has its sign bit set and
  // rules the compact form out, which could not give it back.
  return (float_bits(t.X_axis.y) | float_bits(t.X_axis.z) | float_bits(t.Y_axis.x) |
          float_bits(t.Y_axis.z) | float_bits(t.Z_axis.x) | float_bits(t.Z_axis.y)) == 0 &&
         float_bits(t.Y_axis.y) == k && float_bits(t.Z_axis.z) == k;
}

// Whether the Z axis is the cross of the X and Y axes, bit for bit.
static bool crossed_axes(const trans &t) {
  const vec3 z = vec3_cross(t.X_axis, t.Y_axis);
  return std::memcmp(&z, &t.Z_axis, sizeof z) == 0;
}

// Keeps t in the smallest form that returns it bit for bit. Axes of 2, 2, 2 along x, y, z are
// compact; 2, 3, 6 are crossed, as 2 * 3 is 6; 2, 3, 5 need the full record.
void set_placed_trans(object_inst *inst, const trans &t) {
  const float k = t.X_axis.x;
  if (scaled_alike(t)) {
    free_placed_trans(inst);
    inst->placed.compact.origin = t.origin;
    inst->placed.compact.scale = k;
    return;
  }
  const placed_form form = crossed_axes(t) ? placed_crossed : placed_full;
  // An instance already in this form keeps its record and is only written over.
  if (inst->placed_as != form) {
    free_placed_trans(inst);
    if (form == placed_crossed)
      inst->placed.crossed = crossed_trans_records.take_unset();
    else
      inst->placed.full = placed_trans_records.take_unset();
    inst->placed_as = form;
  }
  if (form == placed_crossed)
    *inst->placed.crossed = crossed_trans{t.origin, t.X_axis, t.Y_axis};
  else
    *inst->placed.full = t;
}

// holder is the declaration whose list the instance is in, or null for none. With a frame centred
// on (5,0,0) and half sizes of 2, a unit sphere at (6,0,0) reads as origin (0.5,0,0) with axes of
// length 0.5.
trans instance_trans(const object_inst *inst, const object_decl *holder) {
  trans t = placed_trans(inst);
  if (!holder || !holder->re_expressed) return t;
  const coord_axes &axes = holder->frame_axes;
  axes_unxform_point(t.origin, axes);
  // The axes are directions, so they are scaled by the frame but not shifted by its origin.
  axes_unxform_vector(t.X_axis, axes);
  axes_unxform_vector(t.Y_axis, axes);
  axes_unxform_vector(t.Z_axis, axes);
  return t;
}

// Worked out at each call from the shared top and the trans as placed, before any re-expression in
// the holder's frame.
trans instance_shader_trans(const object_inst *inst) {
  trans s = inst->shader_top ? *inst->shader_top : identity_trans;
  axes_unxform_trans(s, make_coord_axes(placed_trans(inst)));
  return s;
}

kind_data instance_kind_data(const object_inst *inst) {
  return std::visit(
      [](auto value) -> kind_data {
        using held = decltype(value);
        // Meshes and blobs sit in the instance as pointers to records; the caller gets a copy of
        // the record. Other kinds are passed on as held.
        if constexpr (std::is_same_v<held, mesh_data *> || std::is_same_v<held, blob_data *>)
          return *value;
        else
          return value;
      },
      inst->data);
}

// The attributes a with the default colour of the kind.
static void color_for_kind(attributes &a, primitive_kind kind) {
  int k = int(kind);
  if (k < 0 || k >= primitive_kind_count) CASE_NOT_HANDLED();
  bool white = kind == primitive_kind::complex_object || is_light_kind(kind);
  set_default_color_attribute(a, white ? vec3_one : render_state.kind_colors[k]);
}

void set_kind_color(object_inst *inst) {
  // Works on a copy: the record may be shared with other instances, whose colour would change too.
  attributes a = *inst->attributes;
  color_for_kind(a, inst->kind);
  set_inst_attributes(inst, a);
}

// One more holder of a shader; a null shader is none.
static void hold_shader(const bound_shader *shader) {
  // A shader not seen before starts from 0 and becomes held once.
  if (shader) shader_holds[shader]++;
}

// One holder fewer; the last one frees the shader.
static void release_shader(bound_shader *shader) {
  if (!shader) return;
  auto found = shader_holds.find(shader);
  if (found == shader_holds.end()) return;  // not held: someone else owns it
  if (--found->second > 0) return;
  // Forgotten before the hook runs, so bound_shader_holds already gives 0 inside it.
  shader_holds.erase(found);
  if (free_bound_shader_hook) free_bound_shader_hook(shader);
}

void set_bound_shader_free_hook(bound_shader_free_hook hook) { free_bound_shader_hook = hook; }

// Each of the two places counts: a shader bound in both gets two holds, and release_bound_shaders
// gives both back.
void hold_bound_shaders(const attributes &a) {
  hold_shader(a.shader);
  hold_shader(a.second_shader);
}

void release_bound_shaders(const attributes &a) {
  release_shader(a.shader);
  release_shader(a.second_shader);
}

int bound_shader_holds(const bound_shader *shader) {
  auto found = shader_holds.find(shader);
  return found == shader_holds.end() ? 0 : found->second;
}

// The instance's attributes from the top of the attribute stack, its
// kind colour, and its shader trans: the top of the shader stack carried
// into the instance's own axes.
static void take_current_state(object_inst *inst) {
  attributes a = top_attributes(object_attributes_stack);
  // Taken on the instance's behalf; free_object_inst gives these holds back.
  hold_bound_shaders(a);
  color_for_kind(a, inst->kind);
  set_inst_attributes(inst, a);
  // Kept as it stands on the stack, which lets instances share it; instance_shader_trans carries
  // it into the instance's axes when asked.
  set_shader_top(inst, top_trans(shader_trans_stack));
}

static void append_instance(object_decl *decl, object_inst *inst) {
  inst->next = nullptr;
  append_to_list(decl->first, decl->last, inst);
  decl->count++;
}

// The kind's own records back to their free lists.
static void free_kind_data(object_inst *inst) {
  inst_kind_data &data = inst->data;
  if (auto *p = std::get_if<::polygon *>(&data)) free_polygon(*p);
  else if (auto *n = std::get_if<triangle_normals *>(&data)) free_triangle_normals(*n);
  else if (auto *s = std::get_if<::shaded_polygon *>(&data)) free_shaded_polygon(*s);
  else if (auto *m = std::get_if<mesh_data *>(&data)) {
    free_mesh((*m)->mesh);
    mesh_data_records.give(*m);
  } else if (auto *b = std::get_if<blob_data *>(&data)) {
    free_metaballs((*b)->metaballs);
    blob_data_records.give(*b);
  }
  else if (auto *pt = std::get_if<::points *>(&data)) free_points(*pt);
  else if (auto *l = std::get_if<::lines *>(&data)) free_lines(*l);
  else if (auto *v = std::get_if<::volume *>(&data)) free_volume(*v);
  // Nothing is held afterwards, so the freed pointer cannot be followed or freed again.
  data = std::monostate{};
}

// An instance with everything it owns back to the free lists.
static void free_object_inst(object_inst *inst) {
  // Comes first because it reads the attributes, which the next line releases and sets to null.
  release_bound_shaders(*inst->attributes);
  release_inst_attributes(inst);
  free_kind_parameters(inst);
  release_shader_top(inst);
  free_placed_trans(inst);
  free_kind_data(inst);
  inst_records.give(inst);
}

// Takes over the instance: it ends up in the open declaration or is freed. A null one is ignored.
void add_primitive(object_inst *inst) {
  if (!inst) return;
  object_decl *decl = current_object_decl;
  if (!decl) {  // shapes are made only inside a definition
    free_object_inst(inst);
    return;
  }
  if (inst->kind == primitive_kind::plane) decl->has_plane = 1;
  if (is_light_kind(inst->kind)) decl->has_light = 1;
  trans placed = placed_trans(inst);
  xform_trans(placed, top_trans(object_trans_stack));
  // Stored anew instead of changed in place, since the stack's top may call for another form, such
  // as a compact sphere made uneven by a stretch.
  set_placed_trans(inst, placed);
  take_current_state(inst);
  append_instance(decl, inst);
}

// Adds an instance of decl to the open declaration, or makes it the root when none is open.
void add_object_instance(object_decl *decl, trans t) {
  if (!decl) return;
  object_inst *inst = new_object_inst(primitive_kind::complex_object);
  set_placed_trans(inst, t);
  inst->data = decl;
  take_current_state(inst);
  object_decl *holder = current_object_decl;
  if (!holder) {
    if (root_object_inst) free_object_inst(root_object_inst);
    root_object_inst = inst;
    return;
  }
  // Passed up at this moment only, so decl should have all its contents before it is instanced;
  // through each holder the flags then reach outer declarations.
  if (decl->has_light) holder->has_light = 1;
  if (decl->has_plane) holder->has_plane = 1;
  append_instance(holder, inst);
}

// In the coordinates the instance was placed in, not in its holder's frame; bounding_frame relies
// on that, as the frame does not exist yet.
void primitive_bounds(bounds &b, const object_inst *inst) {
  set_bounds(b, primitive_bounding_kind(inst->kind), placed_trans(inst));
}

// The frame that maps the cube -1..1 onto the box around the instances'
// bounds; half sizes below 1e-6 are raised to 1e-6.
static trans bounding_frame(const object_decl *decl) {
  extent_box box;
  init_extent_box(box);
  for (const object_inst *inst = decl->first; inst; inst = inst->next) {
    bounds b;
    primitive_bounds(b, inst);
    extent_add_bounds(box, b);
  }
  vec3 c = extent_centre(box);
  // Keeps a flat object's frame invertible: a disk lying in z = 0 would have a half size of 0
  // there, and re-expressing its instances would divide by it.
  auto half = [](float h) { return h < 1e-6f && h > -1e-6f ? 1e-6f : h; };
  // From the centre to the upper side: x running from -1 to 5 gives centre 2 and half size 3.
  float hx = half(box.right - c.x), hy = half(box.back - c.y), hz = half(box.top - c.z);
  return {c, vec3_scale(vec3_x, hx), vec3_scale(vec3_y, hy), vec3_scale(vec3_z, hz)};
}

void end_object() {
  object_decl *decl = pop_object();
  if (!decl) return;
  // One instance that is neither a plane nor a light is enough. A declaration of lights and planes
  // alone, or an empty one, keeps the identity frame and its transs as placed.
  bool bounded = false;
  for (const object_inst *inst = decl->first; inst && !bounded; inst = inst->next)
    bounded = inst->kind != primitive_kind::plane && !is_light_kind(inst->kind);
  // The instances keep their placed trans; instance_trans re-expresses
  // it in the frame when it is read.
  if (bounded) {
    decl->frame = bounding_frame(decl);
    decl->frame_axes = make_coord_axes(decl->frame);
    decl->re_expressed = 1;
  }
  chain_append(object_decl_list, decl);
}

// Frees the declaration and its instances, but not the declarations those refer to. Instances of
// decl held elsewhere are not looked for, so the caller must know that none will be used again.
void free_object_decl(object_decl *decl) {
  if (!decl) return;
  for (object_inst *inst = decl->first; inst;) {
    // Read before the instance goes back to its pool, when its fields are no longer its own.
    object_inst *next = inst->next;
    free_object_inst(inst);
    inst = next;
  }
  decl->first = decl->last = nullptr;
  decl->count = 0;
  // Done while the links still belong to this declaration; one that was never finished is not in
  // the chain, and the chain stays as it is.
  chain_unlink(object_decl_list, decl);
  decl_records.give(decl);
}

void print_trans_kind(int kind) { PRINT_ENUM(trans_kind_names, kind); }

void print_primitive_kind(int kind) { PRINT_ENUM(primitive_kind_names, kind); }
