// The shape and light statements.
#include "prims/shape_statements.h"

#include "base/error_stops.h"
#include "base/vectors.h"
#include "lang/core/prim_binding.h"
#include "lang/core/stacks.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/arrays.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry.h"
#include "scene/prim_constructors.h"
#include "scene/stacks.h"
#include "prims/enum_maps.h"
#include "prims/shape_args.h"
#include "prims/shape_params.h"
#include "prims/trans_prims.h"

#include <vector>

namespace {
// The identifier node of the statement's parameter n (from 1).
ast_node *parameter(int g, int n) {
  // A statement without parameters leaves decl null, so the loop is skipped and the request ends
  // in CASE_NOT_HANDLED, as does an n past the last parameter.
  ast_node *decl = first_parameter(g) ? unit_params(get_slot_pointer(g)) : nullptr;
  for (int k = 1; decl; decl = decl->next) {
    // Only data declarations are counted, so other nodes in the list do not shift the numbering
    // away from that of the parameter tables.
    if (decl->kind != node_kind::data_decl) continue;
    if (k++ == n) return data_ident(decl);
  }
  CASE_NOT_HANDLED();
}

// The elements of an array parameter in storage order, one slot each;
// none when it was not given (an unallocated open array).
template <class T>
std::vector<T> array_parameter(int g, int n, T (*read)(int)) {
  // The array is reached through its declaration, not through a local's number alone, because its
  // bounds and storage are looked up from the identifier node.
  array_ref var = unindexed_array_ref(parameter(g, n));
  std::vector<T> values;
  int size;
  // This call also fills size, which has to be tested before the elements are counted: an array
  // that was not given has no storage to read.
  int first = array_element_address(var, &size);
  if (size == 0) return values;
  int count = array_element_count(var);
  values.reserve(size_t(count));
  // The elements lie in consecutive slots from first, so a single running offset covers an array
  // of any number of dimensions, such as the three of a volume's densities.
  for (int i = 0; i < count; i++) values.push_back(read(first + i));
  return values;
}

std::vector<vec3> vector_array(int g, int n) { return array_parameter(g, n, get_slot_vector); }
std::vector<float> scalar_array(int g, int n) { return array_parameter(g, n, get_slot_scalar); }
std::vector<int32_t> integer_array(int g, int n) {
  return array_parameter(g, n, get_slot_integer);
}

vec3 vector_arg(int n) { return get_local_vector(n); }
// Scalars are held as floats in the frame and widened here, since the shape constructors are given
// doubles.
double scalar_arg(int n) { return double(get_local_scalar(n)); }

// A light's colour goes into the top attributes, where the light takes
// it from; the statement's own stack level keeps it within the statement.
void set_light_color(vec3 colour) {
  // The attributes are changed in a copy and written back to the top of the stack. Publishing
  // comes last so that the attribute variables are set from the new colour and not from the old
  // one.
  attributes a = top_attributes(object_attributes_stack);
  set_color_attribute(a, colour);
  set_top_attributes(object_attributes_stack, a);
  publish_attribute_vars();
}

// The loops' instance; loops that make no shape go back to their lists.
template <class Loops>
object_inst *loops_inst(Loops *loops, object_inst *(*make)(Loops *), void (*release)(Loops *&)) {
  // Ownership passes to the instance when make succeeds. When it returns null the loops are still
  // held here and must be released, or they would be lost to their lists. Null loops, from an
  // empty vertex array, never reach make.
  if (!loops) return nullptr;
  object_inst *inst = make(loops);
  if (!inst) release(loops);
  return inst;
}

object_inst *polygon_statement(int g) {
  // The reference is bound to the table at compile time, so each param(p, ...) becomes a plain
  // number: here vertices is 1 and parametric_coords is 2. Changing the order of a table changes
  // which local is read.
  constexpr const shape_params &p = polygon_params;
  std::vector<vec3> vertices = vector_array(g, param(p, "vertices"));
  std::vector<vec3> parametric = vector_array(g, param(p, "parametric_coords"));
  // The length test has to come before the loops are built, because they index the parametric
  // coordinates by vertex number with no test of their own.
  check_shape_array("polygon", "parametric coordinates", parametric.size(), vertices.size());
  return loops_inst(polygon_loops(vertices, parametric), make_polygon, free_polygon);
}

object_inst *shaded_polygon_statement(int g) {
  constexpr const shape_params &p = shaded_polygon_params;
  std::vector<vec3> vertices = vector_array(g, param(p, "vertices"));
  std::vector<vec3> normals = vector_array(g, param(p, "normals"));
  std::vector<vec3> parametric = vector_array(g, param(p, "parametric_coords"));
  // Both arrays are measured against all the vertices given, not those kept: a repeated vertex
  // that the loop walk drops still takes up its element in each. Absent normals pass and become
  // zero vectors.
  check_shape_array("shaded_polygon", "normals", normals.size(), vertices.size());
  check_shape_array("shaded_polygon", "parametric coordinates", parametric.size(),
                    vertices.size());
  return loops_inst(shaded_polygon_loops(vertices, normals, parametric), make_shaded_polygon,
                    free_shaded_polygon);
}

object_inst *mesh_statement(int g) {
  constexpr const shape_params &p = mesh_params;
  std::vector<vec3> vertices = vector_array(g, param(p, "vertices"));
  std::vector<vec3> parametric = vector_array(g, param(p, "parametric_coords"));
  check_shape_array("mesh", "parametric coordinates", parametric.size(), vertices.size());
  // Without vertices no mesh record is made at all, so there is none to release. The edges and
  // faces are not even read in that case.
  if (vertices.empty()) return nullptr;
  // The edge and face arrays get no length test, as they do not run parallel to the vertices:
  // their lengths are independent, and their elements are numbers that refer to vertices and
  // edges.
  mesh *m = mesh_of_arrays(vertices, integer_array(g, param(p, "edges")),
                           integer_array(g, param(p, "faces")), parametric);
  return make_mesh(m, get_local_boolean(param(p, "smooth")));
}

object_inst *blob_statement(int g) {
  constexpr const shape_params &p = blob_params;
  // The three arrays may differ in length, so there is no check_shape_array call here;
  // metaball_list cuts the blob to the shortest one given. The list is null only when there are no
  // centres.
  metaball *list =
      metaball_list(vector_array(g, param(p, "centers")), scalar_array(g, param(p, "radii")),
                    scalar_array(g, param(p, "strengths")));
  return list ? make_blob(list, scalar_arg(param(p, "threshold"))) : nullptr;
}

object_inst *volume_statement(int g) {
  constexpr const shape_params &p = volume_params;
  // The reference is kept besides the copied elements because the flat vector has lost the
  // dimensions, which are needed below.
  array_ref densities_var = unindexed_array_ref(parameter(g, param(p, "densities")));
  std::vector<float> densities = scalar_array(g, param(p, "densities"));
  std::vector<vec3> positions = vector_array(g, param(p, "positions"));
  // This return must precede the reading of the bounds, since an array that was not given has none
  // to read.
  if (densities.empty()) return nullptr;
  check_shape_array("volume", "positions", positions.size(), densities.size(), "densities");
  // Dimensions in declaration order; the last varies fastest, as x.
  int extent[3];
  // Both bounds are inclusive, hence the + 1: a dimension from 0 to 9 has 10 samples.
  for (int m = 0; m < 3; m++)
    extent[m] = array_high_bound(densities_var, m) - array_low_bound(densities_var, m) + 1;
  // The extents are passed in reverse to match the storage order. Densities declared with
  // dimensions of 2, 3 and 4 elements give nx = 4, ny = 3 and nz = 2, and the 24 elements are then
  // read straight through.
  volume *v = volume_of(densities, extent[2], extent[1], extent[0], positions,
                        scalar_arg(param(p, "threshold")), get_local_boolean(param(p, "closed")),
                        get_local_boolean(param(p, "smooth")));
  return v ? make_volume(v) : nullptr;
}

// The new instance of the statement at global offset g, or none.
object_inst *make_statement_inst(int g) {
  // The offset g selects the statement, and the array statements use it again to find their
  // parameter declarations. Scalar and vector arguments are read from the current frame's locals,
  // so this must run while the statement's frame is the active one. A null result means that the
  // arguments describe no shape.
  switch (prim_index_of_offset(g)) {
    case sphere_index: {
      constexpr const shape_params &p = sphere_params;
      return make_sphere(vector_arg(param(p, "center")), scalar_arg(param(p, "radius")),
                         scalar_arg(param(p, "sweep_from")), scalar_arg(param(p, "sweep_to")),
                         scalar_arg(param(p, "latitude_from")),
                         scalar_arg(param(p, "latitude_to")));
    }
    case cylinder_index: {
      constexpr const shape_params &p = cylinder_params;
      return make_cylinder(vector_arg(param(p, "end1")), vector_arg(param(p, "end2")),
                           scalar_arg(param(p, "radius")), scalar_arg(param(p, "sweep_from")),
                           scalar_arg(param(p, "sweep_to")));
    }
    case cone_index: {
      constexpr const shape_params &p = cone_params;
      return make_cone(vector_arg(param(p, "end1")), vector_arg(param(p, "end2")),
                       scalar_arg(param(p, "radius1")), scalar_arg(param(p, "radius2")),
                       scalar_arg(param(p, "sweep_from")), scalar_arg(param(p, "sweep_to")));
    }
    case paraboloid_index: {
      constexpr const shape_params &p = paraboloid_params;
      return make_paraboloid(vector_arg(param(p, "end1")), vector_arg(param(p, "end2")),
                             scalar_arg(param(p, "radius")), scalar_arg(param(p, "sweep_from")),
                             scalar_arg(param(p, "sweep_to")));
    }
    case hyperboloid1_index: {
      constexpr const shape_params &p = hyperboloid1_params;
      return make_hyperboloid1(vector_arg(param(p, "end1")), vector_arg(param(p, "end2")),
                               scalar_arg(param(p, "radius1")), scalar_arg(param(p, "radius2")),
                               scalar_arg(param(p, "sweep_from")),
                               scalar_arg(param(p, "sweep_to")));
    }
    // The argument called shape is an ordinary scalar, local 4, between the radius and the sweep.
    case hyperboloid2_index: {
      constexpr const shape_params &p = hyperboloid2_params;
      return make_hyperboloid2(vector_arg(param(p, "end1")), vector_arg(param(p, "end2")),
                               scalar_arg(param(p, "radius")), scalar_arg(param(p, "shape")),
                               scalar_arg(param(p, "sweep_from")),
                               scalar_arg(param(p, "sweep_to")));
    }
    case plane_index: {
      constexpr const shape_params &p = plane_params;
      return make_plane(vector_arg(param(p, "point")), vector_arg(param(p, "normal")));
    }
    case disk_index: {
      constexpr const shape_params &p = disk_params;
      return make_disk(vector_arg(param(p, "center")), vector_arg(param(p, "normal")),
                       scalar_arg(param(p, "radius")), scalar_arg(param(p, "sweep_from")),
                       scalar_arg(param(p, "sweep_to")));
    }
    case ring_index: {
      constexpr const shape_params &p = ring_params;
      return make_ring(vector_arg(param(p, "center")), vector_arg(param(p, "normal")),
                       scalar_arg(param(p, "inner")), scalar_arg(param(p, "outer")),
                       scalar_arg(param(p, "sweep_from")), scalar_arg(param(p, "sweep_to")));
    }
    case triangle_index: {
      constexpr const shape_params &p = triangle_params;
      return make_triangle(vector_arg(param(p, "corner1")), vector_arg(param(p, "corner2")),
                           vector_arg(param(p, "corner3")));
    }
    case parallelogram_index: {
      constexpr const shape_params &p = parallelogram_params;
      return make_parallelogram(vector_arg(param(p, "corner")), vector_arg(param(p, "edge1")),
                                vector_arg(param(p, "edge2")));
    }
    // Statements with array arguments have functions of their own, because the arrays must be
    // copied out, and some checked, before a record can be built.
    case polygon_index: return polygon_statement(g);
    // The torus fills its table completely: tube_to is local 8, equal to max_shape_params. A
    // statement with a ninth parameter would need that limit raised.
    case torus_index: {
      constexpr const shape_params &p = torus_params;
      return make_torus(vector_arg(param(p, "center")), vector_arg(param(p, "axis")),
                        scalar_arg(param(p, "inner")), scalar_arg(param(p, "outer")),
                        scalar_arg(param(p, "sweep_from")), scalar_arg(param(p, "sweep_to")),
                        scalar_arg(param(p, "tube_from")), scalar_arg(param(p, "tube_to")));
    }
    case block_index: {
      constexpr const shape_params &p = block_params;
      return make_block(vector_arg(param(p, "corner")), vector_arg(param(p, "edge1")),
                        vector_arg(param(p, "edge2")), vector_arg(param(p, "edge3")));
    }
    case shaded_triangle_index: {
      constexpr const shape_params &p = shaded_triangle_params;
      return make_shaded_triangle(vector_arg(param(p, "corner1")), vector_arg(param(p, "corner2")),
                                  vector_arg(param(p, "corner3")), vector_arg(param(p, "normal1")),
                                  vector_arg(param(p, "normal2")),
                                  vector_arg(param(p, "normal3")));
    }
    case shaded_polygon_index: return shaded_polygon_statement(g);
    case mesh_index: return mesh_statement(g);
    case blob_index: return blob_statement(g);
    case point_index: {
      // The list is built before the instance, and an empty array gives a null list, so make_point
      // is called only with at least one vertex.
      points *list = points_of(vector_array(g, param(point_params, "points")));
      return list ? make_point(list) : nullptr;
    }
    case line_index: {
      lines *list = lines_of(vector_array(g, param(line_params, "points")));
      return list ? make_line(list) : nullptr;
    }
    case volume_index: return volume_statement(g);
    case distant_light_index: {
      constexpr const shape_params &p = distant_light_params;
      // The colour must be set before the light is made, because the constructor is not given it
      // and takes it from the top attributes.
      set_light_color(vector_arg(param(p, "color")));
      // The constructor's order differs from the statement's: shadows is local 4 but is passed
      // first, ahead of direction, local 1. Looking arguments up by name keeps the two orders from
      // being mixed up.
      return make_distant_light(get_local_boolean(param(p, "shadows")),
                                vector_arg(param(p, "direction")),
                                scalar_arg(param(p, "brightness")));
    }
    case point_light_index: {
      constexpr const shape_params &p = point_light_params;
      set_light_color(vector_arg(param(p, "color")));
      // Neither a position nor a direction is passed, as the statement has no such parameter; only
      // the shadow flag and the brightness are.
      return make_point_light(get_local_boolean(param(p, "shadows")),
                              scalar_arg(param(p, "brightness")));
    }
    case spot_light_index: {
      constexpr const shape_params &p = spot_light_params;
      set_light_color(vector_arg(param(p, "color")));
      // The angle is passed last although it is local 3, before the colour and shadows in the
      // statement's own order.
      return make_spot_light(get_local_boolean(param(p, "shadows")),
                             vector_arg(param(p, "direction")), scalar_arg(param(p, "brightness")),
                             scalar_arg(param(p, "angle")));
    }
    // Each new statement needs a case here as well as a parameter table; an index without one ends
    // in this stop and does not pass silently as a statement that makes no shape.
    default: CASE_NOT_HANDLED();
  }
}
}  // namespace

// The result is handed on even when it is null, so the statements above can return null for empty
// input without a test of their own at this point.
void exec_prim_statement(int g) { add_primitive(make_statement_inst(g)); }
