/*
 * Builds the point, vertex, edge and face records of the primitive shapes through the B-rep
 * builder and keeps those that can be shared. A curved shape is looked up in a parameter table,
 * laid out node by node in one global work grid and joined in a fixed order (points, vertices, u
 * edges, v edges, faces), each stage reading what earlier ones stored. Templates and the three
 * fixed shapes are built on first request and then handed out from cache slots, while polygons,
 * points and lines are built anew on each call. The builder calls name no topology, so one must be
 * finished before another begins.
 */
#include "scene/geometry/mesh_prims.h"

#include "base/error_stops.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/grid_prims.h"

// Indexed by the value of quad_template, so the order must follow the enum: entry 9 is the disk.
const char *const quad_template_names[quad_template_count] = {
    "sphere",          "sphere sweep",     "cylinder",        "cylinder sweep",
    "paraboloid",      "paraboloid sweep", "hyperboloid",     "hyperboloid sweep",
    "plane",           "disk",             "disk sweep",      "ring",
    "ring sweep",      "torus",            "torus u sweep",   "torus v sweep",
    "torus uv sweep",
};

namespace {

// How the inner rows or columns of a template are marked.
enum inner_lines { fake_lines, equator_pseudo, quarter_pseudo, all_pseudo };
// Rows of a template in terms of the resolution n.
enum row_count { one_row, n_rows, two_n_rows };

// How the grid of a template is glued together. Poles, the seam and the closing row merge points,
// but only pole_shares_vertex also merges a vertex; the two sides of a seam keep separate vertices
// and are tied by duplicate edges.
struct template_params {
  row_count rows;
  bool pole_first;          // row 0 is one point
  bool pole_last;           // row R is one point
  bool pole_shares_vertex;  // a pole row's last node takes its first vertex
  bool full_u;              // a seam joins column C to column 0
  bool closing;             // row R closes onto row 0
  // Also decides row 0 of a closing template and, in column_lines, column 0 under full_u, because
  // those are not borders there.
  inner_lines row_lines;
  inner_lines column_lines;
};

// Looked up by enum value, so the rows keep the order of quad_template. No entry combines a pole
// with closing, so point_source never has to choose between the two.
const template_params templates[quad_template_count] = {
    // rows     pole0  poleR  share  full_u closing rows            columns
    {n_rows, true, true, true, true, false, equator_pseudo, quarter_pseudo},       // sphere
    {n_rows, true, true, true, false, false, equator_pseudo, quarter_pseudo},      // sphere sweep
    {one_row, false, false, false, true, false, fake_lines, quarter_pseudo},       // cylinder
    {one_row, false, false, false, false, false, fake_lines, quarter_pseudo},      // cylinder sweep
    {n_rows, true, false, true, true, false, equator_pseudo, quarter_pseudo},      // paraboloid
    {n_rows, true, false, true, false, false, equator_pseudo, quarter_pseudo},     // paraboloid sweep
    {n_rows, false, false, false, true, false, equator_pseudo, quarter_pseudo},    // hyperboloid
    {n_rows, false, false, false, false, false, equator_pseudo, quarter_pseudo},   // hyperboloid sweep
    {two_n_rows, false, false, false, false, false, all_pseudo, all_pseudo},       // plane
    {one_row, true, false, false, true, false, fake_lines, quarter_pseudo},        // disk
    {one_row, true, false, false, false, false, fake_lines, quarter_pseudo},       // disk sweep
    {one_row, false, false, false, true, false, fake_lines, quarter_pseudo},       // ring
    {one_row, false, false, false, false, false, fake_lines, quarter_pseudo},      // ring sweep
    {two_n_rows, false, false, false, true, true, quarter_pseudo, quarter_pseudo}, // torus
    {two_n_rows, false, false, false, false, true, quarter_pseudo, quarter_pseudo},  // torus u sweep
    {two_n_rows, false, false, false, true, false, quarter_pseudo, quarter_pseudo},  // torus v sweep
    {two_n_rows, false, false, false, false, false, quarter_pseudo, quarter_pseudo}, // torus uv sweep
};

// The work record of the quad-mesh builders: references into the topology
// being built, node (c, r) at grid_node(c, r).
struct quad_mesh {
  // Nodes run from 0 to columns and from 0 to rows inclusive, so the plane and torus kinds need
  // (2n + 1) squared slots: 17 by 17, or 289, for n = 8.
  int columns, rows;
  point *points[grid_side * grid_side];
  vertex *vertices[grid_side * grid_side];
  // A build writes no u edge in column C and no v edge in row R; those slots may hold pointers of
  // an earlier build, and make_quad_faces does not read them.
  edge *u_edges[grid_side * grid_side];
  edge *v_edges[grid_side * grid_side];
};
// One record serves every template build, so two builds must not overlap.
quad_mesh mesh_work;

enum fixed_slot { triangle_slot, parallelogram_slot, block_slot, fixed_slot_count };
// A slot does not record the resolution it was built at. After the resolution changes the
// templates must be freed before the next request, or the old grid is handed out again.
topology *template_cache[quad_template_count];
topology *fixed_cache[fixed_slot_count];

const template_params &params_of(quad_template t) { return templates[static_cast<int>(t)]; }

int rows_of(const template_params &p) {
  int n = grid_resolution();
  switch (p.rows) {
    case one_row: return 1;
    case n_rows: return n;
    case two_n_rows: return 2 * n;
  }
  CASE_NOT_HANDLED();
}

bool is_pole_row(const template_params &p, int r, int rows) {
  return (r == 0 && p.pole_first) || (r == rows && p.pole_last);
}

bool is_closing_row(const template_params &p, int r, int rows) { return p.closing && r == rows; }

// The node whose point node (c, r) takes; (c, r) itself when it has its own.
void point_source(const template_params &p, int columns, int rows, int c, int r, int &sc, int &sr) {
  // The source may itself be a sharing node. On a torus with C = R = 8, node (8, 8) takes its
  // point from (8, 0), which took its own from (0, 0); this works because row 0 is filled first.
  sc = c;
  sr = r;
  if (is_pole_row(p, r, rows))
    sc = 0;
  else if (is_closing_row(p, r, rows))
    sr = 0;
  else if (p.full_u && c == columns)
    sc = 0;
}

// A feature line of a tessellation: the quarter lines (4i mod count = 0),
// the middle line, or every inner line.
edge_kind inner_kind(inner_lines lines, int i, int count) {
  switch (lines) {
    case fake_lines: return fake_edge;
    case equator_pseudo: return i == count / 2 ? pseudo_edge : fake_edge;
    case quarter_pseudo: return (4 * i) % count == 0 ? pseudo_edge : fake_edge;
    case all_pseudo: return pseudo_edge;
  }
  CASE_NOT_HANDLED();
}

// Borders come first, so a border row that is also the middle row is a
// real edge.
edge_kind row_kind(const template_params &p, int r, int rows) {
  // A closing template has no border rows: row R repeats row 0, and row 0 falls through to
  // inner_kind, which makes it a pseudo edge in the torus kinds since 4 * 0 mod R is 0.
  if (is_closing_row(p, r, rows)) return duplicate_edge;
  if (!p.closing && (r == 0 || r == rows)) return real_edge;
  return inner_kind(p.row_lines, r, rows);
}

edge_kind column_kind(const template_params &p, int c, int columns) {
  // With a full turn column 0 is an inner line that column C duplicates, not a border. A sweep is
  // open, so both its end columns are real edges.
  if (p.full_u) {
    if (c == columns) return duplicate_edge;
  } else if (c == 0 || c == columns) {
    return real_edge;
  }
  return inner_kind(p.column_lines, c, columns);
}

void add_grid_point(int c, int r) { mesh_work.points[grid_node(c, r)] = add_point(); }
// Copies the pointer, so the source node must have been filled before; building row by row from
// column 0 ensures it.
void share_grid_point(int c, int r, int sc, int sr) {
  mesh_work.points[grid_node(c, r)] = mesh_work.points[grid_node(sc, sr)];
}
void add_grid_vertex(int c, int r) {
  mesh_work.vertices[grid_node(c, r)] = add_vertex(mesh_work.points[grid_node(c, r)]);
}
void share_grid_vertex(int c, int r, int sc, int sr) {
  mesh_work.vertices[grid_node(c, r)] = mesh_work.vertices[grid_node(sc, sr)];
}

void make_quad_faces() {
  // Each face runs (c, r), (c, r + 1), (c + 1, r + 1), (c + 1, r) and back. Flag 1 follows an edge
  // from its first to its second vertex and 0 goes against it, so two faces on a common edge use
  // it in opposite directions. The u edge of a pole row is null and adds nothing, which leaves a
  // face of three edges.
  for (int r = 0; r < mesh_work.rows; r++)
    for (int c = 0; c < mesh_work.columns; c++) {
      begin_face();
      add_directed_edge(mesh_work.v_edges[grid_node(c, r)], 1);
      add_directed_edge(mesh_work.u_edges[grid_node(c, r + 1)], 1);
      add_directed_edge(mesh_work.v_edges[grid_node(c + 1, r)], 0);
      add_directed_edge(mesh_work.u_edges[grid_node(c, r)], 0);
    }
}

topology *build_quad_template(const template_params &p) {
  topology *t = begin_topology();
  int columns = 2 * grid_resolution();
  int rows = rows_of(p);
  mesh_work.columns = columns;
  mesh_work.rows = rows;
  // A sphere with n = 2 has 5 by 3 nodes but only 1 + 4 + 1 = 6 points: one for each pole row and
  // four in the middle row, whose last node shares the first one's.
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) {
      int sc, sr;
      point_source(p, columns, rows, c, r, sc, sr);
      if (sc == c && sr == r)
        add_grid_point(c, r);
      else
        share_grid_point(c, r, sc, sr);
    }
  // Seam and closing nodes get a vertex of their own on the shared point. The same sphere has 15 -
  // 2 = 13 vertices, one fewer for each pole row. quad_node_has_vertex repeats this test, so the
  // two must change together.
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) {
      if (c == columns && p.pole_shares_vertex && is_pole_row(p, r, rows))
        share_grid_vertex(c, r, 0, r);
      else
        add_grid_vertex(c, r);
    }
  // Row 0 comes before row R, so a closing row finds the edge it duplicates already made.
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c < columns; c++) {
      edge *&e = mesh_work.u_edges[grid_node(c, r)];
      // Clears what an earlier template left in the slot; otherwise the faces at a pole would pick
      // up a stale edge.
      e = nullptr;
      // The nodes of a pole row stand on one point, so an edge between them would have no length.
      if (is_pole_row(p, r, rows)) continue;
      edge_kind kind = row_kind(p, r, rows);
      edge *duplicated = kind == duplicate_edge ? mesh_work.u_edges[grid_node(c, 0)] : nullptr;
      e = add_edge(mesh_work.vertices[grid_node(c, r)], mesh_work.vertices[grid_node(c + 1, r)],
                   kind, duplicated);
    }
  // Column 0 comes first, so the seam column can name its edges as the ones duplicated. Unlike the
  // u edges, these are made at the poles too, where they meet in the one point.
  for (int c = 0; c <= columns; c++)
    for (int r = 0; r < rows; r++) {
      edge_kind kind = column_kind(p, c, columns);
      edge *duplicated = kind == duplicate_edge ? mesh_work.v_edges[grid_node(0, r)] : nullptr;
      mesh_work.v_edges[grid_node(c, r)] =
          add_edge(mesh_work.vertices[grid_node(c, r)], mesh_work.vertices[grid_node(c, r + 1)],
                   kind, duplicated);
    }
  make_quad_faces();
  return t;
}

int loop_length(const polygon *l) {
  int m = 0;
  for (const polygon_vertex *v = l->vertices; v; v = v->next) m++;
  return m;
}
int loop_length(const shaded_polygon *l) {
  int m = 0;
  for (const shaded_polygon_vertex *v = l->vertices; v; v = v->next) m++;
  return m;
}

// Every loop's points, vertices and real edges (the closing edge last),
// then the one face: the first loop its outer cycle, the others holes. A
// loop of m >= 2 vertices made m edges, in the topology's edge order.
template <class loop>
topology *loops_topology(const loop *outline) {
  // All edges are made before the face begins, because the second pass walks them in the order
  // they were added.
  topology *t = begin_topology();
  for (const loop *l = outline; l; l = l->next) {
    vertex *first = nullptr;
    vertex *previous = nullptr;
    for (auto *v = l->vertices; v; v = v->next) {
      vertex *made = add_vertex(add_point());
      if (previous) add_edge(previous, made, real_edge, nullptr);
      if (!first) first = made;
      previous = made;
    }
    if (first) add_edge(previous, first, real_edge, nullptr);
  }
  // The cursor carries on from loop to loop. For an outline of 4 vertices and a hole of 3, the
  // outer cycle takes the first four edges and the hole the next three.
  edge *e = t->edges;
  for (const loop *l = outline; l; l = l->next) {
    if (l == outline)
      begin_face();
    else
      begin_hole();
    int m = loop_length(l);
    if (m < 2) continue;
    for (int i = 0; i < m && e; i++, e = e->next) add_directed_edge(e, 1);
  }
  return t;
}

// Fixed topologies of one face: count vertices around a loop of real edges.
topology *single_face_topology(int count) {
  // count must be from 1 to 4, the size of the local arrays. The remainder in the edge loop joins
  // the last vertex back to the first.
  topology *t = begin_topology();
  vertex *v[4];
  for (int i = 0; i < count; i++) v[i] = add_vertex(add_point());
  edge *e[4];
  for (int i = 0; i < count; i++) e[i] = add_edge(v[i], v[(i + 1) % count], real_edge, nullptr);
  begin_face();
  for (int i = 0; i < count; i++) add_directed_edge(e[i], 1);
  return t;
}

// The block's vertices 4f .. 4f + 3 belong to face f and stand on these
// corners.
const int block_corner_of_vertex[24] = {0, 4, 7, 3, 2, 6, 5, 1, 1, 5, 4, 0,
                                        3, 7, 6, 2, 3, 2, 1, 0, 4, 5, 6, 7};

// Eight points carry 24 vertices, four for each face, so faces meeting at a corner share its point
// but not a vertex. The 24 sides are 12 real edges and 12 duplicates of them.
topology *build_block_topology() {
  topology *t = begin_topology();
  point *corners[8];
  for (point *&p : corners) p = add_point();
  vertex *v[24];
  for (int i = 0; i < 24; i++) v[i] = add_vertex(corners[block_corner_of_vertex[i]]);
  // The twelve real edges: around faces 4 and 5, then the four that join
  // them, each the first side of one of faces 0 .. 3.
  edge *real[12];
  // Slots 0 to 3 go round face 4, slots 4 to 7 round face 5, and slot 8 + f is the first side of
  // face f. The loops below rely on this numbering.
  int k = 0;
  for (int f = 4; f <= 5; f++)
    for (int i = 0; i < 4; i++)
      real[k++] = add_edge(v[4 * f + i], v[4 * f + (i + 1) % 4], real_edge, nullptr);
  for (int f = 0; f < 4; f++) real[k++] = add_edge(v[4 * f], v[4 * f + 1], real_edge, nullptr);
  for (int f = 0; f < 4; f++) {
    edge *cycle_edges[4] = {real[8 + f], nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; i++) {
      vertex *a = v[4 * f + i];
      vertex *b = v[4 * f + (i + 1) % 4];
      edge *same = nullptr;
      // Matches by point and in either direction, since the faces have no vertices in common. Side
      // 2 of face 0 runs from corner 7 to corner 3 and finds slot 11, made from 3 to 7. No two
      // real edges join the same pair of corners, so there is one match.
      for (edge *r : real)
        if ((r->first_vertex->point == a->point && r->second_vertex->point == b->point) ||
            (r->first_vertex->point == b->point && r->second_vertex->point == a->point))
          same = r;
      cycle_edges[i] = add_edge(a, b, duplicate_edge, same);
    }
    begin_face();
    for (edge *e : cycle_edges) add_directed_edge(e, 1);
  }
  // The real edges were made along these two faces, so they are used forward without duplicates.
  // Coming after faces 0 to 3 keeps the faces in the order of their vertices.
  for (int f = 4; f <= 5; f++) {
    begin_face();
    for (int i = 0; i < 4; i++) add_directed_edge(real[4 * (f - 4) + i], 1);
  }
  return t;
}

topology *cached_fixed(fixed_slot slot) {
  // A reference to the slot, so the assignments below fill the cache itself.
  topology *&t = fixed_cache[slot];
  if (t) return t;
  switch (slot) {
    case triangle_slot: t = single_face_topology(3); break;
    case parallelogram_slot: t = single_face_topology(4); break;
    case block_slot: t = build_block_topology(); break;
    default: CASE_NOT_HANDLED();
  }
  return t;
}

}  // namespace

// The slots are emptied without free_topology: their records already went with the pools, and
// handing them back would mix old records into the new run.
void reset_topologies() {
  mesh_work.columns = 0;
  mesh_work.rows = 0;
  for (topology *&t : template_cache) t = nullptr;
  for (topology *&t : fixed_cache) t = nullptr;
}

topology *quad_template_topology(quad_template t) {
  topology *&slot = template_cache[static_cast<int>(t)];
  if (!slot) slot = build_quad_template(params_of(t));
  return slot;
}

int quad_template_columns(quad_template) { return 2 * grid_resolution(); }
int quad_template_rows(quad_template t) { return rows_of(params_of(t)); }

bool quad_node_has_point(quad_template t, int c, int r) {
  const template_params &p = params_of(t);
  // Asks the same point_source as the builder, so geometry filled by this answer lines up with the
  // points made. It reads the current resolution, which must be the one the template was built at.
  int sc, sr;
  point_source(p, 2 * grid_resolution(), rows_of(p), c, r, sc, sr);
  return sc == c && sr == r;
}

bool quad_node_has_vertex(quad_template t, int c, int r) {
  const template_params &p = params_of(t);
  // True for a seam node, which has a vertex but no point of its own. For a sphere with n = 2 it
  // is false only at (4, 0) and (4, 2).
  return !(c == 2 * grid_resolution() && p.pole_shares_vertex && is_pole_row(p, r, rows_of(p)));
}

topology *make_sphere_topology() { return quad_template_topology(quad_template::sphere); }
topology *make_sphere_sweep_topology() { return quad_template_topology(quad_template::sphere_sweep); }
topology *make_cylinder_topology() { return quad_template_topology(quad_template::cylinder); }
topology *make_cylinder_sweep_topology() {
  return quad_template_topology(quad_template::cylinder_sweep);
}
topology *make_hyperboloid_topology() { return quad_template_topology(quad_template::hyperboloid); }
topology *make_torus_topology() { return quad_template_topology(quad_template::torus); }

topology *make_triangle_topology() { return cached_fixed(triangle_slot); }
topology *make_parallelogram_topology() { return cached_fixed(parallelogram_slot); }
topology *make_block_topology() { return cached_fixed(block_slot); }

topology *make_polygon_topology(const polygon *outline) { return loops_topology(outline); }
topology *make_shaded_polygon_topology(const shaded_polygon *outline) {
  return loops_topology(outline);
}

// A count of 0 gives a topology with no points.
topology *make_point_topology(int count) {
  topology *t = begin_topology();
  for (int i = 0; i < count; i++) add_vertex(add_point());
  return t;
}

// Makes count - 1 edges, as the first vertex has no predecessor; a count of 1 gives a lone vertex.
topology *make_line_topology(int count) {
  topology *t = begin_topology();
  vertex *previous = nullptr;
  for (int i = 0; i < count; i++) {
    vertex *v = add_vertex(add_point());
    if (previous) add_edge(previous, v, real_edge, nullptr);
    previous = v;
  }
  return t;
}

// The fixed shapes are left out because they do not depend on the resolution and stay valid when
// it changes.
void free_topologies() {
  for (topology *&t : template_cache) free_topology(t);
}
