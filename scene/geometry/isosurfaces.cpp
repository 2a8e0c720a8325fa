// Isosurfaces of sampled volumes, inside the lattice.
#include "scene/geometry/isosurfaces.h"

#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/cubes.h"

#include <cstdlib>

// A mesh edge already made from a vertex: the vertex at its other end.
struct edge_node {
  int other_vertex;
  int edge;
  edge_node *next;
};

static record_list<polarity_array> polarity_records;
static record_list<lattice> lattice_records;
// Rewound after every polygonisation, so its blocks serve the next one.
static record_pool<edge_node, 256> edge_node_records;

void reset_isosurfaces() {
  reset_cubes();
  polarity_records.reset();
  lattice_records.reset();
  edge_node_records.reset();
}

void *new_zeroed_block(std::size_t count, std::size_t size) {
  void *block = std::calloc(count, size);
  if (!block) FAILED_MALLOC();
  return block;
}

// Polarities.

polarity_array *set_polarity(const volume *v) {
  const density_array *d = v->density;
  polarity_array *p = polarity_records.take();
  p->nx = d->nx;
  p->ny = d->ny;
  p->nz = d->nz;
  p->x_stride = 1;
  p->row_stride = std::size_t(d->nx);
  p->plane_stride = p->row_stride * std::size_t(d->ny);
  p->data = static_cast<unsigned char *>(new_zeroed_block(
      (std::size_t(d->nx) + 1) * (std::size_t(d->ny) + 1) * (std::size_t(d->nz) + 1), 1));
  for (int k = 0; k < d->nz; k++)
    for (int j = 0; j < d->ny; j++)
      for (int i = 0; i < d->nx; i++)
        *polarity_address(p, i, j, k) = *density_sample_address(d, i, j, k) >= v->threshold;
  return p;
}

unsigned char *polarity_address(const polarity_array *p, int i, int j, int k) {
  return p->data + std::size_t(k) * p->plane_stride + std::size_t(j) * p->row_stride +
         std::size_t(i) * p->x_stride;
}

void free_polarity_array(polarity_array *&p) {
  if (!p) return;
  std::free(p->data);
  polarity_records.give(p);
  p = nullptr;
}

// Lattices.

lattice *new_lattice(int nx, int ny, int nz) {
  lattice *l = lattice_records.take();
  l->nx = nx;
  l->ny = ny;
  l->nz = nz;
  l->x_stride = 1;
  l->row_stride = std::size_t(nx);
  l->plane_stride = l->row_stride * std::size_t(ny);
  l->axis_stride = l->plane_stride * std::size_t(nz);
  l->data = static_cast<int *>(new_zeroed_block(3 * l->axis_stride, sizeof(int)));
  return l;
}

int *lattice_address(const lattice *l, int i, int j, int k, int axis) {
  return l->data + std::size_t(axis) * l->axis_stride + std::size_t(k) * l->plane_stride +
         std::size_t(j) * l->row_stride + std::size_t(i) * l->x_stride;
}

void free_lattice(lattice *&l) {
  if (!l) return;
  std::free(l->data);
  lattice_records.give(l);
  l = nullptr;
}

// Positions.

// The coordinate of index i on an axis of n samples spread over -1..1.
static float unit_coordinate(double i, int n) { return n > 1 ? float(-1 + 2 * i / (n - 1)) : 0.0f; }

vec3 lattice_position(const volume *v, int i, int j, int k) {
  if (v->points) return *point_array_address(v->points, i, j, k);
  const density_array *d = v->density;
  return vec3{unit_coordinate(i, d->nx), unit_coordinate(j, d->ny), unit_coordinate(k, d->nz)};
}

vec3 lattice_crossing(const volume *v, int i, int j, int k, int axis) {
  int i1 = i + (axis == 0), j1 = j + (axis == 1), k1 = k + (axis == 2);
  const density_array *d = v->density;
  double s0 = *density_sample_address(d, i, j, k), s1 = *density_sample_address(d, i1, j1, k1);
  double t = (v->threshold - s0) / (s1 - s0);
  if (v->points) {
    vec3 p0 = *point_array_address(v->points, i, j, k);
    vec3 p1 = *point_array_address(v->points, i1, j1, k1);
    return vec3_add(vec3_scale(p0, 1 - t), vec3_scale(p1, t));
  }
  vec3 p = lattice_position(v, i, j, k);
  if (axis == 0) p.x = unit_coordinate(i + t, d->nx);
  if (axis == 1) p.y = unit_coordinate(j + t, d->ny);
  if (axis == 2) p.z = unit_coordinate(k + t, d->nz);
  return p;
}

// Crossings.

// The mesh vertex of the edge from (i, j, k) along the axis, when its
// ends differ in polarity.
static void make_edge_node(mesh *m, const volume *v, const polarity_array *p, lattice *l, int i,
                           int j, int k, int axis) {
  int i1 = i + (axis == 0), j1 = j + (axis == 1), k1 = k + (axis == 2);
  if (*polarity_address(p, i, j, k) == *polarity_address(p, i1, j1, k1)) return;
  vec3 crossing = lattice_crossing(v, i, j, k, axis);
  *lattice_address(l, i, j, k, axis) = add_mesh_vertex(m, crossing, crossing);
}

void make_edge_nodes(mesh *m, const volume *v, const polarity_array *p, lattice *l) {
  int nx = p->nx, ny = p->ny, nz = p->nz;
  if (nx > 1)
    for (int k = 0; k < nz; k++)
      for (int j = 0; j < ny; j++)
        for (int i = 0; i + 1 < nx; i++) make_edge_node(m, v, p, l, i, j, k, 0);
  if (ny > 1)
    for (int k = 0; k < nz; k++)
      for (int i = 0; i < nx; i++)
        for (int j = 0; j + 1 < ny; j++) make_edge_node(m, v, p, l, i, j, k, 1);
  if (nz > 1)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++)
        for (int k = 0; k + 1 < nz; k++) make_edge_node(m, v, p, l, i, j, k, 2);
}

// Cells.

// Where each cube edge's lattice entry lies from the cell's first corner:
// the lattice edge starts at the edge's lower corner and runs along the
// axis in which its two corners differ.
static void cell_edge_offsets(const lattice *l, std::ptrdiff_t offsets[cube_edge_count + 1]) {
  offsets[0] = 0;
  for (int e = 1; e <= cube_edge_count; e++) {
    const int *a = cube_corner_offsets[cube_edges[e].corners[0]];
    const int *b = cube_corner_offsets[cube_edges[e].corners[1]];
    int axis = a[0] != b[0] ? 0 : a[1] != b[1] ? 1 : 2;
    const int *low = a[axis] < b[axis] ? a : b;
    offsets[e] = lattice_address(l, low[0], low[1], low[2], axis) - l->data;
  }
}

struct edge_sharing {
  mesh *m;
  edge_node **heads;  // per mesh vertex number
};

// Adds the surface edge a -> b to the mesh's last face: the edge already
// made from a to b, or reversed the one from b to a, or else a new one.
static void add_face_edge_shared(edge_sharing &sharing, int a, int b) {
  for (edge_node *n = sharing.heads[a]; n; n = n->next)
    if (n->other_vertex == b) {
      add_mesh_face_edge(sharing.m, n->edge);
      return;
    }
  for (edge_node *n = sharing.heads[b]; n; n = n->next)
    if (n->other_vertex == a) {
      add_mesh_face_edge(sharing.m, -n->edge);
      return;
    }
  edge_node *node = edge_node_records.take();
  node->other_vertex = b;
  node->edge = add_mesh_edge(sharing.m, a, b);
  node->next = sharing.heads[a];
  sharing.heads[a] = node;
  add_mesh_face_edge(sharing.m, node->edge);
}

void polygonise_cells(mesh *m, const polarity_array *p, const lattice *l) {
  edge_sharing sharing = {m, static_cast<edge_node **>(new_zeroed_block(
                                 m->vertices.size() + 1, sizeof(edge_node *)))};
  std::ptrdiff_t offsets[cube_edge_count + 1];
  cell_edge_offsets(l, offsets);
  unsigned char flags[cube_corner_count];
  for (int k = 0; k + 1 < p->nz; k++)
    for (int j = 0; j + 1 < p->ny; j++)
      for (int i = 0; i + 1 < p->nx; i++) {
        for (int c = 0; c < cube_corner_count; c++) {
          const int *o = cube_corner_offsets[c + 1];
          flags[c] = *polarity_address(p, i + o[0], j + o[1], k + o[2]);
        }
        const int *cell = lattice_address(l, i, j, k, 0);
        for (voxel_polygon *poly = cube_case_table[cube_case_index(flags)]; poly;
             poly = poly->next) {
          add_mesh_face(m);
          for (voxel_vertex *e = poly->first; e; e = e->next) {
            voxel_vertex *next = e->next ? e->next : poly->first;
            add_face_edge_shared(sharing, cell[offsets[e->edge]], cell[offsets[next->edge]]);
          }
        }
      }
  std::free(sharing.heads);
  edge_node_records.reset();
}
