// The polygon pipeline.
#include "zrender/z_pipeline.h"

#include "base/console.h"
#include "base/record_blocks.h"
#include "display/display.h"

z_polygon *z_polygon_list;
z_polygon *z_line_list;
z_polygon *z_point_list;
z_polygon *z_hole_list;
z_polygon *current_z_polygon;

static record_pool<z_polygon> polygon_pool;
static record_pool<z_vertex> vertex_pool;

// The values that new vertices take.
vec3 z_vertex_color;
// An alias for z_vertex_color, so a colour set by the header's inline set_z_color is the one that
// add_z_vertex reads below.
static vec3 &current_color = z_vertex_color;
static vec3 current_location, current_parametric;
static vec3 current_surface1, current_surface2;

void init_z_pipeline() {
  // The lists are dropped without freeing their records one by one, so no pointer to an old record
  // may be used after the pools are reset.
  z_polygon_list = z_line_list = z_point_list = z_hole_list = nullptr;
  current_z_polygon = nullptr;
  current_color = current_location = current_parametric = vec3{0, 0, 0};
  current_surface1 = vec3{1, 0, 0};
  current_surface2 = vec3{0, 1, 0};
  polygon_pool.reset();
  vertex_pool.reset();
}

z_polygon *new_z_polygon(int color_kind) {
  z_polygon *p = polygon_pool.take();
  p->color_kind = color_kind;
  return p;
}

z_vertex *new_z_vertex() { return vertex_pool.take(); }

static z_polygon *begin_list(z_polygon *&head) {
  // The old head is neither freed nor linked on, so its chain must be consumed first or held by
  // another pointer.
  head = current_z_polygon = new_z_polygon(one_color);
  return head;
}

z_polygon *begin_z_polygon() { return begin_list(z_polygon_list); }
z_polygon *begin_z_points() { return begin_list(z_point_list); }
z_polygon *begin_z_lines() { return begin_list(z_line_list); }

z_polygon *begin_z_hole() {
  z_polygon *hole = new_z_polygon(one_color);
  hole->next = z_hole_list;
  z_hole_list = current_z_polygon = hole;
  return hole;
}

vec3 get_z_color() { return current_color; }

void set_z_color_exact(vec3 v) {
  current_color = v;
  // Marks the head of the polygon list whatever the current polygon is, and even before its first
  // vertex; set_z_color waits for that vertex, so a colour set once beforehand leaves kind 0.
  if (z_polygon_list) z_polygon_list->color_kind = exact_values;
}

void set_z_parametric(vec3 v) { current_parametric = v; }
void set_z_location(vec3 v) { current_location = v; }

void set_z_surface_vectors(vec3 u, vec3 v) {
  current_surface1 = u;
  current_surface2 = v;
}

void append_z_vertex(z_polygon *p, z_vertex *v) {
  v->next = nullptr;
  // An empty chain is recognised by a null last, so code that empties a polygon must clear last as
  // well as first.
  if (p->last)
    p->last->next = v;
  else
    p->first = v;
  p->last = v;
  p->count++;
}

// Every field is written here (next by append_z_vertex), the work fields
// as a new vertex has them, so the record need not be cleared first.
void add_z_vertex(float x, float y, float z) {
  z_vertex *v = vertex_pool.take_unset();
  v->x = x, v->y = y, v->z = z;
  v->color = current_color;
  v->location = current_location;
  v->parametric = current_parametric;
  v->surface_vector1 = current_surface1;
  v->surface_vector2 = current_surface2;
  v->convex = 0;
  v->edge_dx = 0, v->edge_dy = 0;
  append_z_vertex(current_z_polygon, v);
}

// These two copy a whole vertex over the record.
void add_z_vertex_full(z_polygon *polygon, const z_vertex &values) {
  z_vertex *v = vertex_pool.take_unset();
  *v = values;
  // The copied link still points into the source's chain until the append clears it.
  append_z_vertex(polygon, v);
}

z_vertex *copy_z_vertex(const z_vertex *v) {
  z_vertex *copy = vertex_pool.take_unset();
  *copy = *v;
  copy->next = nullptr;
  return copy;
}

z_polygon *copy_z_polygon(const z_polygon *p) {
  z_polygon *copy = new_z_polygon(p->color_kind);
  for (const z_vertex *v = p->first; v; v = v->next) {
    add_z_vertex_full(copy, *v);
  }
  // The appends counted every vertex, so a copied quad stands at 4 here.
  copy->count = 0;
  return copy;
}

void swap_z_polygons(z_polygon *a, z_polygon *b) {
  z_polygon *a_next = a->next, *b_next = b->next;
  // Whole records are exchanged, links included, so the saved links go back afterwards and both
  // records keep their places in their lists.
  z_polygon t = *a;
  *a = *b;
  *b = t;
  a->next = a_next;
  b->next = b_next;
}

void free_z_vertex(z_vertex *&holder) {
  vertex_pool.give(holder);
  holder = nullptr;
}

void free_z_polygon(z_polygon *&holder) {
  z_polygon *p = holder;
  if (!p) return;
  for (z_vertex *v = p->first; v;) {
    z_vertex *next = v->next;
    free_z_vertex(v);
    v = next;
  }
  // Stops the current polygon from naming a recycled record; a new one must be begun before
  // add_z_vertex is called again.
  if (current_z_polygon == p) current_z_polygon = nullptr;
  polygon_pool.give(p);
  holder = nullptr;
}

void free_z_polygons(z_polygon *&holder) {
  while (holder) {
    z_polygon *next = holder->next;
    free_z_polygon(holder);
    holder = next;
  }
}

int z_pixel_of(float v) {
  const float limit = 1e9f;
  // Written as a negated comparison so that not a number enters this branch too, where v != v
  // sends it to 0. Converting a float outside int range is undefined, hence the limits: 5e9 gives
  // 1000000000, while -3.9 truncates towards zero to -3.
  if (!(v > -limit)) return v != v ? 0 : int(-limit);
  return v < limit ? int(v) : int(limit);
}

void draw_z_polygons(const z_polygon *chain) {
  for (const z_polygon *p = chain; p; p = p->next) {
    const z_vertex *first = p->first;
    if (!first) continue;
    display_set_color(first->color.x, first->color.y, first->color.z);
    display_move_to(z_pixel_of(first->x), z_pixel_of(first->y));
    for (const z_vertex *v = first->next; v; v = v->next)
      display_line_to(z_pixel_of(v->x), z_pixel_of(v->y));
    display_line_to(z_pixel_of(first->x), z_pixel_of(first->y));
  }
}

void print_z_polygon(const z_polygon *p) {
  console_printf("z_polygon = \n");
  int n = 1;
  for (const z_vertex *v = p->first; v; v = v->next, n++) {
    console_printf("%d) ", n);
    console_printf("vector = % .5E% .5E% .5E\n", double(v->color.x), double(v->color.y),
                   double(v->color.z));
  }
}
