// The ray object database's records: the ray tracer's own copy of the
// object declarations, which the scene model's normals and previews, the
// z-buffer renderer's shaded points and the query built-ins read too.
//
// Each object declaration the ray tracer has seen gets one
// ray_object_decl, found by object number through a table of 64-slot
// blocks. Its members are ray_object_inst records that carry composed
// frames, merged attributes and their kind data, so that the hit tests
// need not look back at the interpreter's object records. A ray_hit names
// what a ray hit and where the next ray starts from.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/decl_lists.h"
#include "scene/geometry.h"
#include "scene/scene_thread_state.h"
#include "scene/shared_records.h"

#include <cstddef>

struct surface;
struct point;
struct triangle;
struct voxel;
struct face_node;
struct triangle_node;
struct ray_object_decl;
struct ray_object_inst;

// A bilinear patch of four corners; a triangle repeats its second corner
// as the fourth.
struct interpolation {
  float u, v, w;
  vec3 c1, c2, c3, c4;
};

// The corner records a hit fills, by their place in hit_records::corners.
enum corner_record : int { corner_normals, corner_parametrics, corner_u_tangents, corner_v_tangents };

// What the hit being shaded needs beyond where it lies: the corner
// records of the triangle hit in a polygon, mesh or volume, the face
// normal of a mesh or volume without smooth normals, and a shaded
// triangle's patch of corner normals. keep_hit_records makes them for the
// one hit that is shaded, in its shading context.
struct hit_records {
  interpolation corners[4];  // by corner_record
  vec3 face_normal;
  interpolation normal_patch;
};

// What a faceted, polygon, mesh or volume primitive is traced through.
struct ray_mesh_data {
  struct surface *surface;
  struct triangle *triangles;   // of that surface, or of traced
  struct traced_mesh *traced;   // a mesh traced without a surface: what its triangles name
  face_node *face_nodes;
  voxel *face_octree;
  struct octree_items *face_items;  // the blocks the face octree's leaves list theirs in
  triangle_node *triangle_nodes;
  voxel *triangle_octree;
  struct octree_items *triangle_items;  // likewise for the triangle octree
  int faceted_resolution;  // the grid resolution of a faceted surface; 0: not faceted
  // A volume's surface is normalised to its extent; this frame places it
  // in the instance's unit space (has_extent_frame: it is known).
  coord_axes extent_frame;
  bool has_extent_frame;
  ray_mesh_data *next;
};

// Up to this many kind-0 instances lie between the top-level instance and
// the primitive hit; push_ray_hit_path stops the run beyond it.
constexpr int ray_hit_path_size = 32;

// What one primitive's test finds: the distance along the ray and where
// the primitive was hit, in its own space. A triangle's corner records
// are not made here: the hit names the triangle and the place in it, and
// keep_hit_records makes them for the one hit that is shaded.
struct surface_hit {
  float t;                      // infinity: a miss (the rest then means nothing)
  ray object_ray;               // the ray in the primitive's own space
  const struct face *face;      // the B-rep face hit: faceted kinds, meshes and volumes
  const struct triangle *triangle;  // polygons, meshes and volumes: the triangle hit
  // The place in the triangle: along its rows and up from its second
  // vertex (the corner records' u and v = w); for a shaded triangle the
  // hit's x and y in the plane z = 0.
  float u, v;
};

// What a ray hit and through which instances; the distance travels
// beside the record.
struct ray_hit {
  ray_object_inst *inst;      // the primitive hit; none: nothing
  const struct face *face;    // the B-rep face hit, when faceted, a mesh or a volume
  point *origin_point;        // the B-rep point the next ray starts from
  ray object_ray;             // the ray in inst's own space
  const struct triangle *triangle;  // and the place in it, as in surface_hit
  float u, v;
  int path_count;
  ray_object_inst *path[ray_hit_path_size];  // the kind-0 instances, outermost first
};

struct ray_object_decl {
  voxel *octree;     // none: the members are walked as a list
  struct octree_items *octree_members;  // the blocks the octree's leaves list theirs in
  int object_number;  // the object declaration's id
  int member_count;
  ray_object_inst *first;
  ray_object_inst *last;
  unsigned char has_plane;  // a member is a plane or instances a declaration with one
  coord_axes bounding_frame;  // maps -1..1 onto the box of the members
  struct plane_index *planes;  // many planes, sorted for the walks; made with the octree
  // Without that index, the members that reach beyond the box; made with
  // the octree.
  struct beyond_box_index *beyond;
  ray_object_decl *next;      // in the list of every declaration; the free-list link
  ray_object_decl *previous;
};

// What an instance holds alike with others (its attributes, its normal
// frame, its shader's frames, its sweeps and kind data) it points at in a
// shared record (shared_records.h; the attributes are shared_attributes.h's,
// which its object instance and view item hold too), which the setters
// below take and let go; its bounds are made from its frame when they are read. A new record
// points at default_attributes, identity_coord_axes and no_inst_shape and
// has no shader frames.
struct ray_object_inst {
  ray_object_inst *next;  // member link; the free-list link
  coord_axes object_frame;  // the unit shape (kind 0: the cube -1..1) into the declaration
  const ::attributes *attributes = &default_attributes;
  // Carries the normals of object_frame. None: the frame normal_axes_of
  // makes from object_frame, made where it is read (inst_normal_frame)
  // rather than kept, for a frame turned off the coordinate axes, which
  // is mostly the instance's own.
  const coord_axes *normal_frame = &identity_coord_axes;
  // In the instance's own axes, with the frame carrying its normals; kept
  // only while the attributes hold a shader, the only time it is read.
  const shader_axes *shader_frames = nullptr;
  // The sweeps and, for other kinds than 0, the object instance's kind
  // data.
  const inst_shape *shape = &no_inst_shape;
  ray_mesh_data *mesh_data;
  // Only a primitive has mesh data, only a kind-0 instance a declaration:
  // the two share their place.
  union {
    ray_object_inst *master;  // other kinds than 0: the owner of mesh_data
    ray_object_decl *decl;    // kind 0: the instanced declaration
  };
  unsigned char kind;  // 0, or the primitive kind 1..21
  unsigned char bounding_kind;  // of its bounds, which the object frame carries
  bool extent_frame_applied;  // volume: object_frame includes mesh_data's extent frame
  bool shader_frame_inherited;  // a flattened copy's shader frame is its parent's
  // The record's own number, kept while it is reused: where the walks
  // keep what they remember of it (scene_thread.ray_mailboxes). Beside
  // the four flags, so that neither pads the record.
  int serial;
};

// The unit shape's bounds of the instance's bounding kind, carried by its
// object frame.
bounds inst_bounds(const ray_object_inst *inst);
// The frame that carries normals from the instance's object frame into
// its declaration's: its own, or the one made from the object frame.
coord_axes normal_axes_of(const trans &t);
inline coord_axes inst_normal_frame(const ray_object_inst *inst) {
  return inst->normal_frame ? *inst->normal_frame : normal_axes_of(inst->object_frame.trans);
}
// The shader frames the instance's attributes use; identity without them.
inline const coord_axes &inst_shader_frame(const ray_object_inst *inst) {
  return inst->shader_frames ? inst->shader_frames->frame : identity_coord_axes;
}
inline const coord_axes &inst_shader_normal_frame(const ray_object_inst *inst) {
  return inst->shader_frames ? inst->shader_frames->normal_frame : identity_coord_axes;
}
// The shared records an instance points at, each taken for it and the
// one it held let go.
void set_inst_attributes(ray_object_inst *inst, const attributes &a);
void set_inst_normal_frame(ray_object_inst *inst, const coord_axes &normal_frame);
void set_inst_shape(ray_object_inst *inst, const inst_shape &shape);
// Kept only when the instance's attributes hold a shader: set the
// attributes first.
void set_inst_shader_frames(ray_object_inst *inst, const coord_axes &frame,
                            const coord_axes &normal_frame);
// The object frame, the attributes and the shader frame (its normal frame
// made from it), and the normal frame made from the object frame.
void place_ray_object_inst(ray_object_inst *inst, const coord_axes &frame,
                           const attributes &attrs, const coord_axes &shader_frame);

// The records made so far of each pool (each record from the heap is made
// once; released ones are used again), for the tests.
struct ray_object_pool_counts {
  std::size_t decls, insts, mesh_data;
};
ray_object_pool_counts ray_object_pools();  // kept without a caller: a test entry

// What the ray tracer builds on the database (octrees and their nodes)
// lies above the scene model; it registers how those are freed. Unset
// entries free nothing.
struct ray_octree_frees {
  void (*object_octree)(ray_object_decl *decl);  // the decl has none after
  void (*mesh_octrees)(ray_mesh_data *data);     // face and triangle octrees with their nodes
};
void set_ray_octree_frees(const ray_octree_frees &frees);

// Run start: no declarations, none current, no top-level instance, empty
// pools and an empty table of shared mesh data.
void reset_ray_objects();
// Run start: the above, and the declaration table emptied.
void reset_precalc();

// Changes each time precalc_picture brings the database up to date: what
// the walks and resolutions kept of hits made before then is stale.
extern unsigned ray_database_generation;

// The instance of the picture's root object: the root of every ray query.
extern ray_object_inst *top_ray_object_inst;
// Every ray object declaration, in order of completion.
extern decl_chain<ray_object_decl> ray_object_decls;
// The faceted mesh data that every instance of a kind may share, by
// primitive kind; an instance never frees its kind's shared record.
extern ray_mesh_data *shared_ray_mesh_data[primitive_kind_count];

// The face and the B-rep point a ray starts from, given to the test of
// the primitive it leaves; none for a ray that starts on no surface: the
// walks of faces and triangles never report them.
struct surface_origin {
  const struct face *face;
  const point *start_point;
};
constexpr surface_origin no_surface_origin{nullptr, nullptr};

// The declaration stored for object number n, or none.
ray_object_decl *raytracing_decl_of(int n);
// Stores decl under n, growing the table by 64-slot blocks as needed, and
// gives decl that object number.
void set_raytracing_decl(ray_object_decl *decl, int n);

// Brings the database up to date before a picture or a query: the
// declarations of the object declarations about to be freed are freed,
// every reached object declaration without one gets one, and the root
// object instance becomes top_ray_object_inst (none without a root).
void precalc_picture();

// Appends the members made from the object declaration's instances to
// the current declaration.
void precalc_object(const object_decl *decl);
// Appends the members of d, carried by the parent's frame, merged with its
// attributes and under its shader frame, to the current declaration;
// nested declarations of at most object_group_threshold members are
// flattened too.
void precalc_instance_tree(const ray_object_decl *d, const coord_axes &frame,
                           const attributes &attrs, const coord_axes &shader_frame);
// A kind-0 instance of d, appended to the current declaration or, with
// none current, made the top-level instance (the previous one released).
ray_object_inst *new_decl_inst(ray_object_decl *d, const coord_axes &frame,
                               const attributes &attrs, const coord_axes &shader_frame);

// A cleared declaration with the identity bounding frame, made current.
ray_object_decl *new_ray_object_decl();
// Appends the current declaration to ray_object_decls; none is current
// after the outermost one. Too many open ones, or ending with none open,
// stops the run.
void end_ray_object_decl();
ray_object_decl *current_ray_object_decl();

// An unlinked instance with zero sweeps, no kind data, no mesh data, no
// master and an empty mailbox; a copy made from another instance keeps its own serial
// (copy_ray_object_inst).
ray_object_inst *new_ray_object_inst();
// to := from, but for to's serial, with to's mailbox emptied; to holds
// from's shared records too.
void copy_ray_object_inst(ray_object_inst *to, const ray_object_inst &from);

// The walks' mailboxes (scene_thread.ray_mailboxes), one for every instance record made, by serial:
// the number of the last walk ray tested against the instance (a walk ray
// is one ray in the space of one declaration's members; the walks number
// them), so that an instance listed in several leaves of an octree is
// tested once per ray. 0: none. Kept apart from the instances, which the
// walks only read: the main thread's, which the records' making keeps,
// or a worker thread's.
// On a worker thread, before it traces a picture: mailboxes of its own
// for every record, all empty.
void use_thread_ray_mailboxes();
// The running thread's mailboxes all emptied (when its ray numbers wrap).
void clear_ray_mailboxes();
// Appends inst, its frames and attributes placed, to the current
// declaration.
void add_ray_object_inst(ray_object_inst *inst);

// Each releases what the record owns, returns it to its free list and
// clears the slot. A declaration frees its members and octree and leaves
// ray_object_decls and the table.
void free_ray_object_inst(ray_object_inst *&inst);
void free_ray_object_decl(ray_object_decl *&decl);
void free_ray_mesh_data(ray_mesh_data *&data);
// Back to the free list without releasing its kind data (for copies
// that share it), letting go of its shared records; clears the slot.
void recycle_ray_object_inst(ray_object_inst *&inst);

ray_mesh_data *new_ray_mesh_data();

// No instance, face, origin point or triangle, an empty path.
void clear_ray_hit(ray_hit &hit);
// Where the hit lies on its primitive: the face, the object-space ray
// and the place in the triangle, from one primitive's test (a
// surface_hit) or from another hit of it (a ray_hit).
template <typename Surface>
inline void put_hit_surface(ray_hit &to, const Surface &from) {
  to.face = from.face;
  to.object_ray = from.object_ray;
  to.triangle = from.triangle;
  to.u = from.u;
  to.v = from.v;
}
inline void set_hit_surface(ray_hit &hit, const surface_hit &s) { put_hit_surface(hit, s); }
inline void copy_hit_surface(ray_hit &to, const ray_hit &from) { put_hit_surface(to, from); }
// to's path := from's, copying only the entries in use. Most paths are
// one or two instances deep: those are copied without a call.
inline void copy_hit_path(ray_hit &to, const ray_hit &from) {
  const int count = from.path_count;
  to.path_count = count;
  if (count <= 2) {
    if (count > 0) to.path[0] = from.path[0];
    if (count > 1) to.path[1] = from.path[1];
    return;
  }
  for (int i = 0; i < count; i++) to.path[i] = from.path[i];
}
// to := from, copying only the path entries in use.
inline void copy_ray_hit(ray_hit &to, const ray_hit &from) {
  to.inst = from.inst;
  to.origin_point = from.origin_point;
  copy_hit_surface(to, from);
  copy_hit_path(to, from);
}
// Appends a kind-0 instance to the hit's path; a path deeper than
// ray_hit_path_size stops the run ("Error - objects nested too deeply
// for the ray tracer\n").
// Inline: every walk into a declaration pushes its instance.
[[noreturn]] void ray_hit_path_too_deep();
inline void push_ray_hit_path(ray_hit &hit, ray_object_inst *inst) {
  if (hit.path_count >= ray_hit_path_size) ray_hit_path_too_deep();
  hit.path[hit.path_count++] = inst;
}

// c1 + v (c2 - c1) and c3 + w (c4 - c3), then u of the way between them.
vec3 bilinear_interpolate(interpolation patch);
