// Screen bins for the primary rays of a perspective picture.
#include "raytrace/make_boxels.h"

#include "base/error_stops.h"
#include "display/display.h"
#include "display/picture_geometry.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/attributes.h"
#include "scene/project.h"
#include "scene/project_points.h"
#include "scene/state_vars.h"
#include "zrender/clip.h"
#include "zrender/surface_driver.h"
#include "zrender/visibility.h"
#include "zrender/z_buffer.h"
#include "zrender/z_clip.h"
#include "zrender/z_pipeline.h"
#include "raytrace/intersect.h"
#include "raytrace/ray_counts.h"
#include "raytrace/walk_voxels.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

int boxel_width = 8, boxel_height = 8;
int boxel_list_cap = default_boxel_list_cap;
unsigned char boxels_made;
coord_axes boxel_view_axes;

namespace {
// Kept for the run so that later pictures reuse their storage.
std::vector<primary_object> objects;
// The copies of the kind-0 sources, by primary_object::copy.
std::vector<ray_object_inst *> copies;
// The paths of the primary objects, each once: the objects made under one
// kind-0 instance share the last one.
std::vector<ray_hit> paths;
// Every boxel's list is a run of object indices, nearest first, ended by
// -1; the crowded boxels share runs at the end.
std::vector<int> entries;
std::vector<int> heads;   // (columns + 1) x (rows + 1) list heads
std::vector<int> always;  // indices of the always-tested objects
int columns, rows;
// Set with the bins: whether both boxel sides are powers of 2, and their
// logarithms.
bool sides_by_shifts;
int column_shift, row_shift;

// While binning, each boxel counts the objects it lists, and the boxels
// it lists them in are kept in the order they were found, up to each
// boxel's cap; the runs are filled from them once every object is binned.
// Objects are binned one after another: an object's boxels follow its
// mark, its index with its bits inverted (negative).
std::vector<int> listings;
int listing_object = -1;  // the object whose boxels the listings take now
std::vector<int> counts;       // per boxel: the objects it lists
std::vector<int> last_listed;  // per boxel: the last object it listed
// Per boxel: whether it is crowded (its list is its block's).
std::vector<unsigned char> crowded_flags;

// The boxels each object went to, as a range of columns and rows: a ray
// of a crowded boxel tests only the objects whose range holds it. A
// picture has at most max_picture_size columns and rows of pixels, and as
// many boxels at most.
struct boxel_range {
  std::int16_t first_column, last_column, first_row, last_row;
  bool holds(int column, int row) const {
    return column >= first_column && column <= last_column && row >= first_row && row <= last_row;
  }
};
std::vector<boxel_range> ranges;  // per primary object
// Empty, and grown by min and max as the object is binned.
constexpr boxel_range no_boxels = {INT16_MAX, INT16_MIN, INT16_MAX, INT16_MIN};
static_assert(max_picture_size < INT16_MAX);

// The crowded boxels' lists, one for each block of a boxel row and
// crowded_block_width columns that holds a crowded boxel: the objects
// binned in the block's boxels, in testing order, as the rays of its
// crowded boxels walk them (runs of crowded_objects; no run: -1, -1).
constexpr int crowded_block_width = 8;
// Each keeps its object's range in whole ints, which the crowded boxels'
// rays compare without widening them.
struct crowded_object {
  float depth;
  int object;
  int first_column, last_column, first_row, last_row;
  bool holds(int column, int row) const {
    return column >= first_column && column <= last_column && row >= first_row && row <= last_row;
  }
};
std::vector<crowded_object> crowded_objects;
crowded_object crowded_object_of(int object) {
  const boxel_range &r = ranges[size_t(object)];
  return crowded_object{objects[size_t(object)].depth, object, r.first_column, r.last_column,
                        r.first_row, r.last_row};
}
struct crowded_run {
  int first, end;
};
std::vector<crowded_run> crowded_runs;  // per block: row * blocks a row + column / width
int crowded_blocks_per_row() { return columns / crowded_block_width + 1; }

// The outlines being binned, scanned in boxel units: x / boxel_width - 0.5
// and y / boxel_height - 0.5, so that a boxel's centre has whole
// coordinates. The edges are the z buffer's edge records (x and its step
// per row, the last row); the table has one slot per picture row, of
// which the boxel rows use the first.
z_edge_table edge_table;
constexpr int no_rows = 32767;
int lowest_row = no_rows, highest_row = -1;
z_edge *active_edges;
// The outlines of the bounded kinds, fetched for each picture.
surface *unit_square, *unit_cube;

bool unbounded(int kind) { return kind == infinite_planar || kind == infinite_non_planar; }

size_t boxel_index(int column, int row) {
  return size_t(column) + size_t(row) * size_t(columns + 1);
}

// The head of boxel (column, row), both within the array; -1 without bins.
int head_at(int column, int row) { return heads.empty() ? -1 : heads[boxel_index(column, row)]; }

// Objects are binned one after another, so an object already listed in
// the boxel is its last one.
void add_to_boxel(int object, int column, int row) {
  size_t boxel = boxel_index(column, row);
  if (last_listed[boxel] == object) return;
  last_listed[boxel] = object;
  if (++counts[boxel] <= boxel_list_cap) {
    if (listing_object != object) {
      listings.push_back(~object);
      listing_object = object;
    }
    listings.push_back(int(boxel));
  }
  boxel_range &r = ranges[size_t(object)];
  const std::int16_t c = std::int16_t(column), w = std::int16_t(row);
  r.first_column = std::min(r.first_column, c);
  r.last_column = std::max(r.last_column, c);
  r.first_row = std::min(r.first_row, w);
  r.last_row = std::max(r.last_row, w);
}

// The outline the object's reach holds while it is binned, widened by
// the margin a camera ray's point may lie beyond it and still meet the
// object.
void widen_to_reach(primary_object &p) {
  p.reach_left -= outline_margin;
  p.reach_right += outline_margin;
  p.reach_top -= outline_margin;
  p.reach_bottom += outline_margin;
}

// The order a ray tests a boxel's objects in: nearest bounds first; of
// equal ones the object made last first.
bool tested_before(int a, int b) {
  float da = objects[size_t(a)].depth, db = objects[size_t(b)].depth;
  return da < db || (da == db && a > b);
}

// The entries first .. first + count - 1 hold objects, the one after them
// -1: sorted into the testing order. Returns the list's head.
int sort_run(int first, int count) {
  if (count == 0) return -1;
  auto begin = entries.begin() + first;
  std::sort(begin, begin + count, tested_before);
  return first;
}

// The crowded boxels' blocks: every binned object, in testing order, goes
// into the run of each block with a crowded boxel that its range meets;
// each crowded boxel's head is its block's run, copied into entries.
template <class crowded_test>
void fill_crowded_blocks(const crowded_test &crowded) {
  const int per_row = crowded_blocks_per_row();
  const size_t blocks = size_t(per_row) * size_t(rows + 1);
  std::vector<unsigned char> wanted(blocks, 0);
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++)
      if (crowded(boxel_index(c, r))) {
        crowded_flags[boxel_index(c, r)] = 1;
        wanted[size_t(r) * size_t(per_row) + size_t(c / crowded_block_width)] = 1;
      }
  std::vector<int> order;
  order.reserve(objects.size());
  for (int i = 0; i < int(objects.size()); i++)
    if (ranges[size_t(i)].first_column <= ranges[size_t(i)].last_column) order.push_back(i);
  std::sort(order.begin(), order.end(), tested_before);
  // Each object's blocks, counted, then filled in order.
  auto each_block = [&](const boxel_range &g, auto visit) {
    for (int r = g.first_row; r <= g.last_row; r++)
      for (int b = g.first_column / crowded_block_width; b <= g.last_column / crowded_block_width; b++) {
        size_t block = size_t(r) * size_t(per_row) + size_t(b);
        if (wanted[block]) visit(block);
      }
  };
  std::vector<int> sizes(blocks, 0);
  for (int i : order) each_block(ranges[size_t(i)], [&](size_t block) { sizes[block]++; });
  crowded_runs.assign(blocks, crowded_run{-1, -1});
  int total = 0;
  for (size_t b = 0; b < blocks; b++) {
    if (!wanted[b]) continue;
    crowded_runs[b] = crowded_run{total, total};
    total += sizes[b];
  }
  crowded_objects.resize(size_t(total));
  for (int i : order)
    each_block(ranges[size_t(i)], [&](size_t block) {
      crowded_objects[size_t(crowded_runs[block].end++)] =
          crowded_object_of(i);
    });
  // The runs as entry lists, for the boxels' heads, each ended by -1.
  std::vector<int> block_head(blocks, -1);
  size_t listed = 0;
  for (size_t b = 0; b < blocks; b++)
    if (crowded_runs[b].end > crowded_runs[b].first) listed += size_t(sizes[b]) + 1;
  entries.reserve(entries.size() + listed);
  for (size_t b = 0; b < blocks; b++) {
    const crowded_run &run = crowded_runs[b];
    if (run.first < 0 || run.end == run.first) continue;
    int first = int(entries.size());
    for (int k = run.first; k < run.end; k++) entries.push_back(crowded_objects[size_t(k)].object);
    entries.push_back(-1);
    block_head[b] = first;
  }
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++)
      if (crowded_flags[boxel_index(c, r)])
        heads[boxel_index(c, r)] =
            block_head[size_t(r) * size_t(per_row) + size_t(c / crowded_block_width)];
}

// Once every object is binned: each boxel's run filled from the listings
// and sorted; a boxel past the cap lists instead every binned object, in
// the same order, of which its rays test those whose range holds it.
void fill_boxel_lists() {
  for (primary_object &p : objects) widen_to_reach(p);
  size_t boxels = heads.size();
  auto crowded = [](size_t b) { return counts[b] > boxel_list_cap; };
  std::vector<int> fill(boxels);
  int total = 0;
  bool any_crowded = false;
  for (size_t b = 0; b < boxels; b++) {
    any_crowded = any_crowded || crowded(b);
    fill[b] = total;
    if (!crowded(b) && counts[b] > 0) total += counts[b] + 1;  // and the -1 after them
  }
  entries.assign(size_t(total), -1);
  int object = -1;
  for (int l : listings) {
    if (l < 0)
      object = ~l;
    else if (!crowded(size_t(l)))
      entries[size_t(fill[size_t(l)]++)] = object;
  }
  // The listings are done with: their storage goes before the crowded
  // boxels' lists are made.
  std::vector<int>().swap(listings);
  for (size_t b = 0; b < boxels; b++)
    if (!crowded(b)) heads[b] = sort_run(fill[b] - counts[b], counts[b]);
  crowded_objects.clear();
  crowded_runs.clear();
  std::fill(crowded_flags.begin(), crowded_flags.end(), 0);
  if (any_crowded) fill_crowded_blocks(crowded);
  listings.clear();
  listing_object = -1;
}

// A coordinate in boxel units to the whole number at or below it, held
// between the limits (which keeps huge values in int range).
double floor_within(double v, double low, double high) {
  return std::clamp(std::floor(v), low, high);
}

void release_boxel_edges() {
  for (int r = lowest_row; r <= highest_row; r++) {
    for (z_edge *e = edge_table[size_t(r)]; e;) {
      z_edge *next = e->next;
      release_z_edge(e);
      e = next;
    }
    edge_table[size_t(r)] = nullptr;
  }
  lowest_row = no_rows;
  highest_row = -1;
}

// The edge a..b in boxel units takes the rows r with top y < r <= bottom
// y, clamped to the rows of the bins and of the table; an edge without
// rows, or one that is not finite, is dropped.
void add_boxel_edge(vec2 a, vec2 b) {
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
    return;
  if (b.y < a.y) std::swap(a, b);
  double top_row = double(std::min(rows, int(edge_table.size()) - 1));
  double first = floor_within(double(a.y), -1, top_row) + 1;
  double last = floor_within(double(b.y), -1, top_row);
  if (first < 0) first = 0;
  if (first > last) return;
  double step = (double(b.x) - a.x) / (double(b.y) - a.y);
  z_edge *e = new_z_edge();
  e->dx = float(step);
  e->x = float(a.x + step * (first - a.y));
  e->last_row = int(last);
  int row = int(first);
  e->next = edge_table[size_t(row)];
  edge_table[size_t(row)] = e;
  lowest_row = std::min(lowest_row, row);
  highest_row = std::max(highest_row, int(last));
}

vec2 boxel_units(float x, float y) {
  return vec2{float(double(x) / boxel_width - 0.5), float(double(y) / boxel_height - 0.5)};
}

// Every edge of the polygons of the chain, from projected pixel
// coordinates, after the edges of the last scan are released.
void build_boxel_edges(const z_polygon *chain) {
  release_boxel_edges();
  for (const z_polygon *p = chain; p; p = p->next) {
    for (const z_vertex *v = p->first; v; v = v->next) {
      const z_vertex *w = v->next ? v->next : p->first;
      add_boxel_edge(boxel_units(v->x, v->y), boxel_units(w->x, w->y));
    }
  }
}

// The boxels whose centres lie between consecutive pairs of the active
// edges on the row: columns c with left x < c <= right x.
void fill_boxel_span(int object, int row) {
  double last_column = double(columns);
  for (const z_edge *l = active_edges; l && l->next; l = l->next->next) {
    if (!(std::isfinite(l->x) && std::isfinite(l->next->x))) continue;
    int c0 = int(floor_within(double(l->x), -1, last_column) + 1);
    int c1 = int(floor_within(double(l->next->x), -1, last_column));
    for (int c = std::max(c0, 0); c <= c1; c++) add_to_boxel(object, c, row);
  }
}

// Every row of the edges built, through the active edge list; the edges
// go back to their free list as they end.
void scan_boxel_rows(int object) {
  for (int row = lowest_row; row <= highest_row; row++) {
    activate_row_edges(edge_table[size_t(row)], active_edges);
    fill_boxel_span(object, row);
    step_active_edges(active_edges, row, [](z_edge *e) { e->x += e->dx; });
  }
  lowest_row = no_rows;
  highest_row = -1;
}

// The edge P..Q of a projected outline (pixel coordinates), widened and
// lengthened at both ends by as much as a boxel's square reaches across
// and along it from its centre, and a little more for rounding: every
// boxel that the edge passes through, or passes within its square, then
// has its centre inside the quad and gets the object.
void bin_outline_edge(int object, vec2 p, vec2 q) {
  double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
  double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0) || !std::isfinite(length)) return;
  double ex = dx / length, ey = dy / length;
  const double margin = 1.0 / 16;
  double half_w = 0.5 * boxel_width, half_h = 0.5 * boxel_height;
  double along = half_w * std::fabs(ex) + half_h * std::fabs(ey) + margin;
  double across = half_w * std::fabs(ey) + half_h * std::fabs(ex) + margin;
  double ax = ex * along, ay = ey * along;     // e
  double nx = -ey * across, ny = ex * across;  // n
  vec2 quad[4] = {boxel_units(float(p.x - nx - ax), float(p.y - ny - ay)),
                  boxel_units(float(p.x + nx - ax), float(p.y + ny - ay)),
                  boxel_units(float(q.x + nx + ax), float(q.y + ny + ay)),
                  boxel_units(float(q.x - nx + ax), float(q.y - ny + ay))};
  release_boxel_edges();
  for (int i = 0; i < 4; i++) add_boxel_edge(quad[i], quad[(i + 1) % 4]);
  scan_boxel_rows(object);
}

// The object's outline on the picture takes in the polygons' corners; a
// corner that is not finite makes it span everything.
void widen_outline(primary_object &p, const z_polygon *chain) {
  for (const z_polygon *poly = chain; poly; poly = poly->next) {
    for (const z_vertex *v = poly->first; v; v = v->next) {
      if (!(std::isfinite(v->x) && std::isfinite(v->y))) {
        p.reach_left = p.reach_top = -infinity;
        p.reach_right = p.reach_bottom = infinity;
        return;
      }
      p.reach_left = std::min(p.reach_left, v->x);
      p.reach_right = std::max(p.reach_right, v->x);
      p.reach_top = std::min(p.reach_top, v->y);
      p.reach_bottom = std::max(p.reach_bottom, v->y);
    }
  }
}

// The projected polygons of one face: the boxels whose centres they
// cover, then the boxels along each of their edges.
void bin_projected_polygons(int object, const z_polygon *chain) {
  widen_outline(objects[size_t(object)], chain);
  build_boxel_edges(chain);
  scan_boxel_rows(object);
  for (const z_polygon *p = chain; p; p = p->next) {
    for (const z_vertex *v = p->first; v; v = v->next) {
      const z_vertex *w = v->next ? v->next : p->first;
      bin_outline_edge(object, vec2{v->x, v->y}, vec2{w->x, w->y});
    }
  }
}

// The boxel of a picture coordinate, clamped to the bins: by a shift when
// both boxel sides are powers of 2 (a negative coordinate, which a shift
// rounds down and a division towards zero, is clamped to 0 either way).
int boxel_of(int coordinate, int side, int shift, int last) {
  const int b = sides_by_shifts ? coordinate >> shift : coordinate / side;
  return std::clamp(b, 0, last);
}

// The boxel column or row of a point of the picture, as a camera ray
// through it finds its boxel: monotonic, so the boxels of the points of a
// range lie between those of its ends.
int boxel_of_point(float v, int side, int shift, int last) {
  const int whole = int(std::clamp(double(v), -1.0, double(INT_MAX / 2)));
  return boxel_of(whole, side, shift, last);
}

// The outline of the object's faces that face the eye, on the picture:
// their projected corners, or with clipped those of the polygons clipping
// leaves. False when a corner is not finite.
bool front_outline(const topology *top, bool clipped, primary_object &outline) {
  outline.reach_left = outline.reach_top = infinity;
  outline.reach_right = outline.reach_bottom = -infinity;
  for (const face *f = top->faces; f; f = f->next) {
    if (!face_data_of(f).front_facing) continue;
    if (clipped) {
      begin_z_polygon();
      add_face_vertices(f, true, [](const vertex *) {});
      z_clip_polygons();
      widen_outline(outline, z_polygon_list);
      free_z_polygons(z_polygon_list);
      if (outline.reach_left == -infinity) return false;  // a corner not finite
      continue;
    }
    for (const cycle *c = f->cycles; c; c = c->next) {
      for (const directed_edge *d = c->directed_edges; d; d = d->next) {
        const point_data &v = point_data_of(directed_edge_start(d)->point);
        if (!(std::isfinite(v.projected_x) && std::isfinite(v.projected_y))) return false;
        outline.reach_left = std::min(outline.reach_left, v.projected_x);
        outline.reach_right = std::max(outline.reach_right, v.projected_x);
        outline.reach_top = std::min(outline.reach_top, v.projected_y);
        outline.reach_bottom = std::max(outline.reach_bottom, v.projected_y);
      }
    }
  }
  return outline.reach_left <= outline.reach_right && outline.reach_top <= outline.reach_bottom;
}

// An object whose outline's reach spans at most two boxels each way is
// listed in every boxel that its reach meets: a ray that can meet it
// lies within the reach, so its boxel lists it, as the outline's scan
// would have; the rays of the further boxels that the scan would have
// added skip it by its reach anyway. False, with nothing done, for a
// larger outline, one that is not finite, or none.
bool bin_by_rectangle(int object, const topology *top, bool clipped) {
  primary_object outline = objects[size_t(object)];
  if (!front_outline(top, clipped, outline)) return false;
  primary_object reach = outline;
  widen_to_reach(reach);
  const int c0 = boxel_of_point(reach.reach_left, boxel_width, column_shift, columns);
  const int c1 = boxel_of_point(reach.reach_right, boxel_width, column_shift, columns);
  const int r0 = boxel_of_point(reach.reach_top, boxel_height, row_shift, rows);
  const int r1 = boxel_of_point(reach.reach_bottom, boxel_height, row_shift, rows);
  if (c1 - c0 > 1 || r1 - r0 > 1) return false;
  objects[size_t(object)] = outline;
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++) add_to_boxel(object, c, r);
  return true;
}

bool open_surface(const surface *s) {
  switch (s->closure) {
    case closure::open: return true;
    case closure::closed: return false;
  }
  CASE_NOT_HANDLED();
}

// The object goes into every boxel that its bounds' projected outline
// covers or passes near: the faces of the unit square or cube that face
// the eye, carried into camera space by the copy's frame, projected
// (clipped first unless the object is completely visible) and scanned.
void bin_object(int object, bool clipped, const trans &t) {
  primary_object &p = objects[size_t(object)];
  surface *s;
  switch (p.source->bounding_kind) {
    case planar: s = unit_square; break;
    case non_planar: s = unit_cube; break;
    case infinite_planar:
    case infinite_non_planar: return;
    default: CASE_NOT_HANDLED();
  }
  p.reach_left = p.reach_top = infinity;
  p.reach_right = p.reach_bottom = -infinity;
  topology *top = s->topology;
  bind_point_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  load_point_data(top);
  load_face_data(top);  // every face front-facing
  if (!open_surface(s)) {
    if (render_state.projection == orthographic)
      mark_front_faces_parallel(s, t);
    else
      mark_front_faces_perspective(s, t);
  }
  transform_point_data(t);
  if (!clipped) project_point_data_3d();
  if (bin_by_rectangle(object, top, clipped)) return;
  for (const face *f = top->faces; f; f = f->next) {
    if (!face_data_of(f).front_facing) continue;
    begin_z_polygon();
    add_face_vertices(f, clipped, [](const vertex *) {});
    if (clipped) z_clip_polygons();
    bin_projected_polygons(object, z_polygon_list);
    free_z_polygons(z_polygon_list);
  }
}

// The distance from the eye (the camera origin) to the point p + s a + t b
// nearest it when that point lies strictly inside the parallelogram
// (0 < s, t < 1); with b zero, to the segment p + s a. Infinity when the
// foot lies outside or the shape has no extent.
double foot_distance(vec3 p, vec3 a, vec3 b) {
  double aa = vec3_dot(a, a), ab = vec3_dot(a, b), bb = vec3_dot(b, b);
  double pa = -double(vec3_dot(p, a)), pb = -double(vec3_dot(p, b));
  double s, t;
  if (bb == 0) {
    if (!(aa > 0)) return infinity;
    s = pa / aa;
    t = 0;
  } else {
    double det = aa * bb - ab * ab;
    if (!(det > 1e-12 * aa * bb)) return infinity;
    s = (pa * bb - pb * ab) / det;
    t = (pb * aa - pa * ab) / det;
    if (!(t > 0 && t < 1)) return infinity;
  }
  if (!(s > 0 && s < 1)) return infinity;
  double x = p.x + s * a.x + t * b.x, y = p.y + s * a.y + t * b.y, z = p.z + s * a.z + t * b.z;
  return std::sqrt(x * x + y * y + z * z);
}
// The index in paths of path: the last one when they are the same.
int path_index(const ray_hit &path) {
  if (!paths.empty() && same_inst_path(paths.back(), path)) return int(paths.size() - 1);
  ray_hit kept;
  clear_ray_hit(kept);
  copy_hit_path(kept, path);
  paths.push_back(kept);
  return int(paths.size() - 1);
}

// Room for as many more objects as a declaration entered has members, at
// least doubling what is kept when it grows: the objects of a large
// declaration are made without the copies growing by halves would make.
void make_room_for(int members) {
  size_t wanted = objects.size() + size_t(std::max(members, 0));
  if (wanted <= objects.capacity()) return;
  wanted = std::max(wanted, 2 * objects.capacity());
  objects.reserve(wanted);
  ranges.reserve(wanted);
}

// The attributes, shader frames and normal frame are those of a
// declaration instance's copy, and a primitive's are not read.
int make_primary_object(ray_object_inst *source, const ray_hit &path, const attributes &a,
                        const coord_axes &s, const coord_axes &sn, const coord_axes &frame,
                        const coord_axes &normal_frame, float depth) {
  primary_object p;
  p.source = source;
  p.copy = -1;
  if (source->kind == 0) {
    ray_object_inst *copy = new_ray_object_inst();
    copy_ray_object_inst(copy, *source);  // the declaration shared with the source
    copy->next = nullptr;
    copy->object_frame = frame;
    set_inst_attributes(copy, a);
    set_inst_normal_frame(copy, normal_frame);
    set_inst_shader_frames(copy, s, sn);
    p.copy = int(copies.size());
    copies.push_back(copy);
  }
  p.quick = primary_general;
  if (source->kind != 0) {
    if (is_whole_sphere(source))
      p.quick = primary_whole_sphere;
    else if (source->kind == int(primitive_kind::plane))
      p.quick = primary_plane;
  }
  p.to_object = frame.inverse;
  for (int i = 0; i < 3; i++) p.to_object_alignment[i] = frame.inverse_alignment[i];
  p.path = path_index(path);
  p.depth = depth;
  p.reach_left = p.reach_top = -infinity;
  p.reach_right = p.reach_bottom = infinity;
  objects.push_back(p);
  ranges.push_back(no_boxels);
  return int(objects.size() - 1);
}

// The distance from the eye to the nearest point of the surface of
// bounds b (camera space) whose nearest point lies depth away: depth
// itself, or, with the eye inside a box, the distance to the nearest of
// its face planes.
double nearest_surface_distance(const bounds &b, float depth) {
  if (depth > 0 || b.bounding_kind != non_planar) return depth;
  const int axis_bits[3] = {4, 2, 1};
  double nearest = infinity;
  for (int k = 0; k < 3; k++) {
    int u = axis_bits[(k + 1) % 3], v = axis_bits[(k + 2) % 3];
    for (int side : {0, axis_bits[k]}) {
      vec3 origin = b.corners[side];
      vec3 n = vec3_cross(vec3_subtract(b.corners[side | u], origin),
                          vec3_subtract(b.corners[side | v], origin));
      double length = vec3_length(n);
      if (!(length > 0)) return 0;
      nearest = std::min(nearest, std::fabs(double(vec3_dot(n, origin))) / length);
    }
  }
  return nearest;
}

// The part of a pixel by which the binned outline of an object may lie
// off its true place, and the boxels and the reach around it still hold
// every ray that meets it.
constexpr double outline_error_share = 0.25;

// Whether the projected outline of bounds b (camera space), nearest point
// depth away, is held well within a pixel. Clipping counts a point within
// clip_tolerance of a side plane of the view as outside, and the corners
// and the points clipped are rounded to floats; at the outline's nearest
// depth both must stay far below the width of a pixel there, which is
// nearest depth over the scale of pixels per unit at distance 1 (towards
// the picture's corners, where a wide view's pixels are seen at a slant,
// over the picture's half diagonal instead). An object too near the eye
// for that, or a view as narrow as that of a field of view of nearly 0 or
// 360 degrees, whose pixels are narrower than the tolerance at every
// ordinary depth, is tested for every pixel instead of being binned, and
// its visibility is not judged by the same tests.
bool outline_holds(const bounds &b, float depth) {
  double far = 0;
  for (int i = 0; i < (b.bounding_kind == planar ? 4 : 8); i++)
    far = std::max(far, double(vec3_length(b.corners[i])));
  double error = double(clip_tolerance) + std::ldexp(far, -22);
  double scale = std::max(double(projection_scale) * pixel_aspect, double(vertical_scale));
  double half_diagonal = 0.5 * double(picture_diagonal);
  double pixels_per_unit = std::sqrt(scale * scale + half_diagonal * half_diagonal);
  return error * pixels_per_unit <= outline_error_share * nearest_surface_distance(b, depth);
}

void add_inst_to_boxels(ray_object_inst *inst, int v, ray_hit &path, const attributes &outer,
                        coord_axes s, coord_axes sn, const coord_axes &parent,
                        const coord_axes &parent_normals) {
  coord_axes frame = inst->object_frame;
  axes_xform_axes(frame, parent);
  bool infinite = unbounded(inst->bounding_kind);
  bool holds_plane = inst->kind == 0 && inst->decl && inst->decl->has_plane;
  // The bounds lie in the declaration's space: carried to the camera.
  bounds placed = inst_bounds(inst);
  if (!infinite) xform_bounds(placed, parent);
  float depth = primary_object_depth(placed, frame);
  bool outlined = infinite || outline_holds(placed, depth);
  if (infinite || !outlined) {
    v = partially_visible;
  } else if (v != completely_visible) {
    v = box_visibility(placed);
  }
  if (v == completely_invisible && !holds_plane) return;
  int p;
  if (inst->kind == 0) {
    // Only a declaration instance's members and copy read its merged
    // attributes and its shader and normal frames.
    trans t = frame.trans;
    bool small = !infinite && apparent_size(placed.bounding_kind, t.origin, t.X_axis, t.Y_axis,
                                            t.Z_axis) < 0.5f;
    coord_axes normal_frame = inst_normal_frame(inst);
    axes_xform_axes(normal_frame, parent_normals);
    attributes merged = *inst->attributes;
    merge_attributes(merged, outer);
    if (inst->attributes->shader) {
      s = inst_shader_frame(inst);
      sn = inst_shader_normal_frame(inst);
    }
    if (!small) {
      if (!inst->decl) return;
      make_room_for(inst->decl->member_count);
      push_ray_hit_path(path, inst);
      for (ray_object_inst *m = inst->decl->first; m; m = m->next)
        add_inst_to_boxels(m, v, path, merged, s, sn, frame, normal_frame);
      path.path_count--;
      return;
    }
    p = make_primary_object(inst, path, merged, s, sn, frame, normal_frame, depth);
  } else {
    p = make_primary_object(inst, path, outer, s, sn, frame, frame, depth);
  }
  if (infinite || holds_plane || !outlined)
    always.push_back(p);
  else
    bin_object(p, v != completely_visible, frame.trans);
}
}  // namespace

float primary_object_depth(const bounds &b, const coord_axes &axes) {
  int count;
  switch (b.bounding_kind) {
    case planar: count = 4; break;
    case non_planar: {
      vec3 eye_point = vec3_zero;
      axes_unxform_point(eye_point, axes);
      if (std::fabs(eye_point.x) <= 1 && std::fabs(eye_point.y) <= 1 && std::fabs(eye_point.z) <= 1)
        return 0;
      count = 8;
      break;
    }
    case infinite_planar:
    case infinite_non_planar: return infinity;
    default: CASE_NOT_HANDLED();
  }
  // The nearest point lies at a corner, or inside an edge, or inside a
  // face; each candidate is the distance to a point of the bounds.
  double nearest = infinity;
  for (int i = 0; i < count; i++) nearest = std::min(nearest, double(vec3_length(b.corners[i])));
  // Corner 4i + 2j + k (the square's corners 2i + j): an edge joins
  // corners that differ in one bit, a face holds the corners that agree
  // in one bit.
  for (int bit = 1; bit < count; bit <<= 1) {
    for (int c = 0; c < count; c++) {
      if (c & bit) continue;
      vec3 edge = vec3_subtract(b.corners[c | bit], b.corners[c]);
      nearest = std::min(nearest, foot_distance(b.corners[c], edge, vec3_zero));
    }
  }
  if (count == 4) {
    vec3 origin = b.corners[0];
    nearest = std::min(nearest, foot_distance(origin, vec3_subtract(b.corners[2], origin),
                                              vec3_subtract(b.corners[1], origin)));
  } else {
    const int axis_bits[3] = {4, 2, 1};
    for (int k = 0; k < 3; k++) {
      int held = axis_bits[k], u = axis_bits[(k + 1) % 3], v = axis_bits[(k + 2) % 3];
      for (int side : {0, held}) {
        vec3 origin = b.corners[side];
        nearest = std::min(nearest, foot_distance(origin, vec3_subtract(b.corners[side | u], origin),
                                                  vec3_subtract(b.corners[side | v], origin)));
      }
    }
  }
  // Rounding must not put the bound beyond a hit on the nearest face.
  return float(nearest * (1 - 1e-5));
}

void reset_boxels() {
  boxel_width = boxel_height = 8;
  boxel_list_cap = default_boxel_list_cap;
  objects.clear();
  copies.clear();
  paths.clear();
  entries.clear();
  heads.clear();
  always.clear();
  listings.clear();
  listing_object = -1;
  counts.clear();
  last_listed.clear();
  crowded_flags.clear();
  crowded_objects.clear();
  crowded_runs.clear();
  ranges.clear();
  columns = rows = 0;
  sides_by_shifts = false;
  column_shift = row_shift = 0;
  boxels_made = 0;
  boxel_view_axes = identity_coord_axes;
  // The edge records went back with the z buffer's pool at its reset.
  edge_table.clear();
  lowest_row = no_rows;
  highest_row = -1;
  active_edges = nullptr;
  unit_square = unit_cube = nullptr;
}

void make_boxels(ray_object_inst *top, trans view) {
  free_boxels();
  boxel_view_axes = make_coord_axes(view);
  columns = picture_width / boxel_width + 1;
  rows = picture_height / boxel_height + 1;
  sides_by_shifts =
      std::has_single_bit(unsigned(boxel_width)) && std::has_single_bit(unsigned(boxel_height));
  column_shift = std::countr_zero(unsigned(boxel_width));
  row_shift = std::countr_zero(unsigned(boxel_height));
  size_t boxels = size_t(columns + 1) * size_t(rows + 1);
  heads.assign(boxels, -1);
  counts.assign(boxels, 0);
  last_listed.assign(boxels, -1);
  crowded_flags.assign(boxels, 0);
  listings.clear();
  listing_object = -1;
  edge_table.assign(size_t(std::max(picture_height, 0)) + 1, nullptr);
  lowest_row = no_rows;
  highest_row = -1;
  active_edges = nullptr;
  unit_square = parallelogram_b_rep();
  unit_cube = block_b_rep();
  if (top) {
    ray_hit path;
    clear_ray_hit(path);
    add_inst_to_boxels(top, partially_visible, path, default_attributes, identity_coord_axes,
                       identity_coord_axes, boxel_view_axes, boxel_view_axes);
  }
  fill_boxel_lists();
  // Every scan hands its edges back; the table lives only while binning.
  edge_table.clear();
  unit_square = unit_cube = nullptr;
  boxels_made = 1;
}

void free_boxels() {
  if (!boxels_made) return;
  for (ray_object_inst *&copy : copies) recycle_ray_object_inst(copy);
  copies.clear();
  objects.clear();
  paths.clear();
  ranges.clear();
  entries.clear();
  always.clear();
  std::fill(heads.begin(), heads.end(), -1);
  std::fill(crowded_flags.begin(), crowded_flags.end(), 0);
  crowded_objects.clear();
  crowded_runs.clear();
  boxels_made = 0;
}

int boxel_columns() { return columns; }
int boxel_rows() { return rows; }

int boxel_at(int column, int row) {
  return head_at(std::clamp(column, 0, columns), std::clamp(row, 0, rows));
}

bool boxel_crowded(int column, int row) {
  if (crowded_flags.empty()) return false;
  return crowded_flags[boxel_index(std::clamp(column, 0, columns), std::clamp(row, 0, rows))] != 0;
}

boxel_entry boxel_entry_at(int index) {
  const int object = entries[size_t(index)];
  return boxel_entry{object, object >= 0 && entries[size_t(index) + 1] >= 0 ? index + 1 : -1};
}
primary_object &primary_object_at(int index) { return objects[size_t(index)]; }
int always_tested_count() { return int(always.size()); }
int primary_object_count() { return int(objects.size()); }

const ray_hit &primary_object_path(const primary_object &p) { return paths[size_t(p.path)]; }

coord_axes primary_object_frame(const primary_object &p) {
  const ray_hit &path = paths[size_t(p.path)];
  coord_axes parent = boxel_view_axes;
  for (int i = 0; i <= path.path_count; i++) {
    coord_axes frame = i < path.path_count ? path.path[i]->object_frame : p.source->object_frame;
    axes_xform_axes(frame, parent);
    parent = frame;
  }
  return parent;
}

bounds primary_object_bounds(const primary_object &p) {
  bounds b;
  set_bounds(b, p.source->bounding_kind, primary_object_frame(p).trans);
  return b;
}

namespace {
// Whether a camera ray starts at the eye, the camera origin: every
// perspective ray does. Carrying such a ray's origin by a frame adds no
// term (each component is 0), so it comes back as the frame's origin.
bool from_eye(const ray &r) { return r.origin.x == 0 && r.origin.y == 0 && r.origin.z == 0; }

// intersect_object_placed of a primitive's object, the ray carried as
// that carries it: from the eye, the origin taken as it comes and the
// direction carried alone.
surface_hit test_primitive(const primary_object &p, const ray &camera_ray, bool eye) {
  if (eye) {
    ray object_ray;
    object_ray.origin = p.to_object.origin;
    if (carry_finite_vector(camera_ray.direction, p.to_object, object_ray.direction))
      return intersect_carried_ray(p.source, object_ray);
  }
  return intersect_object_placed(p.source, p.to_object, p.to_object_alignment, camera_ray);
}

float object_hit(const primary_object &p, ray_hit &hit, const ray &camera_ray, bool eye,
                 double limit) {
  const ray_hit &path = paths[size_t(p.path)];
  if (p.copy < 0) {
    // As the walk tests a primitive: only a distance strictly below the
    // limit is a hit.
    if (ray_counting) count_intersection_test();
    surface_hit s = test_primitive(p, camera_ray, eye);
    if (!(s.t < float(limit))) return infinity;
    hit.inst = p.source;
    hit.origin_point = nullptr;
    set_hit_surface(hit, s);
    copy_hit_path(hit, path);
    return s.t;
  }
  // The walk reads only the instance and the path; a hit writes the rest,
  // and below the copy the path it names is the source's own.
  hit.inst = copies[size_t(p.copy)];
  copy_hit_path(hit, path);
  float t = ray_hit_inst(hit, camera_ray, limit);
  if (!(t < infinity)) return t;
  hit.path[path.path_count] = p.source;
  return t;
}

// A camera ray carried back to the world into r, as axes_unxform_ray
// carries it.
[[gnu::always_inline]] inline void camera_ray_to_world(const ray &camera, ray &r, bool eye) {
  const trans &to_world = boxel_view_axes.inverse;
  // The direction is stored as carry_finite_vector stores it, and the
  // origin by itself: the shading reads each back whole at once.
  if (eye && carry_finite_vector(camera.direction, to_world, r.direction)) {
    r.origin = to_world.origin;
    return;
  }
  r = camera;
  axes_unxform_ray(r, boxel_view_axes);
}

// object_hit of a whole sphere or a plane (p.quick) for a camera ray from
// the eye, the limit the float best: the same steps inline, the object
// ray carried as test_primitive carries it and the test that
// intersect_carried_ray chooses made at once. A direction whose carry is
// not finite takes object_hit.
[[gnu::always_inline]] inline float quick_object_hit(const primary_object &p, ray_hit &hit,
                                                     const ray &camera_ray, float best) {
  ray object_ray;
  if (!carry_finite_vector(camera_ray.direction, p.to_object, object_ray.direction))
    return object_hit(p, hit, camera_ray, true, best);
  if (ray_counting) count_intersection_test();
  object_ray.origin = p.to_object.origin;
  const float t = p.quick == primary_whole_sphere
                      ? intersect_whole_sphere(entering, object_ray.origin, object_ray.direction)
                      : intersect_plane(object_ray.origin, object_ray.direction);
  if (!(t < best)) return infinity;
  hit.inst = p.source;
  hit.origin_point = nullptr;
  hit.face = nullptr;
  hit.object_ray = object_ray;
  hit.triangle = nullptr;
  hit.u = hit.v = 0;
  copy_hit_path(hit, paths[size_t(p.path)]);
  return t;
}

}  // namespace

float primary_object_hit(primary_object &p, ray_hit &hit, ray camera_ray, double limit) {
  return object_hit(p, hit, camera_ray, from_eye(camera_ray), limit);
}

float quick_primary_object_hit(primary_object &p, ray_hit &hit, const ray &camera_ray,
                               float limit) {
  if (p.quick == primary_general || !from_eye(camera_ray))
    return object_hit(p, hit, camera_ray, from_eye(camera_ray), limit);
  return quick_object_hit(p, hit, camera_ray, limit);
}

namespace {
template <bool sample>
[[gnu::always_inline]] inline float cast_camera_ray(ray &r, ray_hit &hit, int x, int y, float fx,
                                                    float fy) {
  int column = boxel_of(x, boxel_width, column_shift, columns);
  int row = boxel_of(y, boxel_height, row_shift, rows);
  int first = head_at(column, row);
  if (ray_counting) count_ray(counted_ray::camera);
  if (first < 0 && always.empty()) return infinity;
  // Bins are made for perspective pictures only. The tests read the ray
  // from here, not from r, which the hits they write might alias.
  ray camera;
  if constexpr (sample)
    camera = screen_ray_perspective(fx - float(picture_center_x), float(picture_center_y) - fy);
  else
    camera = pixel_ray_perspective(x, y);
  camera.direction = vec3_normalize(camera.direction);
  // A perspective ray starts at the eye: its origin is made zero.
  constexpr bool eye = true;
  float best = infinity;
  ray_hit scratch;
  // The point of the picture the ray passes through.
  const float px = sample ? fx : float(x), py = sample ? fy : float(y);
  auto outside = [&](const primary_object &p) {
    return px < p.reach_left || px > p.reach_right || py < p.reach_top || py > p.reach_bottom;
  };
  auto test = [&](int index) __attribute__((always_inline)) {
    primary_object &p = objects[size_t(index)];
    if (p.quick != primary_general) {
      float t = quick_object_hit(p, hit, camera, best);
      if (t < best) best = t;
      return;
    }
    if (p.copy < 0) {
      // A primitive's test writes the hit only when it is nearer: in place.
      float t = object_hit(p, hit, camera, eye, best);
      if (t < best) best = t;
      return;
    }
    float t = object_hit(p, scratch, camera, eye, best);
    if (t < best) {
      best = t;
      copy_ray_hit(hit, scratch);
    }
  };
  if (crowded_flags.empty() || !crowded_flags[boxel_index(column, row)]) {
    for (int e = first, index; e >= 0 && (index = entries[size_t(e)]) >= 0; e++) {
      const primary_object &p = objects[size_t(index)];
      if (!(p.depth < best)) break;
      if (!outside(p)) test(index);
    }
  } else {
    const crowded_run &run =
        crowded_runs[size_t(row) * size_t(crowded_blocks_per_row()) + size_t(column / crowded_block_width)];
    for (int k = run.first; k < run.end; k++) {
      const crowded_object &c = crowded_objects[size_t(k)];
      if (!(c.depth < best)) break;
      if (c.holds(column, row) && !outside(objects[size_t(c.object)])) test(c.object);
    }
  }
  for (int index : always) test(index);
  if (best < infinity)
    camera_ray_to_world(camera, r, eye);
  else
    r = camera;
  return best;
}
}  // namespace

float cast_pixel_ray(ray &r, ray_hit &hit, int x, int y) {
  return cast_camera_ray<false>(r, hit, x, y, 0, 0);
}

float cast_sample_ray(ray &r, ray_hit &hit, float fx, float fy) {
  return cast_camera_ray<true>(r, hit, int(fx), int(fy), fx, fy);
}
