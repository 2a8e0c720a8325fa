// Boundary representations of tessellated shapes.
#include "scene/geometry/b_rep.h"

#include "base/console.h"
#include "base/enum_names.h"
#include "base/error_stops.h"
#include "scene/geometry/linked_lists.h"

// These name tables are indexed by enum value in the print functions at the end, so their entries
// must keep the order of the enumerators.
const char *const similarity_names[3] = {"self_similar", "topo_similar", "dissimilar"};
const char *const closure_names[2] = {"open", "closed"};
const char *const smoothness_names[2] = {"flat", "smooth"};
const char *const perimeter_kind_names[2] = {"perimeter", "non_perimeter"};
const char *const edge_kind_names[4] = {"real_edge", "pseudo_edge", "fake_edge", "duplicate_edge"};

// The few big records one at a time, the element kinds in blocks.
static record_list<surface> surface_records;
static record_list<topology> topology_records;
static record_list<geometry> geometry_records;
static record_pool<point_geometry> point_geometry_records;
static record_pool<vertex_geometry> vertex_geometry_records;
static record_pool<face_geometry> face_geometry_records;
static record_pool<point> point_records;
static record_pool<vertex> vertex_records;
static record_pool<edge> edge_records;
static record_pool<directed_edge> directed_edge_records;
static record_pool<cycle> cycle_records;
static record_pool<face> face_records;

// Covers all twelve stores; a store added above needs its reset here too.
void init_b_rep() {
  surface_records.reset();
  topology_records.reset();
  geometry_records.reset();
  point_geometry_records.reset();
  vertex_geometry_records.reset();
  face_geometry_records.reset();
  point_records.reset();
  vertex_records.reset();
  edge_records.reset();
  directed_edge_records.reset();
  cycle_records.reset();
  face_records.reset();
}

// The reference count, geometry and topology stay as take() hands them out; within these functions
// only add_surface_reference raises the count.
surface *new_surface(enum similarity similarity, enum closure closure, enum smoothness smoothness) {
  surface *s = surface_records.take();
  s->similarity = similarity;
  s->closure = closure;
  s->smoothness = smoothness;
  return s;
}

// A self_similar surface is not counted, which matches the early return in release_surface; the
// two tests must stay in step. s must not be null.
surface *add_surface_reference(surface *s) {
  if (s->similarity != self_similar) s->reference_count++;
  return s;
}

// The caller's pointer becomes null only when the record is given back. With a count of 2, the
// first release leaves 1 and returns with s unchanged; the second reaches 0 and frees.
void release_surface(surface *&s) {
  if (!s || s->similarity == self_similar) return;
  if (--s->reference_count > 0) return;
  switch (s->similarity) {
    // Only the geometry goes with a topo_similar surface; its topology is left in place, unlike
    // that of a dissimilar one.
    case topo_similar:
      free_geometry(s->geometry);
      break;
    case dissimilar:
      free_geometry(s->geometry);
      free_topology(s->topology);
      break;
    default:
      CASE_NOT_HANDLED();
  }
  surface_records.give(s);
  s = nullptr;
}

// None of these links its record into a list. free_topology and free_geometry reach only linked
// records, so the caller must link what it takes.
topology *new_topology() { return topology_records.take(); }
geometry *new_geometry() { return geometry_records.take(); }
point_geometry *new_point_geometry() { return point_geometry_records.take(); }
vertex_geometry *new_vertex_geometry() { return vertex_geometry_records.take(); }
face_geometry *new_face_geometry() { return face_geometry_records.take(); }
point *new_point() { return point_records.take(); }
vertex *new_vertex() { return vertex_records.take(); }
edge *new_edge() { return edge_records.take(); }
directed_edge *new_directed_edge() { return directed_edge_records.take(); }
cycle *new_cycle() { return cycle_records.take(); }
face *new_face() { return face_records.take(); }

void free_geometry(geometry *&g) {
  if (!g) return;
  give_list(point_geometry_records, g->point_geometries);
  give_list(vertex_geometry_records, g->vertex_geometries);
  give_list(face_geometry_records, g->face_geometries);
  geometry_records.give(g);
  g = nullptr;
}

void free_topology(topology *&t) {
  if (!t) return;
  give_list(point_records, t->points);
  give_list(vertex_records, t->vertices);
  give_list(edge_records, t->edges);
  // Works from the inside out: directed edges are reachable only through their cycle, and cycles
  // only through their face. The faces themselves go after the loop, which still reads f->next.
  for (face *f = t->faces; f; f = f->next) {
    for (cycle *c = f->cycles; c; c = c->next) give_list(directed_edge_records, c->directed_edges);
    give_list(cycle_records, f->cycles);
  }
  give_list(face_records, t->faces);
  topology_records.give(t);
  t = nullptr;
}

// Each edge is counted at both its points, then written into their runs
// from the back, oldest first, so that each run ends newest first.
point_edge_table edges_at_points(const topology *t) {
  point_edge_table table;
  // The run of point p is starts[p] up to starts[p + 1], so ids must lie in 0..next_point_id - 1.
  // Counting at id + 1 lets the running sum below turn counts into starts: for three points with
  // edges 0-1 and 1-2, 0,1,2,1 becomes 0,1,3,4, and point 1 owns slots 1 and 2.
  table.starts.assign(size_t(t->next_point_id) + 1, 0);
  for (const edge *e = t->edges; e; e = e->next) {
    table.starts[size_t(e->first_vertex->point->id) + 1]++;
    table.starts[size_t(e->second_vertex->point->id) + 1]++;
  }
  for (size_t n = 1; n < table.starts.size(); n++) table.starts[n] += table.starts[n - 1];
  table.edges.resize(size_t(table.starts.back()));
  // A separate copy of the run ends, because filling counts them down while starts must stay
  // intact. In the example point 1 begins at 3, so its first edge in list order lands in slot 2
  // and the next in slot 1.
  std::vector<int> back(table.starts.begin() + 1, table.starts.end());
  for (const edge *e = t->edges; e; e = e->next) {
    // The slots are chosen by e's own end points, as in the counting pass, and only the stored
    // pointer is the listing edge. An edge with both ends at one point is entered there twice.
    const edge *listed = listing_edge(e);
    table.edges[size_t(--back[size_t(e->first_vertex->point->id)])] = listed;
    table.edges[size_t(--back[size_t(e->second_vertex->point->id)])] = listed;
  }
  return table;
}

// The same for the uses of each edge, in the order the builder made them:
// face by face, cycle by cycle, along each cycle.
edge_face_table faces_at_edges(const topology *t) {
  edge_face_table table;
  // Laid out as in edges_at_points, by edge id. An edge without uses has two equal neighbouring
  // starts, and with no ids at all the table is a single 0 and no faces.
  table.starts.assign(size_t(t->next_edge_id) + 1, 0);
  // Both passes share this walk so that they meet exactly the same uses; a use filled but not
  // counted would spill into the run of another edge. Uses go under the id of the listing edge, so
  // edges with the same listing edge share one run.
  auto each_use = [t](auto visit) {
    for (const face *f = t->faces; f; f = f->next)
      for (const cycle *c = f->cycles; c; c = c->next)
        for (const directed_edge *d = c->directed_edges; d; d = d->next)
          visit(listing_edge(d->edge)->id, f);
  };
  each_use([&](int id, const face *) { table.starts[size_t(id) + 1]++; });
  for (size_t n = 1; n < table.starts.size(); n++) table.starts[n] += table.starts[n - 1];
  table.faces.resize(size_t(table.starts.back()));
  std::vector<int> back(table.starts.begin() + 1, table.starts.end());
  // The use visited last comes first in its run: faces A then B on an edge with slots 0 and 1 are
  // stored as B, A. A face that uses an edge twice appears twice.
  each_use([&](int id, const face *f) { table.faces[size_t(--back[size_t(id)])] = f; });
  return table;
}

template <class T>
static int list_length(const T *list) {
  // Walks to the null next, so an empty list gives 0 and a circular one would never end.
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

void print_topology(const topology *t) {
  if (!t) {
    console_printf("nil topology\n");
    return;
  }
  console_printf("number of points = %12d\n", list_length(t->points));
  console_printf("number of vertices = %12d\n", list_length(t->vertices));
  console_printf("number of edges = %12d\n", list_length(t->edges));
  console_printf("number of faces = %12d\n", list_length(t->faces));
}

void print_geometry(const geometry *g) {
  if (!g) {
    console_printf("nil geometry\n");
    return;
  }
  console_printf("number of point geometries = %12d\n", list_length(g->point_geometries));
  console_printf("number of vertex geometries = %12d\n", list_length(g->vertex_geometries));
  console_printf("number of face geometries = %12d\n", list_length(g->face_geometries));
}

// A surface without a topology or geometry is accepted: the callee prints its nil line instead.
void print_surface(const surface *s) {
  if (!s) {
    console_printf("nil surface\n");
    return;
  }
  print_topology(s->topology);
  print_geometry(s->geometry);
}

void print_edge_kind(int kind) { PRINT_ENUM(edge_kind_names, kind); }
void print_similarity(int value) { PRINT_ENUM(similarity_names, value); }
void print_perimeter_kind(int kind) { PRINT_ENUM(perimeter_kind_names, kind); }
void print_closure(int value) { PRINT_ENUM(closure_names, value); }
void print_smoothness(int value) { PRINT_ENUM(smoothness_names, value); }
