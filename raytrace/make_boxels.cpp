// Screen bins for the primary rays of a perspective picture.
#include "raytrace/make_boxels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/error_stops.h"
#include "display/picture_geometry.h"
#include "raytrace/intersect.h"
#include "raytrace/walk_voxels.h"
#include "scene/attributes.h"
#include "scene/bounds.h"
#include "scene/project.h"
#include "zrender/visibility.h"

int boxel_width = 8, boxel_height = 8;
unsigned char boxels_made;
coord_axes boxel_view_axes;

namespace {
// Kept for the run so that later pictures reuse their storage.
std::vector<primary_object> objects;
std::vector<boxel_entry> entries;
std::vector<int> heads;   // (columns + 1) x (rows + 1) list heads
std::vector<int> always;  // indices of the always-tested objects
int columns, rows;

bool unbounded(int kind) { return kind == infinite_planar || kind == infinite_non_planar; }

// A distance from the eye (the camera origin) that no point of the bounds
// is nearer than: the distance to the corners' centre less the farthest
// corner's distance from that centre, at least 0. A boxel's objects are
// tested in this order, and the test stops at the first that cannot be
// nearer than the hit found.
float bounds_depth(const bounds &b) {
  if (unbounded(b.bounding_kind)) return infinity;
  int count = b.bounding_kind == planar ? 4 : 8;
  vec3 centre = vec3_zero;
  for (int i = 0; i < count; i++) centre = vec3_add(centre, b.corners[i]);
  centre = vec3_scale(centre, 1.0 / count);
  float radius = 0;
  for (int i = 0; i < count; i++)
    radius = std::max(radius, vec3_length(vec3_subtract(b.corners[i], centre)));
  return std::max(0.0f, vec3_length(centre) - radius);
}

void add_to_boxel(int object, int column, int row) {
  int &head = heads[size_t(column) + size_t(row) * size_t(columns + 1)];
  float depth = objects[size_t(object)].depth;
  int previous = -1, at = head;
  while (at >= 0 && objects[size_t(entries[size_t(at)].object)].depth < depth) {
    previous = at;
    at = entries[size_t(at)].next;
  }
  if (at >= 0 && entries[size_t(at)].object == object) return;
  // Linked by index: the pool may move as it grows.
  entries.push_back(boxel_entry{object, at});
  int added = int(entries.size() - 1);
  if (previous < 0)
    head = added;
  else
    entries[size_t(previous)].next = added;
}

// Every boxel that a ray through the projected box may start in: the
// rectangle around the projected corners, widened by a pixel for the
// rays' and samples' offsets within their pixels and clamped to the
// array. A box reaching behind the eye covers the whole picture.
void bin_object(int object) {
  const bounds &b = objects[size_t(object)].copy->bounds;
  int count = b.bounding_kind == planar ? 4 : 8;
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  bool behind = false;
  for (int i = 0; i < count; i++) {
    vec3 c = b.corners[i];
    if (!(c.y > 1e-6f)) {
      behind = true;
      break;
    }
    vec3 p = project_point_depth(c);
    x0 = std::min(x0, double(p.x));
    x1 = std::max(x1, double(p.x));
    y0 = std::min(y0, double(p.y));
    y1 = std::max(y1, double(p.y));
  }
  int c0 = 0, c1 = columns, r0 = 0, r1 = rows;
  if (!behind) {
    auto cell = [](double v, int size, int top) {
      double c = std::floor(v / size);
      return int(std::clamp(c, 0.0, double(top)));
    };
    if (x1 + 2 < 0 || y1 + 2 < 0 || x0 - 2 > picture_width || y0 - 2 > picture_height) return;
    c0 = cell(x0 - 2, boxel_width, columns);
    c1 = cell(x1 + 2, boxel_width, columns);
    r0 = cell(y0 - 2, boxel_height, rows);
    r1 = cell(y1 + 2, boxel_height, rows);
  }
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++) add_to_boxel(object, c, r);
}

int make_primary_object(const ray_object_inst *source, const ray_hit &path, const attributes &a,
                        const coord_axes &s, const coord_axes &sn, const coord_axes &frame,
                        const coord_axes &normal_frame, const bounds &placed) {
  ray_object_inst *copy = new_ray_object_inst();
  *copy = *source;  // kind data, mesh data and master shared with the source
  copy->next = nullptr;
  copy->attributes = a;
  copy->shader_frame = s;
  copy->shader_normal_frame = sn;
  copy->object_frame = frame;
  copy->normal_frame = normal_frame;
  copy->last_ray = ray{};
  copy->last_generation = ray_database_generation - 1;
  copy->last_t = 0;
  copy->last_limit = 0;
  clear_ray_hit(copy->last_hit);
  copy->bounds = placed;
  primary_object p;
  p.copy = copy;
  p.hit = path;
  p.hit.inst = const_cast<ray_object_inst *>(source);
  p.hit.face = nullptr;
  p.hit.origin_point = nullptr;
  p.depth = bounds_depth(placed);
  objects.push_back(p);
  return int(objects.size() - 1);
}

void add_inst_to_boxels(ray_object_inst *inst, int v, ray_hit &path, const attributes &outer,
                        coord_axes s, coord_axes sn, const coord_axes &parent,
                        const coord_axes &parent_normals) {
  coord_axes frame = inst->object_frame;
  axes_xform_axes(frame, parent);
  coord_axes normal_frame = inst->normal_frame;
  axes_xform_axes(normal_frame, parent_normals);
  bool infinite = unbounded(inst->bounds.bounding_kind);
  bool holds_plane = inst->kind == 0 && inst->decl && inst->decl->has_plane;
  // The bounds are kept in the declaration's space: carried to the camera.
  bounds placed = inst->bounds;
  if (!infinite) xform_bounds(placed, parent);
  if (infinite) {
    v = partially_visible;
  } else if (v != completely_visible) {
    v = box_visibility(placed);
  }
  if (v == completely_invisible && !holds_plane) return;
  trans t = frame.trans;
  bool small = !infinite && apparent_size(placed.bounding_kind, t.origin, t.X_axis, t.Y_axis,
                                          t.Z_axis) < 0.5f;
  attributes merged = inst->attributes;
  merge_attributes(merged, outer);
  if (inst->attributes.shader) {
    s = inst->shader_frame;
    sn = inst->shader_normal_frame;
  }
  if (inst->kind == 0 && !small) {
    if (!inst->decl) return;
    push_ray_hit_path(path, inst);
    for (ray_object_inst *m = inst->decl->first; m; m = m->next)
      add_inst_to_boxels(m, v, path, merged, s, sn, frame, normal_frame);
    path.path_count--;
    return;
  }
  int p = make_primary_object(inst, path, merged, s, sn, frame, normal_frame, placed);
  if (infinite || holds_plane)
    always.push_back(p);
  else
    bin_object(p);
}
}  // namespace

void reset_boxels() {
  boxel_width = boxel_height = 8;
  objects.clear();
  entries.clear();
  heads.clear();
  always.clear();
  columns = rows = 0;
  boxels_made = 0;
  boxel_view_axes = identity_coord_axes;
}

void make_boxels(ray_object_inst *top, trans view) {
  free_boxels();
  boxel_view_axes = make_coord_axes(view);
  columns = picture_width / boxel_width + 1;
  rows = picture_height / boxel_height + 1;
  heads.assign(size_t(columns + 1) * size_t(rows + 1), -1);
  if (top) {
    ray_hit path;
    clear_ray_hit(path);
    add_inst_to_boxels(top, partially_visible, path, default_attributes, identity_coord_axes,
                       identity_coord_axes, boxel_view_axes, boxel_view_axes);
  }
  boxels_made = 1;
}

void free_boxels() {
  if (!boxels_made) return;
  for (primary_object &p : objects) recycle_ray_object_inst(p.copy);
  objects.clear();
  entries.clear();
  always.clear();
  std::fill(heads.begin(), heads.end(), -1);
  boxels_made = 0;
}

int boxel_columns() { return columns; }
int boxel_rows() { return rows; }

int boxel_at(int column, int row) {
  if (heads.empty()) return -1;
  column = std::clamp(column, 0, columns);
  row = std::clamp(row, 0, rows);
  return heads[size_t(column) + size_t(row) * size_t(columns + 1)];
}

const boxel_entry &boxel_entry_at(int index) { return entries[size_t(index)]; }
primary_object &primary_object_at(int index) { return objects[size_t(index)]; }
int always_tested_count() { return int(always.size()); }
int always_tested_at(int i) { return always[size_t(i)]; }
int primary_object_count() { return int(objects.size()); }

float primary_object_hit(primary_object &p, ray_hit &hit, ray camera_ray, double limit) {
  copy_ray_hit(hit, p.hit);
  hit.inst = p.copy;
  float t = ray_hit_inst(hit, camera_ray, limit);
  if (!(t < infinity)) return t;
  if (p.copy->kind != 0) {
    hit.inst = p.hit.inst;
    hit.path_count = p.hit.path_count;
    for (int i = 0; i < p.hit.path_count; i++) hit.path[i] = p.hit.path[i];
  } else {
    hit.path[p.hit.path_count] = p.hit.inst;
  }
  return t;
}

namespace {
float cast_camera_ray(ray &r, ray_hit &hit, int x, int y, bool sample, float fx, float fy) {
  int first = boxel_at(x / boxel_width, y / boxel_height);
  if (first < 0 && always.empty()) return infinity;
  r = sample ? screen_ray(fx - float(picture_center_x), float(picture_center_y) - fy)
             : pixel_ray(x, y);
  r.direction = vec3_normalize(r.direction);
  closest_hit_t = infinity;
  same_origin_rule = 0;
  origin_face = nullptr;
  origin_point = nullptr;
  float best = infinity;
  ray_hit scratch;
  auto test = [&](int index) {
    float t = primary_object_hit(objects[size_t(index)], scratch, r, best);
    if (t < best) {
      best = t;
      copy_ray_hit(hit, scratch);
    }
  };
  for (int e = first; e >= 0; e = entries[size_t(e)].next) {
    int index = entries[size_t(e)].object;
    if (!(objects[size_t(index)].depth < best)) break;
    test(index);
  }
  for (int index : always) test(index);
  if (best < infinity) axes_unxform_ray(r, boxel_view_axes);
  return best;
}
}  // namespace

float cast_pixel_ray(ray &r, ray_hit &hit, int x, int y) {
  return cast_camera_ray(r, hit, x, y, false, 0, 0);
}

float cast_sample_ray(ray &r, ray_hit &hit, float fx, float fy) {
  return cast_camera_ray(r, hit, int(fx), int(fy), true, fx, fy);
}
