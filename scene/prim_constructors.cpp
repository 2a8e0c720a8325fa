/*
 * Turns the dimensions a caller gives for a primitive or a light into an object instance: a frame
 * that carries a fixed unit shape to its place and size, plus the sweep angles, shape value or
 * vertex data of that kind. The frame helpers come first and the constructors pass their result
 * through inst_with before filling in the data. Kinds built from vertex lists or metaballs have
 * those records rewritten in place, in the coordinates of the new frame, so the caller's data no
 * longer holds the original positions. Where a constructor finds its shape degenerate it returns
 * null before making an instance.
 */
#include "scene/prim_constructors.h"

#include "base/trans.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/volumes.h"

#include <cmath>

namespace {

// The floor for half sizes that positions are divided by, so that a flat extent does not divide by
// zero.
constexpr float least_half_size = 1e-6f;

float to_float(double x) { return static_cast<float>(x); }

// Whole turns off, toward zero.
float reduce_turns(float a) { return to_float(a - 360 * std::trunc(double(a) / 360)); }

void set_sweeps(object_inst *inst, double u_start, double u_end, double v_start, double v_end) {
  set_kind_parameters(inst, to_float(u_start), to_float(u_end), to_float(v_start),
                      to_float(v_end));
}

// For the kinds with one sweep angle; the second pair is stored as zeros.
void set_u_sweep(object_inst *inst, double u_start, double u_end) {
  float start = to_float(u_start), end = to_float(u_end);
  normalize_angle_range(start, end);
  set_sweeps(inst, start, end, 0, 0);
}

// The unit shape's Y axis is turned so that its z is not negative.
void upright_y(trans &t) {
  // Negating one axis alone also changes the handedness of the frame.
  if (t.Z_axis.z < 0) t.Y_axis = vec3_negate(t.Y_axis);
}

// Cylinder, paraboloid and hyperboloid of two sheets: z = 1 at p1.
trans axial_frame(vec3 p1, vec3 p2, double radius) {
  // The origin is the midpoint and Z runs from there to p1, so z = -1 falls on p2. For p1 = (0, 0,
  // 4) and p2 = (0, 0, 0) the origin is (0, 0, 2).
  vec3 middle = vec3_scale(vec3_add(p1, p2), 0.5);
  trans t = trans_from_direction(middle, vec3_subtract(p1, middle));
  t.X_axis = vec3_scale(t.X_axis, radius);
  t.Y_axis = vec3_scale(t.Y_axis, radius);
  upright_y(t);
  return t;
}

// Cone and hyperboloid of one sheet: z = 1 at the end with the smaller
// radius; ratio is that radius over the larger.
trans two_radius_frame(vec3 p1, vec3 p2, double r1, double r2, float &ratio) {
  // With r1 = 1 and r2 = 4 the end chosen is p1, the ratio is 0.25 and the frame is scaled by 4.
  // Equal radii choose p2 with ratio 1.
  vec3 chosen = r2 > r1 ? p1 : p2;
  double a = r2 > r1 ? r1 : r2;
  double b = r2 > r1 ? r2 : r1;
  ratio = to_float(std::fabs(a / b));
  vec3 middle = vec3_scale(vec3_add(p1, p2), 0.5);
  trans t = trans_from_direction(middle, vec3_subtract(chosen, middle));
  t.X_axis = vec3_scale(t.X_axis, std::fabs(b));
  t.Y_axis = vec3_scale(t.Y_axis, b);
  upright_y(t);
  return t;
}

// Only X and Y take the radius; the Z axis is left as trans_from_direction made it, and make_torus
// sets its length itself.
trans planar_frame(vec3 centre, vec3 normal, double radius) {
  trans t = trans_from_direction(centre, normal);
  t.X_axis = vec3_scale(t.X_axis, radius);
  t.Y_axis = vec3_scale(t.Y_axis, radius);
  return t;
}

// In this frame p1 lies at (-1, -1), p2 at (1, -1) and p3 at (-1, 1), all at z = 0. The origin is
// therefore the middle of the side p2 p3, not the centre of the triangle.
trans triangle_frame(vec3 p1, vec3 p2, vec3 p3) {
  trans t;
  t.origin = vec3_scale(vec3_add(p2, p3), 0.5);
  t.X_axis = vec3_scale(vec3_subtract(p2, p1), 0.5);
  t.Y_axis = vec3_scale(vec3_subtract(p3, p1), 0.5);
  t.Z_axis = vec3_cross(t.X_axis, t.Y_axis);
  return t;
}

// A normal carried into the frame: the cross of two vectors across it,
// each carried as a vector.
vec3 carry_normal(vec3 n, const coord_axes &axes) {
  vec3 u, v;
  perpendicular_axes(n, u, v);
  // When the axes differ in length, a normal carried directly as a vector would tilt off the
  // surface. Two tangents carried this way stay in the surface, so their cross stays perpendicular
  // to it.
  axes_unxform_two_vectors(u, v, axes);
  return normalized_cross(u, v);
}

// Reads and raises only the diagonal, so it is meant for the axis-aligned frames that extent_axes
// gives, not for a turned frame.
void raise_half_sizes(trans &t) {
  if (t.X_axis.x < least_half_size) t.X_axis.x = least_half_size;
  if (t.Y_axis.y < least_half_size) t.Y_axis.y = least_half_size;
  if (t.Z_axis.z < least_half_size) t.Z_axis.z = least_half_size;
}

// The diagonal of an axis-aligned extent frame, under the same condition as raise_half_sizes.
vec3 half_sizes(const trans &t) { return {t.X_axis.x, t.Y_axis.y, t.Z_axis.z}; }

// The extent frame of a list or table of positions: centre and half
// sizes, each held to at least 1e-6, with every position mapped into
// -1..1. each(visit) calls visit on every vertex record in order.
vec3 position_of(const mesh_vertex &v) { return v.position; }
vec3 position_of(const point_vertex &v) { return {v.x, v.y, v.z}; }
vec3 position_of(const line_vertex &v) { return {v.x, v.y, v.z}; }
// For a mesh_vertex this overload is preferred to the template below, which serves the records
// that keep x, y and z as separate fields.
void set_position(mesh_vertex &v, vec3 p) { v.position = p; }
template <class xyz_vertex>
void set_position(xyz_vertex &v, vec3 p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

// The walk is run twice, first to measure and then to rewrite, so each must be able to start again
// from the beginning. If x runs from 2 to 6, the centre is 4 and the half size 2, and a vertex at
// x = 5 becomes 0.5.
template <class vertex_walk>
trans extent_frame_of(vertex_walk each) {
  extent_box box;
  init_extent_box(box);
  each([&](auto &v) {
    vec3 p = position_of(v);
    extent_add_point(box, p.x, p.y, p.z);
  });
  trans t = extent_axes(box);
  raise_half_sizes(t);
  vec3 half = half_sizes(t);
  each([&](auto &v) {
    set_position(v, vec3_divide(vec3_subtract(position_of(v), t.origin), half));
  });
  return t;
}

// The walk over a linked list; first is captured by value, so both runs start at the same head.
template <class vertex_list>
trans extent_frame(vertex_list *first) {
  return extent_frame_of([first](auto visit) {
    for (vertex_list *v = first; v; v = v->next) visit(*v);
  });
}

trans extent_frame(std::vector<mesh_vertex> &vertices) {
  return extent_frame_of([&vertices](auto visit) {
    for (mesh_vertex &v : vertices) visit(v);
  });
}

// Counts the vertices of this one loop, not of the loops chained after it.
template <class loop>
int vertices_in(const loop *l) {
  int k = 0;
  for (auto *v = l->vertices; v; v = v->next) k++;
  return k;
}

// The normal of the outline by Newell's rule over every edge.
template <class loop>
vec3 newell_normal(const loop *outline) {
  // Summed in double, with one operand widened before each subtraction, so that float rounding
  // does not build up over a long outline.
  double nx = 0, ny = 0, nz = 0;
  for (auto *v = outline->vertices; v; v = v->next) {
    vec3 a = v->position;
    // The last vertex is joined to the first, which closes the outline.
    vec3 b = (v->next ? v->next : outline->vertices)->position;
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  return vec3_make(nx, ny, nz);
}

// A plain polygon has no vertex normals; this empty overload lets polygon_frame serve both types.
void carry_loop_normals(polygon *, const coord_axes &, vec3) {}
// Positions are divided by half after the move into the frame, so normals are multiplied by it to
// stay perpendicular: with half sizes (2, 1, 1), a direction (1, 1, 0) becomes (2, 1, 0). The axes
// passed in must be those from before that scaling, or it would be applied twice.
void carry_loop_normals(shaded_polygon *outline, const coord_axes &axes, vec3 half) {
  for (shaded_polygon *l = outline; l; l = l->next)
    for (shaded_polygon_vertex *v = l->vertices; v; v = v->next)
      v->normal = vec3_multiply(carry_normal(v->normal, axes), half);
}

// The polygon frame: the plane of the outline's first three vertices
// (Newell's normal of the whole outline when they are in line), every
// vertex of every loop expressed in it and scaled so that the outline
// spans -1..1. False, and nothing changed, when the outline has fewer
// than three vertices or no plane.
template <class loop>
bool polygon_frame(loop *outline, trans &t) {
  // This count also guards the two next links followed below.
  if (!outline || vertices_in(outline) < 3) return false;
  vec3 v0 = outline->vertices->position;
  vec3 v1 = outline->vertices->next->position;
  vec3 v2 = outline->vertices->next->next->position;
  vec3 normal = vec3_cross(vec3_subtract(v0, v1), vec3_subtract(v2, v1));
  // The cross is zero when the first three vertices are in line or two neighbours coincide,
  // although the rest of the outline may still span a plane.
  if (vec3_is_zero(normal)) normal = newell_normal(outline);
  if (vec3_is_zero(normal)) return false;
  t = trans_from_direction(v0, normal);
  // Taken while t is still unscaled. The vertices are moved with these axes here, and the normals
  // at the end, so they must not be remade after t is resized.
  coord_axes axes = make_coord_axes(t);
  for (loop *l = outline; l; l = l->next)
    for (auto *v = l->vertices; v; v = v->next) axes_unxform_point(v->position, axes);
  extent_box box;
  init_extent_box(box);
  // Only the outline is measured. The later loops are mapped by the same centre and half sizes,
  // and one reaching outside the outline would go beyond -1..1.
  for (auto *v = outline->vertices; v; v = v->next)
    extent_add_point(box, v->position.x, v->position.y, v->position.z);
  trans e = extent_axes(box);
  // The vertices lie in the plane z = 0 of the frame, so the z half size is close to zero and is
  // raised before the division below.
  raise_half_sizes(e);
  vec3 c = e.origin, half = half_sizes(e);
  // The centre c is measured along the unscaled axes, so the origin has to move before the axes
  // are multiplied by the half sizes.
  t.origin = vec3_add(t.origin, vec3_scale(t.X_axis, c.x));
  t.origin = vec3_add(t.origin, vec3_scale(t.Y_axis, c.y));
  t.origin = vec3_add(t.origin, vec3_scale(t.Z_axis, c.z));
  t.X_axis = vec3_scale(t.X_axis, half.x);
  t.Y_axis = vec3_scale(t.Y_axis, half.y);
  t.Z_axis = vec3_scale(t.Z_axis, half.z);
  for (loop *l = outline; l; l = l->next)
    for (auto *v = l->vertices; v; v = v->next)
      v->position = vec3_divide(vec3_subtract(v->position, c), half);
  carry_loop_normals(outline, axes, half);
  return true;
}

object_inst *inst_with(primitive_kind kind, const trans &t) {
  object_inst *inst = new_object_inst(kind);
  set_placed_trans(inst, t);
  return inst;
}

// The direction's own length is dropped; brightness is carried by the scale of all three axes.
trans light_frame(vec3 direction, double brightness) {
  trans t = trans_from_direction(vec3_zero, vec3_normalize(direction));
  t.X_axis = vec3_scale(t.X_axis, brightness);
  t.Y_axis = vec3_scale(t.Y_axis, brightness);
  t.Z_axis = vec3_scale(t.Z_axis, brightness);
  return t;
}

}  // namespace

// Brings start to 0..360 and end above 0 and up to 360. The end may come out below the start,
// which means a sweep through 0: -90 to 90 becomes 270 to 90.
void normalize_angle_range(float &start, float &end) {
  // Reduced on their own, the two ends of a whole turn would meet.
  if (double(end) - start >= 360) {
    // For example, -180 to 180 becomes 0 to 360; reduced separately, both ends would be 180.
    start = 0;
    end = 360;
    return;
  }
  start = reduce_turns(start);
  if (start < 0) start += 360;
  end = reduce_turns(end);
  // An end of 0 counts as 360, so that 90 to 360 keeps its end instead of running back to 0.
  if (end <= 0) end += 360;
}

// A single step of 180 is applied to an end outside -90..90, which brings values from -270 to 270
// into that range.
void normalize_latitude_range(float &start, float &end) {
  start = reduce_turns(start);
  end = reduce_turns(end);
  if (start > 90) start -= 180;
  if (end > 90) end -= 180;
  if (start < -90) start += 180;
  if (end < -90) end += 180;
  // Latitudes do not wrap as sweep angles do, so the ends are put in rising order: 0 to 120 gives
  // 0 and -60, stored as -60 to 0.
  if (end < start) {
    float swap = start;
    start = end;
    end = swap;
  }
}

object_inst *make_sphere(vec3 centre, double radius, double u_start, double u_end,
                         double v_start, double v_end) {
  // A zero radius would collapse the frame to a point, so the caller gets null and must allow for
  // it.
  if (radius == 0) return nullptr;
  trans t = {centre, vec3_scale(vec3_x, radius), vec3_scale(vec3_y, radius),
             vec3_scale(vec3_z, radius)};
  object_inst *inst = inst_with(primitive_kind::sphere, t);
  float us = to_float(u_start), ue = to_float(u_end);
  float vs = to_float(v_start), ve = to_float(v_end);
  // The two ranges follow different rules: u goes round and may wrap through 0, while v runs
  // between the poles in rising order.
  normalize_angle_range(us, ue);
  normalize_latitude_range(vs, ve);
  set_sweeps(inst, us, ue, vs, ve);
  return inst;
}

object_inst *make_cylinder(vec3 p1, vec3 p2, double radius, double u_start, double u_end) {
  if (radius == 0) return nullptr;
  object_inst *inst = inst_with(primitive_kind::cylinder, axial_frame(p1, p2, radius));
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_cone(vec3 p1, vec3 p2, double r1, double r2, double u_start, double u_end) {
  // One zero radius is accepted and gives a pointed cone: r1 = 0 and r2 = 2 give ratio 0, with the
  // point at p1.
  if (r1 == 0 && r2 == 0) return nullptr;
  float ratio;
  object_inst *inst = inst_with(primitive_kind::cone, two_radius_frame(p1, p2, r1, r2, ratio));
  // The ratio is stored as the float that shape_parameter reads for normals and previews.
  inst->data = ratio;
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_paraboloid(vec3 p1, vec3 p2, double radius, double u_start, double u_end) {
  if (radius == 0) return nullptr;
  // The surface narrows as z grows, so p1 is the apex and p2 the wide end.
  object_inst *inst = inst_with(primitive_kind::paraboloid, axial_frame(p1, p2, radius));
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_hyperboloid1(vec3 p1, vec3 p2, double r1, double r2, double u_start,
                               double u_end) {
  if (r1 == 0 && r2 == 0) return nullptr;
  float ratio;
  // The unit surface has radius ratio at z = 1 and radius 1 at z = -1, which is why this kind can
  // share the cone's frame.
  object_inst *inst =
      inst_with(primitive_kind::hyperboloid1, two_radius_frame(p1, p2, r1, r2, ratio));
  inst->data = ratio;
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_hyperboloid2(vec3 p1, vec3 p2, double radius, double shape, double u_start,
                               double u_end) {
  if (radius == 0) return nullptr;
  object_inst *inst = inst_with(primitive_kind::hyperboloid2, axial_frame(p1, p2, radius));
  // Narrowed first, so that data holds a float; the preview's shape_parameter asks for exactly
  // that type. The unit surface has its tip at p1 and radius 1 at p2, whatever the shape value.
  inst->data = to_float(shape);
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_plane(vec3 point, vec3 normal) {
  return inst_with(primitive_kind::plane, trans_from_direction(point, normal));
}

object_inst *make_disk(vec3 centre, vec3 normal, double radius, double u_start, double u_end) {
  if (radius == 0) return nullptr;
  trans t = planar_frame(centre, normal, radius);
  upright_y(t);
  object_inst *inst = inst_with(primitive_kind::disk, t);
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

// A zero outer radius would divide by zero: no shape, as for equal radii.
object_inst *make_ring(vec3 centre, vec3 normal, double r1, double r2, double u_start,
                       double u_end) {
  if (r1 == r2 || r2 == 0) return nullptr;
  // The frame is scaled by r2, so the outer edge has radius 1 and the stored value is the inner
  // radius: r1 = 1 and r2 = 4 store 0.25.
  trans t = planar_frame(centre, normal, r2);
  upright_y(t);
  object_inst *inst = inst_with(primitive_kind::ring, t);
  inst->data = to_float(std::fabs(r1 / r2));
  set_u_sweep(inst, u_start, u_end);
  return inst;
}

object_inst *make_triangle(vec3 p1, vec3 p2, vec3 p3) {
  return inst_with(primitive_kind::triangle, triangle_frame(p1, p2, p3));
}

// The corner lies at (-1, -1) of the unit shape and the corner opposite, corner + e1 + e2, at (1,
// 1).
object_inst *make_parallelogram(vec3 corner, vec3 e1, vec3 e2) {
  trans t;
  t.X_axis = vec3_scale(e1, 0.5);
  t.Y_axis = vec3_scale(e2, 0.5);
  t.origin = vec3_add(corner, vec3_add(t.X_axis, t.Y_axis));
  t.Z_axis = vec3_cross(t.X_axis, t.Y_axis);
  return inst_with(primitive_kind::parallelogram, t);
}

object_inst *make_polygon(::polygon *p) {
  trans t;
  // On failure p is untouched and is not freed here, so it stays with the caller.
  if (!polygon_frame(p, t)) return nullptr;
  object_inst *inst = inst_with(primitive_kind::polygon, t);
  // The instance refers to p itself, whose vertices polygon_frame has just rewritten in unit
  // coordinates.
  inst->data = p;
  return inst;
}

// A zero outer radius, or a tube of radius 0 (r1 = r2, or r1 = -r2), would
// divide by zero: no shape.
object_inst *make_torus(vec3 centre, vec3 axis, double r1, double r2, double u_start,
                        double u_end, double v_start, double v_end) {
  if (r1 == r2 || r2 == 0) return nullptr;
  // The tube radius as a fraction of the outer radius. With r1 = 2 and r2 = 4, k is 0.25 and the
  // centre of the tube runs at 0.75 of the outer radius.
  float k = to_float((1 - std::fabs(r1 / r2)) / 2);
  // Tested after narrowing to float, which also catches radii so close that k rounds to zero.
  if (k == 0) return nullptr;
  trans t = planar_frame(centre, axis, r2);
  // Z is normalised first because its length is not the tube's; it then becomes the tube radius in
  // full size, 4 * 0.25 = 1 in the example above, so the tube reaches z = 1.
  t.Z_axis = vec3_scale(vec3_normalize(t.Z_axis), double(r2) * k);
  upright_y(t);
  object_inst *inst = inst_with(primitive_kind::torus, t);
  inst->data = k;
  float us = to_float(u_start), ue = to_float(u_end);
  float vs = to_float(v_start), ve = to_float(v_end);
  // Both sweeps go round a circle, so v follows the angle rule here and not the latitude rule used
  // for spheres.
  normalize_angle_range(us, ue);
  normalize_angle_range(vs, ve);
  set_sweeps(inst, us, ue, vs, ve);
  return inst;
}

object_inst *make_block(vec3 corner, vec3 e1, vec3 e2, vec3 e3) {
  trans t;
  t.X_axis = vec3_scale(e1, 0.5);
  t.Y_axis = vec3_scale(e2, 0.5);
  t.Z_axis = vec3_scale(e3, 0.5);
  // Half of each edge added to the corner gives the centre, so corner is at (-1, -1, -1) of the
  // unit block.
  t.origin = vec3_add(corner, vec3_add(vec3_add(t.X_axis, t.Y_axis), t.Z_axis));
  return inst_with(primitive_kind::block, t);
}

object_inst *make_shaded_triangle(vec3 p1, vec3 p2, vec3 p3, vec3 n1, vec3 n2, vec3 n3) {
  trans t = triangle_frame(p1, p2, p3);
  coord_axes axes = make_coord_axes(t);
  // This frame already has its final size, so the carried normals need no multiplication by half
  // sizes as those of a shaded polygon do.
  vec3 a = carry_normal(n1, axes), b = carry_normal(n2, axes), c = carry_normal(n3, axes);
  object_inst *inst = inst_with(primitive_kind::shaded_triangle, t);
  inst->data = new_triangle_normals(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
  return inst;
}

object_inst *make_shaded_polygon(::shaded_polygon *p) {
  trans t;
  if (!polygon_frame(p, t)) return nullptr;
  object_inst *inst = inst_with(primitive_kind::shaded_polygon, t);
  inst->data = p;
  return inst;
}

object_inst *make_mesh(::mesh *m, bool smooth) {
  // Moves the vertices into the unit frame in place, so the mesh must be complete by now: a vertex
  // added later would be in different coordinates from the rest.
  trans t = extent_frame(m->vertices);
  object_inst *inst = inst_with(primitive_kind::mesh, t);
  set_mesh_data(inst, m, smooth);
  return inst;
}

object_inst *make_blob(metaball *metaballs, double threshold) {
  extent_box box;
  init_extent_box(box);
  for (metaball *m = metaballs; m; m = m->next) {
    extent_box own = metaball_bounds(m);
    // The first metaball's box replaces the initial one, so that the union starts from real
    // bounds.
    if (m == metaballs)
      box = own;
    else
      extent_union(box, own);
  }
  trans t = extent_axes(box);
  // Centres are only shifted and keep their full size, as do the radii. That is why blob_normal
  // scales its unit-space point by the axis scales before it measures distances to them.
  for (metaball *m = metaballs; m; m = m->next) m->centre = vec3_subtract(m->centre, t.origin);
  object_inst *inst = inst_with(primitive_kind::blob, t);
  set_blob_data(inst, to_float(threshold), half_sizes(t), metaballs);
  return inst;
}

object_inst *make_point(::points *p) {
  // Points that all lie in one plane or on one line still get a usable frame, because extent_frame
  // raises the flat half sizes.
  trans t = extent_frame(p->vertices);
  object_inst *inst = inst_with(primitive_kind::points, t);
  inst->data = p;
  return inst;
}

object_inst *make_line(::lines *l) {
  trans t = extent_frame(l->vertices);
  object_inst *inst = inst_with(primitive_kind::lines, t);
  inst->data = l;
  return inst;
}

object_inst *make_volume(::volume *v) {
  extent_box extent = point_array_extent(v);
  // The frame and the mapping of the points below must use the same extent, measured before the
  // points are changed.
  object_inst *inst = inst_with(primitive_kind::volume, extent_axes(extent));
  map_point_array_to_unit(v, extent);
  inst->data = v;
  return inst;
}

object_inst *make_distant_light(bool shadows, vec3 direction, double brightness) {
  object_inst *inst = inst_with(primitive_kind::distant_light, light_frame(direction, brightness));
  // The second value is the angle, which only a spot light sets.
  inst->data = light_data{static_cast<unsigned char>(shadows ? 1 : 0), 0};
  return inst;
}

object_inst *make_point_light(bool shadows, double brightness) {
  // There is no direction to follow, so the frame keeps the coordinate axes, and brightness is
  // again the length of each.
  trans t = {vec3_zero, vec3_scale(vec3_x, brightness), vec3_scale(vec3_y, brightness),
             vec3_scale(vec3_z, brightness)};
  object_inst *inst = inst_with(primitive_kind::point_light, t);
  inst->data = light_data{static_cast<unsigned char>(shadows ? 1 : 0), 0};
  return inst;
}

object_inst *make_spot_light(bool shadows, vec3 direction, double brightness, double angle) {
  object_inst *inst = inst_with(primitive_kind::spot_light, light_frame(direction, brightness));
  // The angle is stored as given, narrowed to float, without any range being applied.
  inst->data = light_data{static_cast<unsigned char>(shadows ? 1 : 0), to_float(angle)};
  return inst;
}
