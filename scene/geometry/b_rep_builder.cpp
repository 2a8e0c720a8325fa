// The B-rep builder.
#include "scene/geometry/b_rep_builder.h"

#include "scene/geometry/linked_lists.h"

// Builds topologies and geometries record by record: each add call draws a fresh record, fills it
// and appends it to whatever is current. The begin calls move these shared pointers, and the add
// calls follow them without a check, so the matching begin call has to come first. Ids come from
// counters in the topology, while faces and directed edges also hang on the current cycle. Edges
// leave marks on their points and uses leave marks on their edges, which later passes read instead
// of searching.
static surface *current_surface;
static geometry *current_geometry;
static topology *current_topology;
static cycle *current_cycle;
static directed_edge *current_directed_edge;  // the last of current_cycle

void reset_b_rep_builder() {
  current_surface = nullptr;
  current_geometry = nullptr;
  current_topology = nullptr;
  current_cycle = nullptr;
  current_directed_edge = nullptr;
}

geometry *begin_geometry() {
  current_geometry = new_geometry();
  return current_geometry;
}

// Clearing the cycle cuts the tie to the previous topology's last face, so begin_face must run
// before the first add_directed_edge here.
topology *begin_topology() {
  current_topology = new_topology();
  current_cycle = nullptr;
  current_directed_edge = nullptr;
  return current_topology;
}

surface *begin_surface(enum similarity similarity, enum closure closure,
                       enum smoothness smoothness) {
  current_surface = new_surface(similarity, closure, smoothness);
  current_surface->geometry = begin_geometry();
  current_surface->topology = begin_topology();
  return current_surface;
}

point_geometry *add_point_geometry(double x, double y, double z) {
  point_geometry *pg = new_point_geometry();
  pg->x = float(x);
  pg->y = float(y);
  pg->z = float(z);
  append_to_list(current_geometry->point_geometries, current_geometry->point_geometries_tail, pg);
  return pg;
}

vertex_geometry *add_vertex_geometry(double nx, double ny, double nz, double u, double v, double w,
                                     double ux, double uy, double uz, double vx, double vy,
                                     double vz) {
  vertex_geometry *vg = new_vertex_geometry();
  vg->normal = vec3_make(nx, ny, nz);
  vg->parametric = vec3_make(u, v, w);
  vg->u_tangent = vec3_make(ux, uy, uz);
  vg->v_tangent = vec3_make(vx, vy, vz);
  append_to_list(current_geometry->vertex_geometries, current_geometry->vertex_geometries_tail, vg);
  return vg;
}

face_geometry *add_face_geometry(double nx, double ny, double nz) {
  face_geometry *fg = new_face_geometry();
  fg->normal = vec3_make(nx, ny, nz);
  append_to_list(current_geometry->face_geometries, current_geometry->face_geometries_tail, fg);
  return fg;
}

point *add_point() {
  point *p = new_point();
  // The counter starts at the head of the list and the record goes to its tail, so the id equals
  // the position: the third point gets id 2.
  p->id = current_topology->next_point_id++;
  append_to_list(current_topology->points, current_topology->points_tail, p);
  return p;
}

vertex *add_vertex(point *p) {
  vertex *v = new_vertex();
  v->point = p;
  v->id = current_topology->next_vertex_id++;
  append_to_list(current_topology->vertices, current_topology->vertices_tail, v);
  return v;
}

edge *add_edge(vertex *first, vertex *second, enum edge_kind kind, edge *duplicated) {
  // Both refusals come before a record is drawn or an id used, so skipped edges leave no gap in
  // the ids.
  if (!first || !second || first == second) return nullptr;
  point *p1 = first->point;
  point *p2 = second->point;
  if (!p1 || !p2 || p1 == p2) return nullptr;
  edge *e = new_edge();
  e->first_vertex = first;
  e->second_vertex = second;
  e->edge_kind = kind;
  e->duplicated = duplicated;
  e->id = current_topology->next_edge_id++;
  // Fake and duplicate edges set neither flag, so a point touched by those alone still counts as
  // interior.
  if (kind == real_edge) {
    p1->has_real_edge = 1;
    p2->has_real_edge = 1;
  } else if (kind == pseudo_edge) {
    p1->has_pseudo_edge = 1;
    p2->has_pseudo_edge = 1;
  }
  append_to_list(current_topology->edges, current_topology->edges_tail, e);
  edge *listed = listing_edge(e);
  p1->newest_edge = listed;
  p2->newest_edge = listed;
  return e;
}

face *begin_face() {
  face *f = new_face();
  f->id = current_topology->next_face_id++;
  cycle *c = new_cycle();
  c->face = f;
  f->cycles = c;
  current_cycle = c;
  current_directed_edge = nullptr;
  // This has to stand before the append: the empty face list is what identifies the first face, so
  // the marking runs once per topology.
  if (!current_topology->faces) mark_interior_points();
  append_to_list(current_topology->faces, current_topology->faces_tail, f);
  return f;
}

cycle *begin_hole() {
  cycle *c = new_cycle();
  c->face = current_cycle->face;
  // Linking behind the current cycle keeps the outer boundary first and the holes in call order:
  // outer, then A, then B.
  c->next = current_cycle->next;
  current_cycle->next = c;
  current_cycle = c;
  current_directed_edge = nullptr;
  return c;
}

void add_directed_edge(edge *e, unsigned char orientation) {
  if (!e) return;
  directed_edge *d = new_directed_edge();
  d->orientation = orientation;
  d->edge = e;
  if (current_directed_edge)
    current_directed_edge->next = d;
  else
    current_cycle->directed_edges = d;
  current_directed_edge = d;
  edge *user = listing_edge(e);
  // The older use moves down before the new one is written. After faces F1, F2 and F3 the edge
  // holds F3 and F2; after F1 alone second_face is still none, which make_border_edges_real takes
  // as a border.
  user->second_face = user->newest_face;
  user->newest_face = current_cycle->face;
}

void mark_interior_points() {
  current_topology->has_interior_points = 0;
  for (vertex *v = current_topology->vertices; v; v = v->next) {
    if (!v->point->has_real_edge && !v->point->has_pseudo_edge) {
      current_topology->has_interior_points = 1;
      return;
    }
  }
}

// Appends a copy of every record of one list to another; the copies keep
// every value and get their own links.
template <class T>
static void copy_list(const T *source, T *&head, T *&tail, T *(*fresh)()) {
  // Source and destination must be different lists, or the walk would keep reaching the copies it
  // appends.
  for (; source; source = source->next) {
    T *copy = fresh();
    *copy = *source;
    // The assignment above also copied the source's link, which would lead the destination into
    // the source's list.
    copy->next = nullptr;
    append_to_list(head, tail, copy);
  }
}

void copy_point_geometries(const geometry *source, geometry *destination) {
  copy_list(source->point_geometries, destination->point_geometries,
            destination->point_geometries_tail, new_point_geometry);
}

// Only records are copied; the destination's vertex_normals_valid and tangents_valid stay as they
// were.
void copy_vertex_geometries(const geometry *source, geometry *destination) {
  copy_list(source->vertex_geometries, destination->vertex_geometries,
            destination->vertex_geometries_tail, new_vertex_geometry);
}

void copy_face_geometries(const geometry *source, geometry *destination) {
  copy_list(source->face_geometries, destination->face_geometries,
            destination->face_geometries_tail, new_face_geometry);
}
