// Object declarations and instances: the scene as the interpreter builds it.
//
// Each run of an object definition (and each picture and anonymous query
// object) makes one object_decl; the shape, light and object statements
// inside it append object_inst records: a primitive of one of the 24
// kinds, or an instance of another, finished declaration. When the
// definition ends, the declaration gets a bounding frame that maps the
// cube -1..1 onto the box around its contents, and every instance inside
// is re-expressed in that frame. The instance made with no declaration
// open is the root of the scene. The module also owns the stacks of the
// current transformation, shader transformation and attributes of the
// object being built.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"
#include "scene/decl_lists.h"
#include "scene/stacks.h"

#include <string>
#include <variant>

struct bound_shader;
struct object_decl;
// Kind data records of the point-list and implicit kinds.
struct polygon;
struct shaded_polygon;
struct mesh;
struct points;
struct lines;
struct volume;
struct metaball;

// Scoped: several names are also the names of records.
enum class primitive_kind : int {
  complex_object, sphere, cylinder, cone, paraboloid, hyperboloid1, hyperboloid2, plane,
  disk, ring, triangle, parallelogram, polygon, torus, block, shaded_triangle,
  shaded_polygon, mesh, blob, points, lines, volume, distant_light, point_light, spot_light
};
constexpr int primitive_kind_count = 25;

enum trans_kind : int { trans_object, trans_shader };

// The bounding_kind of a primitive kind; a kind outside 0..24 is a case not
// handled.
int primitive_bounding_kind(primitive_kind kind);
bool is_light_kind(primitive_kind kind);

// The unit vertex normals of a shaded triangle, in its own frame.
struct triangle_normals {
  vec3 normals[3];
};

// Kind data by kind.
struct mesh_data {
  ::mesh *mesh;
  unsigned char smooth;
};
struct blob_data {
  float threshold;
  vec3 axis_scales;  // the half sizes of the blob's box
  metaball *metaballs;
};
struct light_data {
  unsigned char shadows;
  float spot_angle;  // spot_light only
};

// What an instance holds beyond its frame: nothing; a float shape
// parameter (cone, hyperboloids, ring, torus); the instanced declaration
// (complex_object); or the kind's own record.
using kind_data = std::variant<std::monostate, float, object_decl *, triangle_normals *,
                               ::polygon *, ::shaded_polygon *, mesh_data, blob_data,
                               ::points *, ::lines *, ::volume *, light_data>;

// The same for an instance, as small as each kind needs: the mesh and
// blob records are taken from pools (set_mesh_data, set_blob_data) and
// owned by the instance.
using inst_kind_data = std::variant<std::monostate, float, object_decl *, triangle_normals *,
                                    ::polygon *, ::shaded_polygon *, mesh_data *, blob_data *,
                                    ::points *, ::lines *, ::volume *, light_data>;

// A placed trans whose Z axis is the cross of its X and Y axes (bit for
// bit, as vec3_cross makes it), kept without it.
struct crossed_trans {
  vec3 origin, X_axis, Y_axis;
};
enum placed_form : unsigned char { placed_compact, placed_full, placed_crossed };

struct object_inst {
  object_inst *next;  // in its declaration
  // A shared record (scene/shared_attributes), read only: changed through
  // set_inst_attributes; default_attributes itself until then.
  const ::attributes *attributes;
  // The placed trans (placed_trans, set_placed_trans): maps the kind's
  // unit shape (for complex_object the instanced declaration's cube
  // -1..1) into the coordinates of the declaration holding it as they
  // were when it was added, before the declaration's bounding frame was
  // made; instance_trans gives the instance's trans in that frame. Kept
  // as an origin and one scale when its axes are the unit axes all
  // scaled alike, else in a record of its own: without its Z axis when
  // that is the cross of the X and Y axes, as a triangle's is.
  union {
    struct {
      vec3 origin;
      float scale;
    } compact;
    ::trans *full;
    crossed_trans *crossed;
  } placed;
  // The top of the shader transformation stack when the instance was
  // added, null for the identity; a shared record (the instances made
  // under one shader transformation share it). instance_shader_trans
  // gives the shader trans in the instance's own axes.
  const ::trans *shader_top;
  // Sweeps in degrees: u start, u end, v start, v end; set through
  // set_kind_parameters. The usual values (none, a full turn, a whole
  // sphere) are shared; others are the instance's own.
  const float *kind_parameters;
  primitive_kind kind;
  placed_form placed_as;  // which of placed's fields holds the placed trans
  inst_kind_data data;
};

struct object_decl {
  std::string name;  // the object unit's name; "object" for a query object
  int id;            // 1-based
  int serial;        // the unit's serial number
  int count;         // instances
  object_inst *first;
  object_inst *last;
  ::trans frame;     // identity_trans until end_object sets it
  coord_axes frame_axes;      // make_coord_axes(frame), when re_expressed
  unsigned char re_expressed;  // end_object gave it a frame its instances are seen in
  unsigned char has_light;  // some instance is or holds a light
  unsigned char has_plane;  // the same for planes
  object_decl *next;  // in object_decl_list
  object_decl *previous;
};

// Finished declarations in order of completion.
using object_decl_chain = decl_chain<object_decl>;

// The interpreter's walks over the object declarations: those about to be
// freed, and those that the last picture or query reaches, nested ones
// before their users. A pair left null keeps its default: none about to
// be freed; every finished declaration (object_decl_list) reached except
// those that the walk of declarations about to be freed names.
struct object_decl_walks {
  object_decl *(*first_unreachable)();
  object_decl *(*next_unreachable)();
  object_decl *(*first_marked)();
  object_decl *(*next_marked)();
};
void set_object_decl_walks(const object_decl_walks &walks);
// The walks in use, for the other stores kept by declaration.
object_decl_walks current_object_decl_walks();

// Module state, reset by init_geometry at every run start.
extern object_decl *current_object_decl;  // the top of the object stack, may be null
extern object_decl_chain object_decl_list;
extern object_inst *root_object_inst;     // made while no declaration is open
extern int object_group_threshold;        // 32: larger declarations keep their own group
extern trans_stack *object_trans_stack;
extern trans_stack *shader_trans_stack;
extern attributes_stack *object_attributes_stack;
extern int current_trans_kind;  // trans_kind: the stack the transform procedures change

void init_geometry();

// The object stack holds a null bottom entry and at most 255 entries above
// it. Overflow and underflow stop the run ("Error - object stack
// overflow\n", "Error - object stack underflow\n").
void push_object(object_decl *decl);
object_decl *pop_object();

// A cleared declaration with the identity frame, pushed as the current one.
object_decl *new_object_decl();
// A cleared instance of the kind with default_attributes and kind
// parameters 0.
object_inst *new_object_inst(primitive_kind kind);
// The instance's attributes become a (its shared record, held).
void set_inst_attributes(object_inst *inst, const attributes &a);
void set_kind_parameters(object_inst *inst, float u_start, float u_end, float v_start,
                         float v_end);
// The kind data of a mesh or a blob, in a record the instance owns.
void set_mesh_data(object_inst *inst, ::mesh *m, bool smooth);
void set_blob_data(object_inst *inst, float threshold, vec3 axis_scales, metaball *metaballs);
// The instance's placed trans, and setting it.
::trans placed_trans(const object_inst *inst);
void set_placed_trans(object_inst *inst, const ::trans &t);
// The instance's trans in the frame of holder, the declaration that holds
// it (null for the root instance): its placed trans until holder is
// finished, then that trans re-expressed in holder's bounding frame.
::trans instance_trans(const object_inst *inst, const object_decl *holder);
// The shader trans of the instance: the shader stack's top when it was
// added, carried into the instance's own axes as it was placed.
::trans instance_shader_trans(const object_inst *inst);
// The instance's shader stack top becomes s (kept without a copy when
// it is the identity).
void set_shader_top(object_inst *inst, const ::trans &s);
// The instance's kind data by value, as the ray tracer keeps it.
kind_data instance_kind_data(const object_inst *inst);

triangle_normals *new_triangle_normals(float x1, float y1, float z1, float x2, float y2,
                                       float z2, float x3, float y3, float z3);
void free_triangle_normals(triangle_normals *&normals);

// The default colour of the instance's kind: white for complex objects and
// lights, else the kind colour of the render state.
void set_kind_color(object_inst *inst);

// Appends a constructor's instance to the current declaration, taking the
// current attributes, transformation and shader transformation. Null adds
// nothing.
void add_primitive(object_inst *inst);
// Instances decl at frame t in the current declaration, or makes it the
// root instance when none is open. Null adds nothing.
void add_object_instance(object_decl *decl, trans t);

// The bounds of the instance as it was placed (its placed trans).
void primitive_bounds(bounds &b, const object_inst *inst);

// Pops the current declaration, gives it its bounding frame and appends it
// to object_decl_list.
void end_object();

// Releases the declaration, its instances and what they own; declarations
// they instance are left alone.
void free_object_decl(object_decl *decl);

// Bound shaders are shared by every attributes record copied from the
// one they were bound into; the holds count them. An instance holds the
// shaders of its attributes from when it is added until it is released;
// whoever binds a shader may hold it too while it waits on a stack. The
// last release hands the shader to the free hook, which the language
// registers (until then a released shader is only forgotten).
using bound_shader_free_hook = void (*)(bound_shader *shader);
void set_bound_shader_free_hook(bound_shader_free_hook hook);
void hold_bound_shaders(const attributes &a);
void release_bound_shaders(const attributes &a);
int bound_shader_holds(const bound_shader *shader);  // kept without a caller: a test entry

void print_trans_kind(int kind);  // kept without a caller: a debugging aid
void print_primitive_kind(int kind);  // kept without a caller: a debugging aid
