// The built-in functions of kepl_prims.
#include "prims/eval_prims.h"

#include "base/console.h"
#include "base/error_stops.h"
#include "platform/frame_pump.h"
#include "prims/interp_prims.h"
#include "lang/run/platform_ops.h"
#include "lang/run/eval_exps.h"
#include "lang/run/prim_calls.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "scene/coord_axes.h"
#include "scene/eye.h"
#include "display/picture_geometry.h"
#include "scene/project.h"
#include "prims/shading.h"
#include "scene/coords.h"
#include "scene/lighting.h"
#include "scene/optics.h"
#include "display/image_files.h"
#include "lang/run/params.h"
#include "prims/anim.h"
#include "prims/object_units.h"
#include "prims/pictures.h"
#include "prims/trans_prims.h"
#include "raytrace/collision.h"
#include "raytrace/make_voxels.h"
#include "raytrace/walk_voxels.h"
#include "scene/geometry.h"
#include "scene/grid_prims.h"
#include "scene/preview.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"

#include <vector>

bool picture_to_image_active;

namespace {
// The coordinate systems that project and get_mouse take.
constexpr int display_system = 0;
constexpr int screen_system = 1;

void require_renderer() {
  if (renderer_active) return;
  console_printf("Error - shading functions may not be called\n");
  console_printf("        except in shaders which may be invoked\n");
  console_printf("        only by the renderer.\n");
  fatal_exit();
}

// A coordinate-system argument of the language (1..7) as a coords_kind;
// any other value stops before anything is read with it.
int coords_argument(int value) {
  int kind = map_coords(value);
  if (kind >= 0) return kind;
  console_printf("Error - coordinate system %d is not one of the seven\n", value);
  console_printf("        systems a shaded point is known in.\n");
  fatal_exit();
}

// The coordinate-system argument of project or get_mouse (the built-in
// at global offset g): display or screen coordinates; any other system
// stops the run.
int picture_system_argument(int g, int value) {
  int kind = coords_argument(value);
  if (kind == display_system || kind == screen_system) return kind;
  console_printf("Error - %s takes a position in display_coords\n", prim_unit_name(g).c_str());
  console_printf("        or screen_coords only.\n");
  fatal_exit();
}

// Whether a picture has given the picture size and the projection that
// positions in the picture are measured by.
bool picture_known() {
  return picture_width > 0 && picture_height > 0 && picture_diagonal > 0;
}

// A picture position to the world direction of the camera ray through
// it; zero before the first picture.
vec3 project_position(vec3 p, int system) {
  if (!picture_known()) return vec3_zero;
  float u, v;
  switch (system) {
    case display_system:
      u = p.x - float(picture_center_x);
      v = float(picture_center_y) - p.y;
      break;
    case screen_system:
      u = float(picture_width) * p.x / 2;
      v = float(picture_height) * p.y / 2;
      break;
    default: CASE_NOT_HANDLED();
  }
  vec3 direction = screen_ray(u, v).direction;
  axes_unxform_vector(direction, make_coord_axes(centre_eye_trans));
  return direction;
}

// The mouse in the picture window; in screen coordinates zero before the
// first picture.
vec3 mouse_position(int system) {
  poll_events();
  float x, y;
  platform_mouse_position(&x, &y);
  switch (system) {
    case display_system: return vec3{x, y, 0};
    case screen_system:
      if (!picture_known()) return vec3_zero;
      return vec3{2 * x / float(picture_width) - 1, 1 - 2 * y / float(picture_height), 0};
    default: CASE_NOT_HANDLED();
  }
}

vec3 time_of_day() {
  vec3 t;
  get_time_of_day(&t.x, &t.y, &t.z);
  return t;
}

// The functions that answer here; each stores its result in the
// function's return variable.
void screen_width_function(int g) { store_result(g, make_integer_value(desktop_width)); }
void screen_height_function(int g) { store_result(g, make_integer_value(desktop_height)); }
void project_function(int g) {
  vec3 p = get_local_vector(1);
  int system = picture_system_argument(g, get_local_integer(2));
  store_result(g, make_vector_value(project_position(p, system)));
}
void get_mouse_function(int g) {
  int system = picture_system_argument(g, get_local_integer(1));
  store_result(g, make_vector_value(mouse_position(system)));
}
void mouse_down_function(int g) {
  poll_events();
  store_result(g, make_boolean_value(platform_mouse_button(get_local_integer(1))));
}
void get_key_function(int g) { store_result(g, make_integer_value(platform_last_key())); }
void key_down_function(int g) {
  store_result(g, make_boolean_value(platform_key_down(get_local_integer(1))));
}
void key_to_char_function(int g) {
  store_result(g, make_char_value(platform_key_to_char(get_local_integer(1))));
}
void char_to_key_function(int g) {
  store_result(g, make_integer_value(platform_char_to_key(get_local_char(1))));
}
void get_time_function(int g) { store_result(g, make_vector_value(time_of_day())); }

// The shaded point.
void location_function(int g) {
  store_result(g, make_vector_value(get_sample_location(coords_argument(get_local_integer(1)))));
}
void normal_function(int g) {
  store_result(g, make_vector_value(get_sample_normal(coords_argument(get_local_integer(1)))));
}
void direction_function(int g) {
  store_result(g, make_vector_value(get_sample_direction(coords_argument(get_local_integer(1)))));
}
void distance_function(int g) { store_result(g, make_scalar_value(get_sample_distance())); }
void inside_glass_function(int g) { store_result(g, make_boolean_value(inside_glass_flag != 0)); }
void shadow_ray_function(int g) {
  store_result(g, make_boolean_value(current_shading.current_ray_kind == shadow_ray));
}
void reflection_level_function(int g) {
  store_result(g, make_integer_value(current_shading.reflection_depth));
}
void refraction_level_function(int g) {
  store_result(g, make_integer_value(current_shading.refraction_depth));
}

// The procedures that set the shaded point: each clears what it sets.
void set_location_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_location();
  set_sample_location(kind, get_local_vector(2));
}
void set_normal_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_normal();
  set_sample_normal(kind, get_local_vector(2));
}
void set_direction_procedure(int) {
  int kind = coords_argument(get_local_integer(1));
  clear_sample_direction();
  set_sample_direction(kind, get_local_vector(2));
}
void set_distance_procedure(int) {
  clear_sample_distance();
  set_sample_distance(get_local_scalar(1));
}

// An object statement binding its shader runs the shader's declarations
// before any light exists and with no point to shade: there the light
// and ray built-ins answer nothing and cast no ray.
bool binding_shader() { return shader_binding_only != 0; }

// The lights, as seen from the shaded point; nothing inside a shadow ray.
bool no_lights_seen() {
  return binding_shader() || current_shading.current_ray_kind == shadow_ray;
}
void light_number_function(int g) {
  require_renderer();
  store_result(g, make_integer_value(no_lights_seen() ? 0 : light_count()));
}
void light_direction_function(int g) {
  require_renderer();
  vec3 l = vec3_zero;
  if (!no_lights_seen()) {
    float distance;
    l = light_direction(get_local_integer(1), get_sample_location(world_coords), distance);
  }
  store_result(g, make_vector_value(l));
}
void light_intensity_function(int g) {
  require_renderer();
  vec3 c = vec3_zero;
  if (!no_lights_seen()) {
    int light = get_local_integer(1);
    vec3 p = get_sample_location(world_coords);
    c = shadows_on() && select_light(light) ? shadow_light_colour(light, p)
                                            : light_arriving(light, p);
  }
  store_result(g, make_vector_value(c));
}

// Secondary rays from the shaded point.
void reflect_function(int g) {
  require_renderer();
  vec3 c = binding_shader() ? vec3_zero : reflect_colour(get_local_vector(1));
  store_result(g, make_vector_value(c));
}
void refract_function(int g) {
  require_renderer();
  vec3 w = get_local_vector(2);
  vec3 c = binding_shader() ? vec3_zero : refract_colour(get_local_scalar(1), w);
  store_result(g, make_vector_value(c));
}
// Queries and pictures rebuild the ray database, the previews and the
// buffers that a rendering picture is walking: the built-in at global
// offset g is refused while one renders.
void require_no_renderer(int g) {
  if (!renderer_active) return;
  console_printf("Error - %s may not be called\n", prim_unit_name(g).c_str());
  console_printf("        while a picture renders.\n");
  fatal_exit();
}

// Picture to image: a synthetic picture call whose callee stands for the
// picture value in local 1.
ast_node *image_callee;
ast_node *image_call;

void picture_to_image_function(int g) {
  require_no_renderer(g);
  // Run from a picture's body, the picture leaves the enclosing picture's
  // window, eye and projection as they were.
  picture_view view = save_picture_view();
  bool was_active = picture_to_image_active;
  picture_to_image_active = true;
  exec_picture_stmt(image_call);
  picture_to_image_active = was_active;
  int image = grab_picture_image();
  restore_picture_view(view);
  store_result(g, make_integer_value(image));
}

// The query objects: throw-away declarations holding the object values
// that a query asks about, run through a synthetic object call whose
// callee stands for the value in a local of the query built-in.
ast_node *query_callee;
ast_node *query_call;
ast_node *query_ref;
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
  ident_offset(query_ref) = k;
  exec_object_stmt(query_call);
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

void object_hits_object_function(int g) {
  require_no_renderer(g);
  vec3 point, normal;
  bool hit = edges_cross(1, 2, point, normal) || edges_cross(2, 1, point, normal);
  if (hit) {
    set_reference_vector(3, point);
    set_reference_vector(4, normal);
  }
  store_result(g, make_boolean_value(hit));
}

void ray_hits_object_function(int g) {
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
  store_result(g, make_boolean_value(found));
}

void closest_to_point_function(int g) {
  require_no_renderer(g);
  vec3 p = get_local_vector(1);
  make_query_object({2}, false);
  store_result(g, make_vector_value(closest_to_point(scene_view_object_inst, p)));
}

void closest_to_plane_function(int g) {
  require_no_renderer(g);
  vec3 p = get_local_vector(1), n = get_local_vector(2);
  make_query_object({3}, false);
  store_result(g, make_vector_value(closest_to_plane(scene_view_object_inst, p, n)));
}
}  // namespace

void init_eval_prims() {
  renderer_active = false;
  query_callee = new_ast_node(node_kind::object_decl);
  unit_data(query_callee) = new_decl_data(node_kind::object_decl);
  query_ref = new_ast_node(node_kind::identifier);
  query_call = new_ast_node(node_kind::object_stmt);
  call_callee(query_call) = query_callee;
  call_ref(query_call) = query_ref;
  query_segments.clear();
  image_callee = new_ast_node(node_kind::picture_decl);
  unit_data(image_callee) = new_decl_data(node_kind::picture_decl);
  image_call = new_ast_node(node_kind::picture_stmt);
  call_callee(image_call) = image_callee;
  call_ref(image_call) = new_ast_node(node_kind::identifier);
  ident_offset(call_ref(image_call)) = 1;
  picture_to_image_active = false;
}

void register_prim_functions() {
  struct entry {
    prim_index index;
    prim_handler handler;
  };
  const entry entries[] = {
      {screen_width_index, screen_width_function},
      {screen_height_index, screen_height_function},
      {project_index, project_function},
      {get_mouse_index, get_mouse_function},
      {mouse_down_index, mouse_down_function},
      {get_key_index, get_key_function},
      {key_down_index, key_down_function},
      {key_to_char_index, key_to_char_function},
      {char_to_key_index, char_to_key_function},
      {get_time_index, get_time_function},
      {location_index, location_function},
      {normal_index, normal_function},
      {direction_index, direction_function},
      {distance_index, distance_function},
      {inside_glass_index, inside_glass_function},
      {shadow_ray_index, shadow_ray_function},
      {reflection_level_index, reflection_level_function},
      {refraction_level_index, refraction_level_function},
      {set_location_index, set_location_procedure},
      {set_normal_index, set_normal_procedure},
      {set_direction_index, set_direction_procedure},
      {set_distance_index, set_distance_procedure},
      {light_number_index, light_number_function},
      {light_direction_index, light_direction_function},
      {light_intensity_index, light_intensity_function},
      {reflect_index, reflect_function},
      {refract_index, refract_function},
      {picture_to_image_index, picture_to_image_function},
      {object_hits_object_index, object_hits_object_function},
      {ray_hits_object_index, ray_hits_object_function},
      {closest_to_point_index, closest_to_point_function},
      {closest_to_plane_index, closest_to_plane_function},
  };
  for (const entry &e : entries) register_prim_handler(e.index, e.handler);
}
