// The shape and light statements.
#include "prims/interp_objs.h"

#include <vector>

#include "base/error_stops.h"
#include "base/vectors.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"
#include "prims/interp_prims.h"
#include "prims/shape_args.h"
#include "prims/trans_prims.h"
#include "scene/geometry.h"
#include "scene/polygons.h"
#include "scene/prim_constructors.h"
#include "scene/stacks.h"
#include "scene/volumes.h"

namespace {
// The identifier node of the statement's parameter n (from 1).
ast_node *parameter(int g, int n) {
  // The walk starts only when first_parameter(g) is nonzero; for a unit without parameters decl
  // stays null and control drops to the stop below. The declarations come from the unit that slot
  // g points to.
  ast_node *decl = first_parameter(g) ? unit_params(get_slot_pointer(g)) : nullptr;
  for (int k = 1; decl; decl = decl->next) {
    if (decl->kind != node_kind::data_decl) continue;
    // k moves on only for data declarations, so n is a parameter number and not a position in the
    // list. In a list of data, other, data, asking for n = 2 skips the middle node and returns the
    // third.
    if (k++ == n) return data_ident(decl);
  }
  // Reached when the unit has fewer than n data parameters, which means that a caller's number and
  // the declaration disagree.
  CASE_NOT_HANDLED();
}

// The elements of an array parameter in storage order, one slot each;
// none when it was not given (an unallocated open array).
template <class T>
std::vector<T> array_parameter(int g, int n, T (*read)(int)) {
  // The node is kept as well as the address, because the element count is taken from the
  // variable's node and not from its first slot.
  ast_node *var = parameter(g, n);
  std::vector<T> values;
  int size;
  int first = array_element_address(var, &size);
  // This test comes before the count is asked for and before first is used, so no slot is read for
  // an array that was not given.
  if (size == 0) return values;
  int count = array_element_count(var);
  values.reserve(size_t(count));
  // One slot per element makes plain index arithmetic enough: with first 40 and count 3, slots 40,
  // 41 and 42 are read.
  for (int i = 0; i < count; i++) values.push_back(read(first + i));
  return values;
}

// The reader passed here fixes the element type T. An empty result is how the statements below
// learn that an array was left out.
std::vector<vec3> vector_array(int g, int n) { return array_parameter(g, n, get_slot_vector); }
std::vector<float> scalar_array(int g, int n) { return array_parameter(g, n, get_slot_scalar); }
std::vector<int32_t> integer_array(int g, int n) {
  return array_parameter(g, n, get_slot_integer);
}

// Argument n is local n of the current frame, so the statement's frame must be bound and on top
// when this runs. Arrays are reached through g instead.
vec3 vector_arg(int n) { return get_local_vector(n); }
double scalar_arg(int n) { return double(get_local_scalar(n)); }

// A light's colour goes into the top attributes, where the light takes
// it from; the statement's own stack level keeps it within the statement.
void set_light_color(vec3 colour) {
  // The attributes are changed in a local copy, so the colour takes effect only once the copy is
  // written back. Publishing comes after that, so that the language's variables are refreshed from
  // the new top.
  attributes a = top_attributes(object_attributes_stack);
  set_color_attribute(a, colour);
  set_top_attributes(object_attributes_stack, a);
  publish_attribute_vars();
}

// The loops' instance; loops that make no shape go back to their lists.
template <class Loops>
object_inst *loops_inst(Loops *loops, object_inst *(*make)(Loops *),
                        void (*release)(Loops *&)) {
  // Null loops mean that there is nothing to draw, and neither make nor release is called.
  if (!loops) return nullptr;
  object_inst *inst = make(loops);
  // Ownership depends on the outcome: once an instance is returned the loops are left to it, so
  // releasing them on that path too would pull them out from under it.
  if (!inst) release(loops);
  return inst;
}

object_inst *polygon_statement(int g) {
  std::vector<vec3> vertices = vector_array(g, 1);
  std::vector<vec3> parametric = vector_array(g, 2);
  // The two sizes are checked before polygon_loops gets both arrays.
  check_shape_array("polygon", "parametric coordinates", parametric.size(), vertices.size());
  return loops_inst(polygon_loops(vertices, parametric), make_polygon, free_polygon);
}

// Works as polygon_statement does, but the normals take parameter 2 and so the parametric
// coordinates are parameter 3.
object_inst *shaded_polygon_statement(int g) {
  std::vector<vec3> vertices = vector_array(g, 1);
  std::vector<vec3> normals = vector_array(g, 2);
  std::vector<vec3> parametric = vector_array(g, 3);
  check_shape_array("shaded_polygon", "normals", normals.size(), vertices.size());
  check_shape_array("shaded_polygon", "parametric coordinates", parametric.size(),
                    vertices.size());
  return loops_inst(shaded_polygon_loops(vertices, normals, parametric), make_shaded_polygon,
                    free_shaded_polygon);
}

object_inst *mesh_statement(int g) {
  std::vector<vec3> vertices = vector_array(g, 1);
  std::vector<vec3> parametric = vector_array(g, 4);
  check_shape_array("mesh", "parametric coordinates", parametric.size(), vertices.size());
  // Without vertices the statement makes no shape, and the integer arrays are not even read. The
  // size check above has already run by then, so it covers this case too.
  if (vertices.empty()) return nullptr;
  mesh *m = mesh_of_arrays(vertices, integer_array(g, 2), integer_array(g, 3), parametric);
  return make_mesh(m, get_local_boolean(5));
}

object_inst *blob_statement(int g) {
  // Three parallel arrays build the list; when that gives null, make_blob is not called and the
  // statement adds no shape.
  metaball *list = metaball_list(vector_array(g, 1), scalar_array(g, 2), scalar_array(g, 3));
  return list ? make_blob(list, scalar_arg(4)) : nullptr;
}

object_inst *volume_statement(int g) {
  // The node is needed besides the values: the flat vector loses the array's dimensions, and the
  // bounds are read from the node below.
  ast_node *densities_var = parameter(g, 1);
  std::vector<float> densities = scalar_array(g, 1);
  std::vector<vec3> positions = vector_array(g, 2);
  // Returning here keeps the bounds from being asked of an array that was not given. It also means
  // that positions without densities are not checked.
  if (densities.empty()) return nullptr;
  check_shape_array("volume", "positions", positions.size(), densities.size(), "densities");
  // Dimensions in declaration order; the last varies fastest, as x.
  int extent[3];
  // Both bounds are inclusive, hence the + 1: a dimension 0..3 has an extent of 4.
  for (int m = 0; m < 3; m++)
    extent[m] = array_high_bound(densities_var, m) - array_low_bound(densities_var, m) + 1;
  // The extents are passed in reverse, x first. An array declared [0..1, 0..2, 0..3] has extents
  // 2, 3 and 4, and goes in as 4, 3, 2 with its 24 densities in storage order.
  volume *v = volume_of(densities, extent[2], extent[1], extent[0], positions, scalar_arg(3),
                        get_local_boolean(4), get_local_boolean(5));
  return v ? make_volume(v) : nullptr;
}

// The new instance of the statement at global offset g, or none.
object_inst *make_statement_inst(int g) {
  // Statements with plain arguments read them from the frame's locals; those with arrays are also
  // given g, to find the declarations. The argument numbers must follow each statement's parameter
  // order.
  switch (prim_index_of_offset(g)) {
    case sphere_index:
      return make_sphere(vector_arg(1), scalar_arg(2), scalar_arg(3), scalar_arg(4),
                         scalar_arg(5), scalar_arg(6));
    case cylinder_index:
      return make_cylinder(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4),
                           scalar_arg(5));
    case cone_index:
      return make_cone(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4), scalar_arg(5),
                       scalar_arg(6));
    case paraboloid_index:
      return make_paraboloid(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4),
                             scalar_arg(5));
    case hyperboloid1_index:
      return make_hyperboloid1(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4),
                               scalar_arg(5), scalar_arg(6));
    case hyperboloid2_index:
      return make_hyperboloid2(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4),
                               scalar_arg(5), scalar_arg(6));
    case plane_index: return make_plane(vector_arg(1), vector_arg(2));
    case disk_index:
      return make_disk(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4), scalar_arg(5));
    case ring_index:
      return make_ring(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4), scalar_arg(5),
                       scalar_arg(6));
    case triangle_index: return make_triangle(vector_arg(1), vector_arg(2), vector_arg(3));
    case parallelogram_index:
      return make_parallelogram(vector_arg(1), vector_arg(2), vector_arg(3));
    case polygon_index: return polygon_statement(g);
    case torus_index:
      return make_torus(vector_arg(1), vector_arg(2), scalar_arg(3), scalar_arg(4), scalar_arg(5),
                        scalar_arg(6), scalar_arg(7), scalar_arg(8));
    case block_index:
      return make_block(vector_arg(1), vector_arg(2), vector_arg(3), vector_arg(4));
    case shaded_triangle_index:
      return make_shaded_triangle(vector_arg(1), vector_arg(2), vector_arg(3), vector_arg(4),
                                  vector_arg(5), vector_arg(6));
    case shaded_polygon_index: return shaded_polygon_statement(g);
    case mesh_index: return mesh_statement(g);
    case blob_index: return blob_statement(g);
    // An empty array can leave nothing to draw, so a null list gives no instance; line does the
    // same.
    case point_index: {
      points *p = points_of(vector_array(g, 1));
      return p ? make_point(p) : nullptr;
    }
    case line_index: {
      lines *l = lines_of(vector_array(g, 1));
      return l ? make_line(l) : nullptr;
    }
    case volume_index: return volume_statement(g);
    // The colour must be set before the maker runs, since it is not among the maker's arguments.
    // The flag is the last parameter of a light statement but the first argument of its maker.
    case distant_light_index:
      set_light_color(vector_arg(3));
      return make_distant_light(get_local_boolean(4), vector_arg(1), scalar_arg(2));
    case point_light_index:
      set_light_color(vector_arg(2));
      return make_point_light(get_local_boolean(3), scalar_arg(1));
    case spot_light_index:
      set_light_color(vector_arg(4));
      return make_spot_light(get_local_boolean(5), vector_arg(1), scalar_arg(2), scalar_arg(3));
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

// Runs after the statement's arguments are bound and before its with list. The result is handed on
// even when it is null, so add_primitive also receives the statements that made no shape.
void exec_prim_statement(int g) { add_primitive(make_statement_inst(g)); }
