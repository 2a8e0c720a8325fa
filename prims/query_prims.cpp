// The query built-ins of kepl_prims.
#include "prims/query_prims.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/compiled.h"
#include "lang/run/eval_exps.h"
#include "lang/run/params.h"
#include "lang/run/prim_calls.h"
#include "display/image_files.h"
#include "scene/geometry/grid_prims.h"
#include "scene/eye.h"
#include "scene/geometry.h"
#include "scene/preview.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "raytrace/collision.h"
#include "raytrace/make_voxels.h"
#include "raytrace/walk_voxels.h"
#include "prims/anim.h"
#include "prims/enum_maps.h"
#include "prims/object_units.h"
#include "prims/pictures.h"
#include "prims/trans_prims.h"

#include <vector>

namespace {
// Queries and pictures rebuild the ray database, the previews and the
// buffers that a rendering picture is walking: the built-in at global
// offset g is refused while one renders.
void require_no_renderer(int g) {
  if (!lang_thread.renderer_active) return;
  console_printf("Error - %s may not be called\n", prim_unit_name(g).c_str());
  console_printf("        while a picture renders.\n");
  fatal_exit();
}

// Picture to image: a synthetic picture call whose callee stands for the
// picture value in local 1.
ast_node *image_callee;
const ccall *image_call;

stack_value picture_to_image_function(const stack_value *, int g) {
  require_no_renderer(g);
  // Run from a picture's body, the picture leaves the enclosing picture's
  // window, eye and projection as they were.
  picture_view view = save_picture_view();
  bool was_active = picture_to_image_active;
  picture_to_image_active = true;
  // The picture builds and renders a scene of its own: with no definition
  // open its scene becomes the root instance rather than an instance in
  // the definition being built, which is current again after it.
  push_object(nullptr);
  exec_picture_stmt(image_call);
  pop_object();
  picture_to_image_active = was_active;
  int image = grab_picture_image();
  restore_picture_view(view);
  return make_integer_value(image);
}

// The query objects: throw-away declarations holding the object values
// that a query asks about, run through a synthetic object call whose
// callee stands for the value in a local of the query built-in.
// The locals a query reads its object values from are 1 .. 3.
constexpr int query_locals = 3;
ast_node *query_callee;
const ccall *query_calls[query_locals + 1];
std::vector<world_segment> query_segments;


object_decl *begin_query_object() {
  enter_picture_id(1);
  push_object(nullptr);
  current_trans_kind = trans_object;
  push_trans(object_trans_stack);
  set_top_trans(object_trans_stack, identity_trans);
  publish_trans_vars();
  return begin_object_def("object");
}

// Runs the object value in local k into the query object.
void add_query_value(int k) {
  if (k < 1 || k > query_locals) CASE_NOT_HANDLED();
  exec_object_stmt(query_calls[k]);
}

void end_query_object(object_decl *decl) {
  end_object_def();
  pop_trans(object_trans_stack);
  publish_trans_vars();
  add_object_instance(decl, decl->frame);
  pop_object();
  mark_reachable_objects();
  clear_inst_cache();
}

// A query object of the object values in the locals, with its previews
// and, for rays, its ray database. The previews are those of a picture's
// preview: at facets 0 a ray still meets the exact shapes.
void make_query_object(std::initializer_list<int> locals, bool rays) {
  set_grid_resolution(preview_grid_resolution());
  object_decl *decl = begin_query_object();
  for (int k : locals) add_query_value(k);
  end_query_object(decl);
  if (rays) precalc_picture();
  build_previews();
  if (rays) make_voxels(ray_object_decls.head, centre_eye_trans);
  free_unreachable_objects();
}

vec3 reference_vector(int k) { return get_slot_vector(get_local_index(k)); }
void set_reference_vector(int k, vec3 v) { set_slot_value(get_local_index(k), make_vector_value(v)); }

// The edges of object value a that cross object value b.
bool edges_cross(int a, int b, vec3 &point, vec3 &normal) {
  make_query_object({a}, false);
  query_segments.clear();
  collect_world_segments(scene_view_object_inst, query_segments);
  make_query_object({b}, true);
  return first_segment_hit(query_segments, point, normal);
}

stack_value object_hits_object_function(const stack_value *, int g) {
  require_no_renderer(g);
  vec3 point, normal;
  bool hit = edges_cross(1, 2, point, normal) || edges_cross(2, 1, point, normal);
  if (hit) {
    set_reference_vector(3, point);
    set_reference_vector(4, normal);
  }
  return make_boolean_value(hit);
}

stack_value ray_hits_object_function(const stack_value *, int g) {
  require_no_renderer(g);
  ray r{reference_vector(1), reference_vector(2)};
  make_query_object({3}, true);
  ray_hit hit;
  clear_ray_hit(hit);
  float t = ray_first_hit(hit, r);
  bool found = t < infinity && hit.inst;
  if (found) {
    ray_hit_point_and_normal(r, hit, t);
    set_reference_vector(1, r.origin);
    set_reference_vector(2, r.direction);
  }
  return make_boolean_value(found);
}

stack_value closest_to_point_function(const stack_value *, int g) {
  require_no_renderer(g);
  vec3 p = get_local_vector(1);
  make_query_object({2}, false);
  return make_vector_value(closest_to_point(scene_view_object_inst, p));
}

stack_value closest_to_plane_function(const stack_value *, int g) {
  require_no_renderer(g);
  vec3 p = get_local_vector(1), n = get_local_vector(2);
  make_query_object({3}, false);
  return make_vector_value(closest_to_plane(scene_view_object_inst, p, n));
}
}  // namespace

void init_query_prims() {
  lang_thread.renderer_active = false;
  query_callee = new_ast_node(node_kind::object_decl);
  unit_data(query_callee) = new_decl_data(node_kind::object_decl);
  for (int k = 1; k <= query_locals; k++) {
    ast_node *call = new_ast_node(node_kind::object_stmt);
    call_callee(call) = query_callee;
    call_ref(call) = new_ast_node(node_kind::identifier);
    ident_offset(call_ref(call)) = k;
    query_calls[k] = translate_call(call);
  }
  query_segments.clear();
  image_callee = new_ast_node(node_kind::picture_decl);
  unit_data(image_callee) = new_decl_data(node_kind::picture_decl);
  ast_node *call = new_ast_node(node_kind::picture_stmt);
  call_callee(call) = image_callee;
  call_ref(call) = new_ast_node(node_kind::identifier);
  ident_offset(call_ref(call)) = 1;
  image_call = translate_call(call);
}

void register_query_prims() {
  using enum prim_form;
  using enum prim_threads;
  static constexpr prim_reg table[] = {
      {picture_to_image_index, picture_to_image_function, in_frame, main_only},
      {object_hits_object_index, object_hits_object_function, in_frame, main_only},
      {ray_hits_object_index, ray_hits_object_function, in_frame, main_only},
      {closest_to_point_index, closest_to_point_function, in_frame, main_only},
      {closest_to_plane_index, closest_to_plane_function, in_frame, main_only},
  };
  register_prim_table(table);
}
