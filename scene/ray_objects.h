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
#include "scene/attributes.h"
#include "scene/bounds.h"
#include "scene/coord_axes.h"
#include "scene/geometry.h"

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
  interpolation *next;
};

// The corner records a hit fills, by their place in corner_data.
enum corner_record : int { corner_normals, corner_parametrics, corner_u_tangents, corner_v_tangents };

// What a faceted, polygon, mesh or volume primitive is traced through.
struct ray_mesh_data {
  struct surface *surface;
  struct triangle *triangles;   // of that surface
  interpolation corner_data[4];  // of the face last hit, by corner_record
  vec3 hit_normal;               // the face normal of the last hit
  face_node *face_nodes;
  voxel *face_octree;
  triangle_node *triangle_nodes;
  voxel *triangle_octree;
  ray_mesh_data *next;
};

// Up to this many kind-0 instances lie between the top-level instance and
// the primitive hit.
constexpr int ray_hit_path_size = 32;

// The distance of a hit travels beside the record, never in it.
struct ray_hit {
  ray_object_inst *inst;      // the primitive hit; none: nothing
  const void *face;           // the B-rep face or the triangle hit, when faceted
  point *origin_point;        // the B-rep point the next ray starts from
  int path_count;
  ray_object_inst *path[ray_hit_path_size];  // the kind-0 instances, outermost first
};

struct ray_object_decl {
  voxel *octree;     // none: the members are walked as a list
  int object_number;  // the object declaration's id
  int member_count;
  ray_object_inst *first;
  ray_object_inst *last;
  unsigned char has_plane;  // a member is a plane or instances a declaration with one
  coord_axes bounding_frame;  // maps -1..1 onto the box of the members
  ray_object_decl *next;      // in the list of every declaration; the free-list link
  ray_object_decl *prev;
};

struct ray_object_inst {
  int object_number;  // kind 0: the instanced declaration's
  ray_object_inst *next;  // member link; the free-list link
  ::attributes attributes;
  coord_axes object_frame;  // the unit shape (kind 0: the cube -1..1) into the declaration
  coord_axes shader_frame;  // in the instance's own axes
  coord_axes normal_frame;  // carries normals of object_frame
  coord_axes shader_normal_frame;
  float u_min, u_max, v_min, v_max;  // sweeps in degrees
  ray_mesh_data *mesh_data;
  ray_object_inst *master;  // the owner of mesh_data
  ::bounds bounds;
  ray last_ray;  // the cache of the last ray tested
  float last_t;
  ray_hit last_hit;
  int kind;  // 0, or the primitive kind 1..21
  ray_object_decl *decl;  // kind 0: the instanced declaration
  ::kind_data data;       // other kinds: the object instance's kind data
  struct interpolation *interpolation;  // shaded_triangle: its corner normals
};

// Run start: the declaration table emptied, no top-level instance.
void reset_ray_objects();

// The instance of the picture's root object: the root of every ray query.
extern ray_object_inst *top_ray_object_inst;

// The face and the B-rep point the current ray starts from, none for a
// ray that starts on no surface: the walks never report them.
extern const void *origin_face;
extern point *origin_point;

// The declaration stored for object number n, or none.
ray_object_decl *raytracing_decl_of(int n);
// Stores decl under n, growing the table by 64-slot blocks as needed, and
// gives decl that object number.
void set_raytracing_decl(ray_object_decl *decl, int n);

// No instance, face or origin point, an empty path.
void clear_ray_hit(ray_hit &hit);

// c1 + v (c2 - c1) and c3 + w (c4 - c3), then u of the way between them.
vec3 bilinear_interpolate(interpolation patch);
