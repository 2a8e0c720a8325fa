// The shape and light statements.
#include "prims/interp_objs.h"

#include <vector>

#include "base/console.h"
#include "base/error_stops.h"
#include "base/trans.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"
#include "lang/run/prim_calls.h"
#include "prims/interp_prims.h"
#include "prims/shape_args.h"
#include "scene/geometry.h"
#include "scene/polygons.h"
#include "scene/stacks.h"

namespace {
// The identifier node of the statement's parameter n (from 1).
ast_node *parameter(int g, int n) {
  ast_node *decl = first_parameter(g) ? unit_params(get_slot_pointer(g)) : nullptr;
  for (int k = 1; decl; decl = decl->next) {
    if (decl->kind != node_kind::data_decl) continue;
    if (k++ == n) return data_ident(decl);
  }
  CASE_NOT_HANDLED();
}

// The elements of an array parameter in storage order; none when it was
// not given.
template <class T>
std::vector<T> array_parameter(int g, int n, T (*read)(int)) {
  ast_node *var = parameter(g, n);
  std::vector<T> values;
  int count = array_element_count(var);
  if (count <= 0) return values;
  int size;
  int first = array_element_address(var, &size);
  values.reserve(size_t(count));
  for (int i = 0; i < count; i++) values.push_back(read(first + i * size));
  return values;
}

// A light: its colour into the top attributes, then an instance whose
// axes carry the brightness.
void add_light(primitive_kind kind, vec3 direction, float brightness, vec3 colour,
               bool shadows, float angle) {
  attributes a = top_attributes(object_attributes_stack);
  set_color_attribute(a, colour);
  set_top_attributes(object_attributes_stack, a);
  object_inst *inst = new_object_inst(kind);
  trans t = identity_trans;
  if (kind != primitive_kind::point_light)
    t = trans_from_direction(vec3{0, 0, 0}, vec3_normalize(direction));
  t.X_axis = vec3_scale(t.X_axis, brightness);
  t.Y_axis = vec3_scale(t.Y_axis, brightness);
  t.Z_axis = vec3_scale(t.Z_axis, brightness);
  inst->trans = t;
  inst->data = light_data{shadows ? (unsigned char)1 : (unsigned char)0, angle};
  add_primitive(inst);
}
}  // namespace

void exec_prim_statement(int g) {
  switch (prim_index_of_offset(g)) {
    case distant_light_index:
      add_light(primitive_kind::distant_light, get_local_vector(1), get_local_scalar(2),
                get_local_vector(3), get_local_boolean(4), 0);
      return;
    case point_light_index:
      add_light(primitive_kind::point_light, vec3{0, 0, 1}, get_local_scalar(1),
                get_local_vector(2), get_local_boolean(3), 0);
      return;
    case spot_light_index:
      add_light(primitive_kind::spot_light, get_local_vector(1), get_local_scalar(2),
                get_local_vector(4), get_local_boolean(5), get_local_scalar(3));
      return;
    case polygon_index: {
      std::vector<vec3> vertices = array_parameter(g, 1, get_slot_vector);
      std::vector<vec3> parametric = array_parameter(g, 2, get_slot_vector);
      check_shape_array("polygon", "parametric coordinates", parametric.size(), vertices.size());
      polygon *loops = polygon_loops(vertices, parametric);
      free_polygon(loops);
      prim_not_available(g);
    }
    case shaded_polygon_index: {
      std::vector<vec3> vertices = array_parameter(g, 1, get_slot_vector);
      std::vector<vec3> normals = array_parameter(g, 2, get_slot_vector);
      std::vector<vec3> parametric = array_parameter(g, 3, get_slot_vector);
      check_shape_array("shaded_polygon", "normals", normals.size(), vertices.size());
      check_shape_array("shaded_polygon", "parametric coordinates", parametric.size(),
                        vertices.size());
      shaded_polygon *loops = shaded_polygon_loops(vertices, normals, parametric);
      free_shaded_polygon(loops);
      prim_not_available(g);
    }
    case mesh_index: {
      std::vector<vec3> vertices = array_parameter(g, 1, get_slot_vector);
      std::vector<int32_t> edges = array_parameter(g, 2, get_slot_integer);
      std::vector<int32_t> faces = array_parameter(g, 3, get_slot_integer);
      std::vector<vec3> parametric = array_parameter(g, 4, get_slot_vector);
      check_shape_array("mesh", "parametric coordinates", parametric.size(), vertices.size());
      mesh *m = mesh_of_arrays(vertices, edges, faces, parametric);
      free_mesh(m);
      prim_not_available(g);
    }
    default:
      // The other shapes wait for their primitive constructors.
      if (prim_index_of_offset(g) >= sphere_index && prim_index_of_offset(g) <= volume_index)
        prim_not_available(g);
      CASE_NOT_HANDLED();
  }
}
