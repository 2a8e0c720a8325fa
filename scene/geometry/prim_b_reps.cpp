/*
 * Builds point, vertex and face records for primitive shapes and hangs them on a topology. Curved
 * and flat swept shapes first fill one shared work grid, then copy it out through grid_surface;
 * the fixed shapes read small constant tables; polygons, points, lines and meshes walk their own
 * lists. Each builder calls surface_on first, because the add_ calls that follow take no surface
 * and go to the geometry it made current. reset_prim_b_reps must run before the grid shapes, since
 * it makes the grid they fill.
 */
#include "scene/geometry/prim_b_reps.h"

#include "base/error_stops.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/isomeshes.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/volumes.h"

#include <initializer_list>

namespace {

// Scratch space overwritten by each fill. A builder must copy what it needs into a surface before
// another shape is requested, which grid_surface does.
grid *work_grid = nullptr;

// The shared unit surfaces; the first five depend on the resolution.
enum cache_slot {
  sphere_slot,
  cylinder_slot,
  paraboloid_slot,
  plane_slot,
  disk_slot,
  triangle_slot,
  parallelogram_slot,
  block_slot,
  spare_slot,
  cache_slot_count
};
// Null means not built yet, so the next request for that shape builds it.
surface *cache[cache_slot_count];

bool full_turn(double start, double end) { return start == 0 && end == 360; }

// A surface on the topology t with a new geometry, made current.
surface *surface_on(topology *t, similarity sim, closure clo, smoothness smooth) {
  surface *s = new_surface(sim, clo, smooth);
  s->topology = t;
  s->geometry = begin_geometry();
  return s;
}

void mark_all_valid(surface *s) {
  s->geometry->face_normals_valid = 1;
  s->geometry->vertex_normals_valid = 1;
  s->geometry->tangents_valid = 1;
}

// The face normals of the grid's quads, rows upward or downward.
void grid_face_normals(const grid *g, bool reversed) {
  // Faces go row by row, as the nodes do in grid_surface. With v_count 4 and reversed set, the
  // first row of faces is the one between grid rows 3 and 4.
  for (int k = 0; k < g->v_count; k++) {
    int r = reversed ? g->v_count - 1 - k : k;
    for (int c = 0; c < g->u_count; c++) {
      // The normal is the cross product of the quad's two diagonals. On a flat grid with u along x
      // and v along y they are (1, 1) and (-1, 1), giving +z. Where one side shrinks to a point,
      // as at a pole, the diagonals become two sides of the remaining triangle and still give a
      // normal. Both always run in grid order, so reversing the rows does not flip it.
      vec3 a = vec3_subtract(g->points[grid_node(c + 1, r + 1)], g->points[grid_node(c, r)]);
      vec3 b = vec3_subtract(g->points[grid_node(c, r + 1)], g->points[grid_node(c + 1, r)]);
      vec3 n = normalized_cross(a, b);
      add_face_geometry(n.x, n.y, n.z);
    }
  }
}

// The geometry of the filled grid on template t, in the template's order:
// a point record for each node that owns a point, a vertex record for each
// node that owns a vertex, then the faces. Reversed, template row r is
// grid row v_count - r.
surface *grid_surface(quad_template t, similarity sim, closure clo, bool reversed) {
  const grid *g = work_grid;
  surface *s = surface_on(quad_template_topology(t), sim, clo, smooth);
  // The grid must have been filled with the same row and column counts as the template, since
  // these loops use the template's counts and the face normals use the grid's.
  int rows = quad_template_rows(t);
  int columns = quad_template_columns(t);
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++)
      if (quad_node_has_point(t, c, r)) {
        vec3 p = g->points[grid_node(c, reversed ? rows - r : r)];
        add_point_geometry(p.x, p.y, p.z);
      }
  // Vertices need a pass of their own because a node can own a point, a vertex, both or neither,
  // as the template decides.
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++)
      if (quad_node_has_vertex(t, c, r)) {
        int k = grid_node(c, reversed ? rows - r : r);
        vec3 n = g->normals[k], uv = g->parametrics[k], ut = g->u_tangents[k],
             vt = g->v_tangents[k];
        add_vertex_geometry(n.x, n.y, n.z, uv.x, uv.y, uv.z, ut.x, ut.y, ut.z, vt.x, vt.y, vt.z);
      }
  grid_face_normals(g, reversed);
  mark_all_valid(s);
  return s;
}

quad_template pick(bool full_u, quad_template full, quad_template sweep) {
  return full_u ? full : sweep;
}

// Normal along +z, tangents along +x and +y, and a third parametric coordinate of 1.
void add_flat_vertex(double u, double v) { add_vertex_geometry(0, 0, 1, u, v, 1, 1, 0, 0, 0, 1, 0); }

// The lone triangle or quad -1..1 of the fixed planar shapes.
surface *fixed_planar(topology *t, similarity sim, int corners, const vec3 *normals) {
  static const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // The triangle's third corner is the quad's fourth.
  static const int triangle_corner[3] = {0, 1, 3};
  // The corners are constant, so callers differ only in the similarity and the normals. Null
  // normals mean a flat shape facing +z.
  surface *s = surface_on(t, sim, closure::open, smooth);
  for (int i = 0; i < corners; i++) {
    int k = corners == 3 ? triangle_corner[i] : i;
    add_point_geometry(xy[k][0], xy[k][1], 0);
  }
  for (int i = 0; i < corners; i++) {
    int k = corners == 3 ? triangle_corner[i] : i;
    // Maps -1 to 0 and 1 to 1, so the triangle's third corner (-1, 1) gets u 0, v 1.
    float u = xy[k][0] > 0 ? 1.0f : 0.0f, v = xy[k][1] > 0 ? 1.0f : 0.0f;
    // Normals are indexed by the outline position i, not the table index k: a triangle's
    // normals[2] belongs to corner (-1, 1).
    vec3 n = normals ? normals[i] : vec3{0, 0, 1};
    add_vertex_geometry(n.x, n.y, n.z, u, v, 1, 1, 0, 0, 0, 1, 0);
  }
  add_face_geometry(0, 0, 1);
  mark_all_valid(s);
  return s;
}

// The tables are in step with one another: four side faces, then the bottom and the top. In each
// frame the u tangent crossed with the v tangent gives the outward normal, a rule to keep when
// editing a row.
surface *build_block() {
  static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Per face: normal, u tangent, v tangent.
  static const float frame[6][3][3] = {
      {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  static const float side_uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  static const float cap_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  surface *s = surface_on(make_block_topology(), self_similar, closure::closed, smooth);
  for (const auto &p : corner) add_point_geometry(p[0], p[1], p[2]);
  // Four vertices per face, 24 in all over 8 points, so that each face keeps its own normal and
  // parametric coordinates at a shared corner.
  for (int f = 0; f < 6; f++)
    for (int i = 0; i < 4; i++) {
      const float *uv = f < 4 ? side_uv[i] : cap_uv[i];
      const auto &fr = frame[f];
      add_vertex_geometry(fr[0][0], fr[0][1], fr[0][2], uv[0], uv[1], 1, fr[1][0], fr[1][1],
                          fr[1][2], fr[2][0], fr[2][1], fr[2][2]);
    }
  for (const auto &fr : frame) add_face_geometry(fr[0][0], fr[0][1], fr[0][2]);
  mark_all_valid(s);
  return s;
}

// These overloads let loops_surface serve both polygon kinds: a plain polygon has no stored
// normals and faces +z.
vec3 loop_vertex_normal(const polygon_vertex *) { return {0, 0, 1}; }
vec3 loop_vertex_normal(const shaded_polygon_vertex *v) { return v->normal; }

int loop_count(const polygon *outline) {
  int k = 0;
  for (const polygon *l = outline; l; l = l->next) k++;
  return k;
}
int loop_count(const shaded_polygon *outline) {
  int k = 0;
  for (const shaded_polygon *l = outline; l; l = l->next) k++;
  return k;
}
template <class loop>
int vertices_of(const loop *l) {
  int k = 0;
  for (auto *v = l->vertices; v; v = v->next) k++;
  return k;
}

// A lone triangle or quad shares the fixed topology; any other outline,
// or one with holes, gets its own.
template <class loop>
surface *loops_surface(const loop *outline, topology *(*own_topology)(const loop *)) {
  // An outline with holes gets 0 here, so it never takes the fixed topologies even when its outer
  // loop has three or four vertices.
  int corners = loop_count(outline) == 1 ? vertices_of(outline) : 0;
  surface *s;
  if (corners == 3)
    s = surface_on(make_triangle_topology(), topo_similar, closure::open, smooth);
  else if (corners == 4)
    s = surface_on(make_parallelogram_topology(), topo_similar, closure::open, smooth);
  else {
    topology *t = own_topology(outline);
    s = surface_on(t, dissimilar, closure::open, smooth);
  }
  // All loops' points come first, then all loops' vertices, both in list order with the outline
  // ahead of its holes, so the two sequences match entry for entry.
  for (const loop *l = outline; l; l = l->next)
    for (auto *v = l->vertices; v; v = v->next) add_point_geometry(v->position.x, v->position.y, v->position.z);
  for (const loop *l = outline; l; l = l->next)
    for (auto *v = l->vertices; v; v = v->next) {
      vec3 n = loop_vertex_normal(v);
      add_vertex_geometry(n.x, n.y, n.z, v->parametric.x, v->parametric.y, v->parametric.z, 1, 0,
                          0, 0, 1, 0);
    }
  // One face covers the outline and its holes together.
  add_face_geometry(0, 0, 1);
  // Tangents are not marked valid here: those added above are just the x and y directions, not
  // worked out from the vertices' parametric coordinates.
  s->geometry->face_normals_valid = 1;
  s->geometry->vertex_normals_valid = 1;
  return s;
}

// Points and lines: a point and a flat vertex per list entry.
template <class vertex_list>
surface *listed_vertices_surface(const vertex_list *first, topology *t) {
  // No face is added. An empty list gives a surface without any records.
  surface *s = surface_on(t, dissimilar, closure::open, flat);
  for (const vertex_list *v = first; v; v = v->next) add_point_geometry(v->x, v->y, v->z);
  for (const vertex_list *v = first; v; v = v->next) add_flat_vertex(0, 0);
  mark_all_valid(s);
  return s;
}

template <class vertex_list>
int list_count(const vertex_list *first) {
  int k = 0;
  for (; first; first = first->next) k++;
  return k;
}

// Runs build only while the slot is empty; it takes a plain function pointer, so a lambda passed
// here cannot capture anything.
surface *cached(cache_slot slot, surface *(*build)()) {
  if (!cache[slot]) cache[slot] = build();
  return cache[slot];
}

void drop_cached_surface(cache_slot slot) {
  surface *&s = cache[slot];
  if (!s) return;
  // The count is overwritten, not decreased, so the release below counts as the last one whatever
  // the count was. Any holder still using the surface would be left with a dangling pointer.
  s->reference_count = 1;
  s->similarity = topo_similar;
  release_surface(s);
  s = nullptr;
}

}  // namespace

void reset_prim_b_reps() {
  if (!work_grid) work_grid = new_grid();
  // The slots are only cleared; the surfaces they named are not released here.
  for (surface *&s : cache) s = nullptr;
}

void free_cached_b_reps() {
  free_topologies();
  // The triangle, parallelogram and block are left out, as their geometry does not depend on the
  // grid resolution.
  for (cache_slot slot : {sphere_slot, cylinder_slot, paraboloid_slot, plane_slot, disk_slot,
                          spare_slot})
    drop_cached_surface(slot);
}

surface *sphere_b_rep(double u_start, double u_end, double v_start, double v_end) {
  bool full_u = full_turn(u_start, u_end);
  bool south = v_start == -90;
  bool north = v_end == 90;
  if (full_u && south && north && cache[sphere_slot]) return cache[sphere_slot];
  fill_sphere_grid(work_grid, u_start, u_end, v_start, v_end);
  if (south && north) {
    if (!full_u)
      return grid_surface(quad_template::sphere_sweep, topo_similar, closure::open, false);
    cache[sphere_slot] = grid_surface(quad_template::sphere, self_similar, closure::closed, false);
    return cache[sphere_slot];
  }
  // With one pole the sphere has the paraboloid's layout, a single tip at the template's first
  // row. A band of -90..45 already starts at its pole; 0..90 ends at it, so the rows are reversed
  // to bring the north pole first.
  if (south || north)
    return grid_surface(pick(full_u, quad_template::paraboloid, quad_template::paraboloid_sweep),
                        topo_similar, closure::open, !south);
  return grid_surface(pick(full_u, quad_template::hyperboloid, quad_template::hyperboloid_sweep),
                      topo_similar, closure::open, false);
}

surface *cylinder_b_rep(double u_start, double u_end) {
  bool full_u = full_turn(u_start, u_end);
  if (full_u && cache[cylinder_slot]) return cache[cylinder_slot];
  fill_cylinder_grid(work_grid, u_start, u_end);
  // A partial sweep is built anew on each call and never stored, so only the full turn occupies
  // the slot.
  if (!full_u) return grid_surface(quad_template::cylinder_sweep, topo_similar, closure::open, false);
  cache[cylinder_slot] = grid_surface(quad_template::cylinder, self_similar, closure::open, false);
  return cache[cylinder_slot];
}

// Shares the cylinder's templates; only the grid's contents differ. It is not cached even for a
// full turn, because the ratio shapes the geometry.
surface *cone_b_rep(double ratio, double u_start, double u_end) {
  fill_cone_grid(work_grid, ratio, u_start, u_end);
  return grid_surface(pick(full_turn(u_start, u_end), quad_template::cylinder,
                           quad_template::cylinder_sweep),
                      topo_similar, closure::open, false);
}

surface *paraboloid_b_rep(double u_start, double u_end) {
  bool full_u = full_turn(u_start, u_end);
  if (full_u && cache[paraboloid_slot]) return cache[paraboloid_slot];
  fill_paraboloid_grid(work_grid, u_start, u_end);
  if (!full_u)
    return grid_surface(quad_template::paraboloid_sweep, topo_similar, closure::open, false);
  cache[paraboloid_slot] =
      grid_surface(quad_template::paraboloid, self_similar, closure::open, false);
  return cache[paraboloid_slot];
}

surface *hyperboloid1_b_rep(double ratio, double u_start, double u_end) {
  fill_hyperboloid1_grid(work_grid, ratio, u_start, u_end);
  return grid_surface(pick(full_turn(u_start, u_end), quad_template::hyperboloid,
                           quad_template::hyperboloid_sweep),
                      topo_similar, closure::open, false);
}

// Has a tip at one end like the paraboloid, and so uses its templates.
surface *hyperboloid2_b_rep(double shape, double u_start, double u_end) {
  fill_hyperboloid2_grid(work_grid, shape, u_start, u_end);
  return grid_surface(pick(full_turn(u_start, u_end), quad_template::paraboloid,
                           quad_template::paraboloid_sweep),
                      topo_similar, closure::open, false);
}

surface *plane_b_rep() {
  if (cache[plane_slot]) return cache[plane_slot];
  fill_plane_grid(work_grid);
  cache[plane_slot] = grid_surface(quad_template::plane, self_similar, closure::open, false);
  return cache[plane_slot];
}

surface *disk_b_rep(double u_start, double u_end) {
  bool full_u = full_turn(u_start, u_end);
  if (full_u && cache[disk_slot]) return cache[disk_slot];
  fill_disk_grid(work_grid, u_start, u_end);
  if (!full_u) return grid_surface(quad_template::disk_sweep, topo_similar, closure::open, false);
  cache[disk_slot] = grid_surface(quad_template::disk, self_similar, closure::open, false);
  return cache[disk_slot];
}

surface *ring_b_rep(double ratio, double u_start, double u_end) {
  fill_ring_grid(work_grid, ratio, u_start, u_end);
  return grid_surface(pick(full_turn(u_start, u_end), quad_template::ring,
                           quad_template::ring_sweep),
                      topo_similar, closure::open, false);
}

surface *torus_b_rep(double tube_radius, double u_start, double u_end, double v_start,
                     double v_end) {
  bool full_u = full_turn(u_start, u_end);
  bool full_v = full_turn(v_start, v_end);
  fill_torus_grid(work_grid, tube_radius, u_start, u_end, v_start, v_end);
  // The two sweeps are independent: u 0..360 with v 0..180 gives torus_v_sweep. Only when both are
  // full is the surface closed.
  quad_template t = full_v ? pick(full_u, quad_template::torus, quad_template::torus_u_sweep)
                           : pick(full_u, quad_template::torus_v_sweep,
                                  quad_template::torus_uv_sweep);
  return grid_surface(t, topo_similar, full_u && full_v ? closure::closed : closure::open, false);
}

surface *triangle_b_rep() {
  return cached(triangle_slot, [] {
    return fixed_planar(make_triangle_topology(), self_similar, 3, nullptr);
  });
}

surface *parallelogram_b_rep() {
  return cached(parallelogram_slot, [] {
    return fixed_planar(make_parallelogram_topology(), self_similar, 4, nullptr);
  });
}

surface *block_b_rep() { return cached(block_slot, build_block); }

surface *bounding_shape_b_rep(int bounding_kind) {
  switch (bounding_kind) {
    case planar: return parallelogram_b_rep();
    case non_planar: return block_b_rep();
    // Callers must be ready for null here.
    case infinite_planar:
    case infinite_non_planar: return nullptr;
    default: CASE_NOT_HANDLED();
  }
}

// Normals follow the outline: corners (-1, -1), (1, -1), (-1, 1). A new surface is made each time
// since the normals vary.
surface *shaded_triangle_b_rep(const vec3 normals[3]) {
  return fixed_planar(make_triangle_topology(), topo_similar, 3, normals);
}

surface *polygon_b_rep(const polygon *outline) {
  return loops_surface(outline, make_polygon_topology);
}

surface *shaded_polygon_b_rep(const shaded_polygon *outline) {
  return loops_surface(outline, make_shaded_polygon_topology);
}

surface *mesh_b_rep(const mesh *m, bool smooth_mesh, bool checking) {
  topology *t = mesh_to_topology(m, smooth_mesh ? pseudo_edge : real_edge, checking);
  surface *s = surface_on(t, dissimilar, closure::open, smooth_mesh ? smooth : flat);
  // One point and one vertex per mesh vertex, in mesh order, so the mesh's vertex numbers hold for
  // both.
  for (const mesh_vertex &v : m->vertices)
    add_point_geometry(v.position.x, v.position.y, v.position.z);
  // The normals and tangents here and the face normals below are placeholders. Unlike the other
  // builders, this one marks none of them valid.
  for (const mesh_vertex &v : m->vertices)
    add_vertex_geometry(0, 0, 1, v.parametric.x, v.parametric.y, v.parametric.z, 1, 0, 0, 0, 1,
                        0);
  for (std::size_t f = 0; f < m->faces.size(); f++) add_face_geometry(0, 0, 1);
  if (smooth_mesh) make_border_edges_real(t);
  return s;
}

surface *points_b_rep(const points *p) {
  // The count comes from walking the list, so it matches the records added from that same list.
  return listed_vertices_surface(p->vertices, make_point_topology(list_count(p->vertices)));
}

surface *lines_b_rep(const lines *l) {
  return listed_vertices_surface(l->vertices, make_line_topology(list_count(l->vertices)));
}

surface *volume_b_rep(const volume *v) {
  // The mesh is only a step on the way: its numbers are copied into the surface before it is
  // freed.
  mesh *m = make_isomesh(v);
  surface *s = mesh_b_rep(m, v->smooth != 0, false);
  free_mesh(m);
  return s;
}

surface *blob_b_rep(const metaball *metaballs, double threshold, vec3 axis_scales) {
  int samples = 2 * grid_resolution();
  volume *v = new_volume(0, 1, threshold);
  v->density = new_density_array(samples, samples, samples);
  surface *list = nullptr;
  for (const metaball *ball = metaballs; ball; ball = ball->next) {
    // The one volume is refilled for each ball, with the field of all the metaballs over that
    // ball's box, so neighbours still blend into each other's surfaces.
    metaballs_field(metaballs, v, metaball_bounds(ball));
    mesh *m = make_isomesh(v);
    surface *s = mesh_b_rep(m, true, false);
    free_mesh(m);
    // The lattice's -1..1 back onto the ball's box, in the blob's frame.
    for (point_geometry *p = s->geometry->point_geometries; p; p = p->next) {
      // For radius 2, centre (1, 0, 0) and scales (4, 2, 2), lattice point (1, 0, 0) goes to (3,
      // 0, 0) and then to (0.75, 0, 0). Moving points is fine at this stage because mesh_b_rep has
      // not marked any normals valid.
      vec3 q = vec3_add(vec3_scale({p->x, p->y, p->z}, ball->radius), ball->centre);
      q = vec3_divide(q, axis_scales);
      p->x = q.x;
      p->y = q.y;
      p->z = q.z;
    }
    s->next = list;
    list = s;
  }
  free_volume(v);
  return list;
}
