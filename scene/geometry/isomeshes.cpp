// Meshes of the isosurfaces of volumes, with their caps.
#include "scene/geometry/isomeshes.h"

#include "base/record_blocks.h"
#include "scene/geometry/cubes.h"
#include "scene/geometry/isosurfaces.h"

#include <cstdlib>

// Over one boundary plane, with first axis a and second axis b: layer 0
// the cap vertex of each inside point (0 outside), layers 1 and 2 the
// crossing on the grid line from the point along a and along b.
struct iso_vertex_array {
  int n1, n2;
  int *data;
  iso_vertex_array *next;
};

// The cap edges along the first and along the second axis.
struct iso_edge_array {
  int n1, n2;
  int *data;
  iso_edge_array *next;
};

static record_list<iso_vertex_array> vertex_array_records;
static record_list<iso_edge_array> edge_array_records;

void reset_isomeshes() {
  reset_isosurfaces();
  vertex_array_records.reset();
  edge_array_records.reset();
}

template <class Array>
static Array *new_cap_array(record_list<Array> &records, int n1, int n2, int layers) {
  Array *a = records.take();
  a->n1 = n1;
  a->n2 = n2;
  a->data = static_cast<int *>(
      new_zeroed_block(std::size_t(layers) * std::size_t(n1) * std::size_t(n2), sizeof(int)));
  return a;
}

template <class Array>
static void free_cap_array(record_list<Array> &records, Array *a) {
  std::free(a->data);
  records.give(a);
}

template <class Array>
static int &cap_entry(const Array *a, int layer, int i, int j) {
  return a->data[(std::size_t(layer) * std::size_t(a->n2) + std::size_t(j)) * std::size_t(a->n1) +
                 std::size_t(i)];
}

// One boundary plane of the lattice: the axis it is fixed on and the index
// there, and its two axes in walking order.
struct cap_plane {
  int fixed_axis, fixed_index;
  int first_axis, second_axis;
};

// What capping one plane works on.
struct cap_work {
  mesh *m;
  const volume *v;
  const polarity_array *p;
  cap_plane plane;
  int n1, n2;
  iso_vertex_array *vertices;
  iso_edge_array *edges;
};

static int axis_size(const polarity_array *p, int axis) {
  return axis == 0 ? p->nx : axis == 1 ? p->ny : p->nz;
}

// The lattice indices of point (a, b) of the plane.
static void plane_point(const cap_plane &plane, int a, int b, int index[3]) {
  index[plane.fixed_axis] = plane.fixed_index;
  index[plane.first_axis] = a;
  index[plane.second_axis] = b;
}

static bool cap_inside(const cap_work &w, int a, int b) {
  int q[3];
  plane_point(w.plane, a, b, q);
  return *polarity_address(w.p, q[0], q[1], q[2]) != 0;
}

// The crossing on the grid line from (a, b) along one of the plane's axes,
// as a new mesh vertex, when the line's ends differ in polarity; else 0.
static int cap_crossing(const cap_work &w, int a, int b, int along_second) {
  int a1 = a + !along_second, b1 = b + along_second;
  if (cap_inside(w, a, b) == cap_inside(w, a1, b1)) return 0;
  int q[3];
  plane_point(w.plane, a, b, q);
  vec3 crossing = lattice_crossing(w.v, q[0], q[1], q[2],
                                   along_second ? w.plane.second_axis : w.plane.first_axis);
  return add_mesh_vertex(w.m, crossing, crossing);
}

// The cap edge of a grid line from A to B (vertex numbers, 0 outside) with
// its crossing X: A -> B, A -> X or X -> B, or none.
static int cap_edge(mesh *m, int a, int b, int x) {
  if (a && b) return add_mesh_edge(m, a, b);
  if (a) return add_mesh_edge(m, a, x);
  if (b) return add_mesh_edge(m, x, b);
  return 0;
}

// The cap face of the cell at (a, b) (marching squares). Its corners run
// (a, b), (a + 1, b), (a + 1, b + 1), (a, b + 1); side s joins corner s to
// corner s + 1. From the first inside corner, each inside corner adds its
// side; where the region leaves the cell across a side and comes back
// across a later one, an edge joins the two crossings through the cell.
static void add_cap_face(const cap_work &w, int a, int b) {
  bool inside[4] = {cap_inside(w, a, b), cap_inside(w, a + 1, b), cap_inside(w, a + 1, b + 1),
                    cap_inside(w, a, b + 1)};
  int s0 = 0;
  while (s0 < 4 && !inside[s0]) s0++;
  if (s0 == 4) return;
  const int side_edges[4] = {cap_entry(w.edges, 0, a, b), cap_entry(w.edges, 1, a + 1, b),
                             -cap_entry(w.edges, 0, a, b + 1), -cap_entry(w.edges, 1, a, b)};
  const int side_crossings[4] = {cap_entry(w.vertices, 1, a, b), cap_entry(w.vertices, 2, a + 1, b),
                                 cap_entry(w.vertices, 1, a, b + 1),
                                 cap_entry(w.vertices, 2, a, b)};
  add_mesh_face(w.m);
  int exit = 0;
  for (int t = 0; t < 4; t++) {
    int s = (s0 + t) % 4, s1 = (s + 1) % 4;
    if (inside[s]) {
      add_mesh_face_edge(w.m, side_edges[s]);
      if (!inside[s1]) exit = side_crossings[s];
    } else if (inside[s1]) {
      add_mesh_face_edge(w.m, add_mesh_edge(w.m, exit, side_crossings[s]));
      add_mesh_face_edge(w.m, side_edges[s]);
    }
  }
}

// Caps one plane: its inside points, its crossings, its edges along the
// first axis and then the second, and a face per cell.
static void cap_plane_region(mesh *m, const volume *v, const polarity_array *p,
                             const cap_plane &plane) {
  cap_work w = {
      m,       v,      p, plane, axis_size(p, plane.first_axis), axis_size(p, plane.second_axis),
      nullptr, nullptr};
  w.vertices = new_cap_array(vertex_array_records, w.n1, w.n2, 3);
  w.edges = new_cap_array(edge_array_records, w.n1, w.n2, 2);
  for (int b = 0; b < w.n2; b++)
    for (int a = 0; a < w.n1; a++)
      if (cap_inside(w, a, b)) {
        int q[3];
        plane_point(plane, a, b, q);
        vec3 position = lattice_position(v, q[0], q[1], q[2]);
        cap_entry(w.vertices, 0, a, b) = add_mesh_vertex(m, position, position);
      }
  for (int b = 0; b < w.n2; b++)
    for (int a = 0; a + 1 < w.n1; a++) cap_entry(w.vertices, 1, a, b) = cap_crossing(w, a, b, 0);
  for (int b = 0; b + 1 < w.n2; b++)
    for (int a = 0; a < w.n1; a++) cap_entry(w.vertices, 2, a, b) = cap_crossing(w, a, b, 1);
  for (int b = 0; b < w.n2; b++)
    for (int a = 0; a + 1 < w.n1; a++)
      cap_entry(w.edges, 0, a, b) =
          cap_edge(m, cap_entry(w.vertices, 0, a, b), cap_entry(w.vertices, 0, a + 1, b),
                   cap_entry(w.vertices, 1, a, b));
  for (int b = 0; b + 1 < w.n2; b++)
    for (int a = 0; a < w.n1; a++)
      cap_entry(w.edges, 1, a, b) =
          cap_edge(m, cap_entry(w.vertices, 0, a, b), cap_entry(w.vertices, 0, a, b + 1),
                   cap_entry(w.vertices, 2, a, b));
  for (int b = 0; b + 1 < w.n2; b++)
    for (int a = 0; a + 1 < w.n1; a++) add_cap_face(w, a, b);
  free_cap_array(vertex_array_records, w.vertices);
  free_cap_array(edge_array_records, w.edges);
}

// The six boundary planes: z first and last, y first and last, x first
// and last. Both planes of an axis are walked in one corner order.
static void cap_lattice(mesh *m, const volume *v, const polarity_array *p) {
  const cap_plane planes[6] = {
      {2, 0, 0, 1},         {2, p->nz - 1, 0, 1}, {1, 0, 0, 2},
      {1, p->ny - 1, 0, 2}, {0, 0, 1, 2},         {0, p->nx - 1, 1, 2},
  };
  for (const cap_plane &plane : planes) cap_plane_region(m, v, p, plane);
}

// The one plane of a lattice with a single sample along an axis.
static void cap_flat_lattice(mesh *m, const volume *v, const polarity_array *p) {
  if (p->nx == 1)
    cap_plane_region(m, v, p, {0, 0, 1, 2});
  else if (p->ny == 1)
    cap_plane_region(m, v, p, {1, 0, 0, 2});
  else
    cap_plane_region(m, v, p, {2, 0, 0, 1});
}

mesh *make_isomesh(const volume *v) {
  mesh *m = new_mesh();
  const density_array *d = v->density;
  if (!d || d->nx < 1 || d->ny < 1 || d->nz < 1) return m;
  polarity_array *p = set_polarity(v);
  lattice *l = new_lattice(d->nx, d->ny, d->nz);
  make_edge_nodes(m, v, p, l);
  if (d->nx > 1 && d->ny > 1 && d->nz > 1) {
    make_cube_cases();
    polygonise_cells(m, p, l);
    if (v->closed) cap_lattice(m, v, p);
  } else if (v->closed) {
    cap_flat_lattice(m, v, p);
  }
  free_polarity_array(p);
  free_lattice(l);
  return m;
}
