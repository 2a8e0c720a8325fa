// The object octree over a declaration's members.

#include "raytrace/make_voxels.h"

#include "platform/frame_pump.h"
#include "base/error_stops.h"
#include "base/record_blocks.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/traced_meshes.h"
#include "scene/geometry/triangles.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/geometry.h"
#include "scene/preview.h"
#include "scene/ray_objects.h"
#include "scene/shading_hooks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "raytrace/face_voxels.h"
#include "raytrace/octree.h"
#include "raytrace/plane_index.h"
#include "raytrace/tri_voxels.h"
#include "raytrace/voxel_display.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace {

record_pool<voxel> object_voxel_pool;
// While an octree is built: the box around each member's bounds in the
// declaration's space (all of space for the unbounded kinds), by the
// member's serial, which the building reads in place of the bounds'
// corners.
// With it, whether every corner of that box is a corner of the bounds, as
// for a box along the axes.
struct member_box {
  extent_box box;
  bool corners_are_bounds;
};
std::vector<member_box> member_extents;
const member_box &member_box_of(const ray_object_inst *m) {
  return member_extents[size_t(m->serial)];
}
const extent_box &extent_of(const ray_object_inst *m) { return member_box_of(m).box; }

// Some face of b has all of a strictly beyond it.
bool extents_apart(const extent_box &a, const extent_box &b) {
  return a.right < b.left || a.left > b.right || a.back < b.front || a.front > b.back ||
         a.top < b.bottom || a.bottom > b.top;
}

// a reaches strictly beyond every face of b: as bounds_cover_extent finds
// of bounds whose corners a is the box around.
bool extent_covers(const extent_box &a, const extent_box &b) {
  return a.left < b.left && a.right > b.right && a.front < b.front && a.back > b.back &&
         a.bottom < b.bottom && a.top > b.top;
}

// a lies within b, faces included, as extent_contains finds of a point.
bool extent_within(const extent_box &a, const extent_box &b) {
  return b.left <= a.left && a.right <= b.right && b.front <= a.front && a.back <= b.back &&
         b.bottom <= a.bottom && a.top <= b.top;
}

// On each axis an end of a lies within b, faces included: a corner of a
// lies in b, as extent_contains finds of a point.
bool corner_within(const extent_box &a, const extent_box &b) {
  auto end_within = [](float low, float high, float from, float to) {
    return (from <= low && low <= to) || (from <= high && high <= to);
  };
  return end_within(a.left, a.right, b.left, b.right) &&
         end_within(a.front, a.back, b.front, b.back) &&
         end_within(a.bottom, a.top, b.bottom, b.top);
}

// Every corner of box e is one of the bounds' corners: each corner of the
// bounds is at an end of e on every axis, and together they stand at all
// of e's corners (those that differ only along an axis on which e is flat
// are one).
bool box_corners_are_bounds_corners(const extent_box &e, const bounds &b) {
  const int corners = b.bounding_kind == planar ? 4 : 8;
  const unsigned flat = (e.left == e.right ? 4u : 0u) | (e.front == e.back ? 2u : 0u) |
                        (e.bottom == e.top ? 1u : 0u);
  auto at_end = [](float v, float low, float high) { return v == low || v == high; };
  unsigned found = 0;
  for (int k = 0; k < corners; k++) {
    const vec3 &c = b.corners[k];
    if (!at_end(c.x, e.left, e.right) || !at_end(c.y, e.front, e.back) ||
        !at_end(c.z, e.bottom, e.top))
      return false;
    const unsigned corner = (c.x == e.right ? 4u : 0u) | (c.y == e.back ? 2u : 0u) |
                            (c.z == e.top ? 1u : 0u);
    found |= 1u << (corner & ~flat);
  }
  unsigned wanted = 0;
  for (unsigned corner = 0; corner < 8; corner++) wanted |= 1u << (corner & ~flat);
  return found == wanted;
}

// The box around the bounds' corners; all of space for the unbounded kinds.
extent_box bounds_box(const bounds &b) {
  int corners;
  switch (b.bounding_kind) {
    case planar: corners = 4; break;
    case non_planar: corners = 8; break;
    default:
      return extent_box{-infinity, infinity, -infinity, infinity, -infinity, infinity};
  }
  vec3 low = b.corners[0], high = b.corners[0];
  for (int i = 1; i < corners; i++) {
    const vec3 &c = b.corners[i];
    low = vec3{std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
    high = vec3{std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
  }
  return extent_box{low.x, high.x, low.y, high.y, low.z, high.z};
}

struct object_policy {
  using item = ray_object_inst *;
  static item *&items(voxel *leaf) { return leaf->leaf.items.objects; }
  // Boxes apart are exactly what the corners' test would find apart:
  // every corner beyond one face. A box within the child's has every
  // corner of the bounds in the child, and a box whose corners are the
  // bounds' has one there when one of its own lies in the child's box:
  // which is the first thing the corners' test looks for.
  static bool meets(const ray_object_inst *m, const voxel *child) {
    const member_box &member = member_box_of(m);
    const extent_box &e = member.box;
    const extent_box &box = child->leaf.box;
    if (extents_apart(e, box)) return false;
    if (extent_within(e, box)) return true;
    if (member.corners_are_bounds && corner_within(e, box)) return true;
    return bounds_meet_extent(box, inst_bounds(m), m->object_frame);
  }
  static bool crowded(const voxel *leaf) { return object_voxel_crowded(leaf); }
  static unsigned char split_axes(const voxel *leaf) { return object_split_axes(leaf); }
  static constexpr int max_level = object_voxel_max_level;
  static record_pool<voxel> &voxels() { return object_voxel_pool; }
  // The cells are drawn down to the depth of the face octrees: finer ones
  // are a blur of lines on the screen, and a field of many members has
  // millions of them.
  static void split_done(const voxel *leaf) {
    poll_events();
    if (leaf->level < voxel_max_level) update_voxel_display();
  }
  static void draw(const voxel *cell) {
    if (cell->level <= voxel_max_level) draw_voxel(cell);
  }
};

using object_octree = octree_builder<object_policy>;

// The grid resolution the faceted data now kept was made at; 0: none kept.
int faceted_data_resolution;

primitive_kind kind_of(const ray_object_inst *m) { return primitive_kind(m->kind); }

// The kinds traced through a faceted surface while facets is on.
bool is_faceted_kind(primitive_kind kind) {
  switch (kind) {
    case primitive_kind::sphere: case primitive_kind::cylinder: case primitive_kind::cone:
    case primitive_kind::paraboloid: case primitive_kind::hyperboloid1:
    case primitive_kind::hyperboloid2: case primitive_kind::torus: case primitive_kind::blob:
      return true;
    default:
      return false;
  }
}

// The kinds whose unswept members share one faceted record per kind.
bool is_shared_kind(primitive_kind kind) {
  return kind == primitive_kind::sphere || kind == primitive_kind::cylinder ||
         kind == primitive_kind::paraboloid;
}

bool full_turn(float start, float end) { return start == 0 && end == 360; }

// The member's ray structures exist; a polygon's are its triangles (or
// its surface when it has none), a faceted member's its face octree.
bool has_ray_structures(const ray_object_inst *m) {
  const ray_mesh_data *r = m->mesh_data;
  return r && (r->face_octree || r->triangle_octree || r->triangles || r->surface || r->traced);
}

// The preview's item after item, none past the end.
view_object_inst *next_item(view_object_inst *item) { return item ? item->next : nullptr; }

surface *item_surface(view_object_inst *item) {
  return item && !item->borrowed && item->surfaces ? add_surface_reference(item->surfaces)
                                                   : nullptr;
}

// The normals, tangents and triangles of a polygon, mesh or volume surface.
void prepare_triangles(ray_mesh_data *r) {
  surface *s = r->surface;
  bind_point_geometries(s, s->geometry);
  bind_vertex_geometries(s, s->geometry);
  bind_face_geometries(s, s->geometry);
  if (!s->geometry->face_normals_valid) compute_face_normals(s);
  if (!s->geometry->vertex_normals_valid) compute_vertex_normals(s);
  if (!s->geometry->tangents_valid) compute_vertex_tangents(s);
  r->triangles = triangulate_surface(s);
}

ray_mesh_data *own_mesh_data(ray_object_inst *m) {
  if (!m->mesh_data) m->mesh_data = new_ray_mesh_data();
  return m->mesh_data;
}

coord_axes normal_axes(const trans &t) {
  trans n = normal_trans(t);
  return make_coord_axes(n);
}

// A volume member's frames and bounds once its frame includes the extent
// frame of its normalised surface.
void set_volume_frames(ray_object_inst *m, const coord_axes &frame, const coord_axes &shader) {
  m->object_frame = frame;
  set_inst_normal_frame(m, normal_axes(frame.trans));
  set_inst_shader_frames(m, shader, normal_axes(shader.trans));
  m->bounding_kind = non_planar;
  m->extent_frame_applied = true;
}

// A normalised point goes through the extent frame first, then through the
// member's frame. Copies made by flattening before their master's surface
// was built get the extent frame here too; later copies inherit it.
void place_in_extent_frame(ray_object_inst *m) {
  const ray_mesh_data *r = m->mesh_data;
  if (m->extent_frame_applied || !r || !r->has_extent_frame) return;
  coord_axes frame = r->extent_frame;
  axes_xform_axes(frame, m->object_frame);
  m->object_frame = frame;
  set_inst_normal_frame(m, normal_axes(frame.trans));
  if (m->shader_frame_inherited && m->shader_frames) {
    // The parent's shader frame, expressed in the member's new axes.
    coord_axes shader = m->shader_frames->frame;
    axes_unxform_axes(shader, r->extent_frame);
    set_inst_shader_frames(m, shader, normal_axes(shader.trans));
  }
  m->bounding_kind = non_planar;
  m->extent_frame_applied = true;
}

void free_mesh_octrees(ray_mesh_data *r) {
  if (r->face_octree || r->face_nodes) free_face_octree(r);
  if (r->triangle_octree || r->triangle_nodes) free_triangle_octree(r);
}

// Faceted data made at a resolution about to be left behind must go
// before the previews free the surfaces it refers to.
void before_resolution_change() { drop_faceted_data(); }

}  // namespace

namespace {
// What make_voxels decided about shaders, for the database of the given
// generation and top-level instance.
struct scene_shaders {
  unsigned generation;
  const ray_object_inst *top;
  bool present;
  bool all_pure;   // every shader that an instance holds is pure
  bool all_black;  // every first shader gives black inside a shadow ray
};
scene_shaders shaders_seen;
// What the instances of an instance tree hold: a first shader anywhere,
// shaders (first and second) that are all pure, and first shaders that
// all give black inside a shadow ray.
struct held_shaders {
  bool present;
  bool all_pure;
  bool all_black;
};
// The declarations seen while deciding, with what their instances hold.
std::unordered_map<const ray_object_decl *, held_shaders> decl_shaders;

}  // namespace

void reset_make_voxels() {
  object_voxel_pool.reset();
  faceted_data_resolution = 0;
  shaders_seen = scene_shaders{0, nullptr, true, false, false};
  set_ray_octree_frees({free_object_octree, free_mesh_octrees});
  set_grid_resolution_change_hook(before_resolution_change);
}

void build_object_octree(ray_object_decl *decl) {
  voxel *root = object_octree::new_root();
  decl->octree = root;
  // Many planes are walked through their index, not through the leaves:
  // each would be listed in every leaf it crosses.
  decl->planes = make_plane_index(decl);
  if (!decl->planes) decl->beyond = make_beyond_box_index(decl);
  // The root lists the members in reverse order.
  std::vector<ray_object_inst *> members;
  members.reserve(size_t(std::max(decl->member_count, 0)));
  for (ray_object_inst *m = decl->first; m; m = m->next) {
    if (decl->planes && m->kind == int(primitive_kind::plane)) continue;
    members.push_back(m);
    const size_t serial = size_t(m->serial);
    if (serial >= member_extents.size()) member_extents.resize(serial + 1);
    const bounds b = inst_bounds(m);
    member_box &member = member_extents[serial];
    member.box = bounds_box(b);
    member.corners_are_bounds = (b.bounding_kind == planar || b.bounding_kind == non_planar) &&
                                box_corners_are_bounds_corners(member.box, b);
  }
  std::reverse(members.begin(), members.end());
  decl->octree_members = object_octree::build(root, members);
  member_extents.clear();
  member_extents.shrink_to_fit();
}

void free_object_octree(ray_object_decl *decl) {
  object_octree::free_octree(decl->octree, decl->octree_members);
  free_plane_index(decl->planes);
  free_beyond_box_index(decl->beyond);
}

bool object_voxel_crowded(const voxel *leaf) {
  int count = 0;
  ray_object_inst *const *items = leaf->leaf.items.objects;
  for (int i = 0; i < leaf->item_count; i++) {
    if (!extent_covers(extent_of(items[i]), leaf->leaf.box) && ++count > 7) return true;
  }
  return false;
}

unsigned char object_split_axes(const voxel *leaf) {
  const extent_box &box = leaf->leaf.box;
  const float half[3] = {0.5f * (box.right - box.left), 0.5f * (box.back - box.front),
                         0.5f * (box.top - box.bottom)};
  int members = 0, short_along[3] = {0, 0, 0};
  ray_object_inst *const *items = leaf->leaf.items.objects;
  for (int i = 0; i < leaf->item_count; i++) {
    const extent_box &e = extent_of(items[i]);
    if (extent_covers(e, box)) continue;
    members++;
    short_along[0] += e.right - e.left <= half[0];
    short_along[1] += e.back - e.front <= half[1];
    short_along[2] += e.top - e.bottom <= half[2];
  }
  // Down to the depth of the face and triangle octrees a leaf of a few
  // hundred members halves every axis.
  if (leaf->level < voxel_max_level && members <= object_crowd_of_many) return split_all;
  unsigned char axes = 0;
  if (2 * short_along[0] > members) axes |= split_x;
  if (2 * short_along[1] > members) axes |= split_y;
  if (2 * short_along[2] > members) axes |= split_z;
  return axes;
}

void make_object_voxels(ray_object_decl *decl, trans view) {
  if (show_voxels) {
    trans draw = decl->bounding_frame.trans;
    xform_trans(draw, view);
    set_voxel_draw_trans(draw);
    clear_voxel_display();
  }
  build_object_octree(decl);
  update_voxel_display();
}

bool decl_wants_octree(const ray_object_decl *decl, bool last_of_list) {
  return decl->member_count > object_group_threshold || (last_of_list && decl->member_count > 4);
}

void drop_faceted_data() {
  for (ray_object_decl *d = ray_object_decls.head; d; d = d->next) {
    for (ray_object_inst *m = d->first; m; m = m->next) {
      if (!is_faceted_kind(kind_of(m)) || !m->mesh_data) continue;
      // A copy or a sharer only lets go; the owner frees, without looking
      // at a record another member may have freed already.
      if (m->master == m && m->mesh_data != shared_ray_mesh_data[m->kind])
        free_ray_mesh_data(m->mesh_data);
      m->mesh_data = nullptr;
    }
  }
  for (ray_mesh_data *&shared : shared_ray_mesh_data) free_ray_mesh_data(shared);
  faceted_data_resolution = 0;
}

bool is_swept(const ray_object_inst *m) {
  switch (kind_of(m)) {
    case primitive_kind::sphere:
      // The latitude band is full from -90 to 90.
      return !full_turn(m->shape->u_min, m->shape->u_max) || m->shape->v_min != -90 ||
             m->shape->v_max != 90;
    case primitive_kind::cylinder:
    case primitive_kind::paraboloid:
    case primitive_kind::disk:
      return !full_turn(m->shape->u_min, m->shape->u_max);
    case primitive_kind::triangle:
    case primitive_kind::parallelogram:
    case primitive_kind::block:
      return false;
    default:
      CASE_NOT_HANDLED();
  }
}

void make_faceted_voxels(ray_object_inst *m, view_object_inst *item, trans view) {
  if (m->mesh_data) return;
  primitive_kind kind = kind_of(m);
  // Only an unswept member may take the kind's shared record: a swept one
  // has a surface of its own.
  bool shares = is_shared_kind(kind) && !is_swept(m);
  if (shares && shared_ray_mesh_data[m->kind]) {
    m->mesh_data = shared_ray_mesh_data[m->kind];
    return;
  }
  surface *s = item_surface(item);
  if (!s) return;  // no faceted surface: the exact shape is traced
  ray_mesh_data *r = new_ray_mesh_data();
  r->surface = s;
  r->faceted_resolution = grid_resolution();
  faceted_data_resolution = r->faceted_resolution;
  m->mesh_data = r;
  coord_axes saved = m->object_frame;
  m->object_frame = identity_coord_axes;
  make_surface_voxels(m, identity_trans, view);
  m->object_frame = saved;
  if (shares) shared_ray_mesh_data[m->kind] = r;
}

void make_faceted_decl(ray_object_decl *decl, view_object_inst *item, trans view) {
  for (ray_object_inst *m = decl->first; m; m = m->next, item = next_item(item)) {
    if (!is_faceted_kind(kind_of(m))) continue;
    if (m->master == m)
      make_faceted_voxels(m, item, view);
    else if (!m->mesh_data)
      m->mesh_data = m->master->mesh_data;
  }
}

void make_polygon_triangles(ray_object_inst *m, view_object_inst *item) {
  surface *s = item_surface(item);
  if (!s) {
    switch (kind_of(m)) {
      case primitive_kind::polygon: s = polygon_b_rep(std::get<::polygon *>(m->shape->data)); break;
      case primitive_kind::shaded_polygon:
        s = shaded_polygon_b_rep(std::get<::shaded_polygon *>(m->shape->data));
        break;
      default: CASE_NOT_HANDLED();
    }
  }
  ray_mesh_data *r = own_mesh_data(m);
  r->surface = s;
  prepare_triangles(r);
  // A polygon lies in the plane z = 0 of its frame; points that float
  // rounding left just off it would tilt their triangles, and the frame's
  // thin z scale magnifies any tilt into holes and specks.
  flatten_triangle_frames(r->triangles);
}

void make_mesh_voxels(ray_object_inst *m, view_object_inst *item, ray_object_decl *decl,
                      trans view) {
  surface *s = item_surface(item);
  if (!s) {
    switch (kind_of(m)) {
      case primitive_kind::mesh: {
        // Without a preview's surface to share, the mesh is traced
        // through records of its own, without a B-rep.
        ray_mesh_data *r = own_mesh_data(m);
        r->traced = make_traced_mesh(std::get<mesh_data>(m->shape->data).mesh, r->triangles);
        make_tri_voxels(m, decl->bounding_frame.trans, view);
        return;
      }
      case primitive_kind::volume: {
        s = volume_b_rep(std::get<::volume *>(m->shape->data));
        trans extent;
        normalize_to_extent(s, extent);
        ray_mesh_data *r = own_mesh_data(m);
        r->extent_frame = make_coord_axes(extent);
        r->has_extent_frame = true;
        place_in_extent_frame(m);
        break;
      }
      default: CASE_NOT_HANDLED();
    }
  } else if (m->kind == int(primitive_kind::volume)) {
    // The item's frame already holds the extent frame of its normalised
    // surface: keep that extent frame for members placed without an item.
    ray_mesh_data *r = own_mesh_data(m);
    r->extent_frame = make_coord_axes(item->trans);
    axes_unxform_axes(r->extent_frame, m->object_frame);
    r->has_extent_frame = true;
  }
  ray_mesh_data *r = own_mesh_data(m);
  r->surface = s;
  prepare_triangles(r);
  make_tri_voxels(m, decl->bounding_frame.trans, view);
}

// The preview item of a mesh member whose surface the tracer may take: a
// mesh's preview surface is built from the same mesh as the tracer's
// would be, and a second copy of it would double what a mesh costs.
static view_object_inst *mesh_item(const ray_object_inst *m, view_object_inst *item) {
  return item && item->ray_inst == m && !item->borrowed ? item : nullptr;
}

void make_decl_surfaces(ray_object_decl *decl, trans view) {
  view_object_decl *preview = preview_of(decl->object_number);
  // Other kinds than meshes take their preview's items only when faceted
  // or when the octrees are shown.
  const bool items_for_every_kind = render_state.facets != 0 || show_voxels;
  view_object_inst *first_item = preview ? preview->first : nullptr;
  if (render_state.facets != 0) make_faceted_decl(decl, first_item, view);
  view_object_inst *walked = first_item;
  for (ray_object_inst *m = decl->first; m; m = m->next, walked = next_item(walked)) {
    view_object_inst *item = items_for_every_kind                          ? walked
                             : m->kind == int(primitive_kind::mesh) ? mesh_item(m, walked)
                                                                    : nullptr;
    if (!has_ray_structures(m)) {
      switch (kind_of(m)) {
        case primitive_kind::polygon:
        case primitive_kind::shaded_polygon:
          if (m->master == m)
            make_polygon_triangles(m, item);
          else
            m->mesh_data = m->master->mesh_data;
          break;
        case primitive_kind::mesh:
        case primitive_kind::volume:
          if (m->master == m)
            make_mesh_voxels(m, item, decl, view);
          else
            m->mesh_data = m->master->mesh_data;
          break;
        default:
          break;
      }
    }
    // A volume, done or not, is traced in the frame of its normalised
    // surface: its item's, or its own composed with the extent frame.
    if (m->kind != int(primitive_kind::volume) || m->extent_frame_applied) continue;
    if (item)
      set_volume_frames(m, make_coord_axes(item->trans), make_coord_axes(item->shader_trans));
    else
      place_in_extent_frame(m);
  }
}

namespace {
// What the instance and every instance below it hold.
held_shaders shaders_below(const ray_object_inst *inst) {
  const bound_shader *shader = inst->attributes->shader;
  held_shaders held{shader != nullptr,
                    pure_shader(shader) && pure_shader(inst->attributes->second_shader),
                    !shader || shader_black_in_shadow(shader)};
  if (inst->kind != 0 || !inst->decl) return held;
  const ray_object_decl *decl = inst->decl;
  auto seen = decl_shaders.find(decl);
  if (seen == decl_shaders.end()) {
    held_shaders members{false, true, true};
    for (const ray_object_inst *m = decl->first; m; m = m->next) {
      held_shaders below = shaders_below(m);
      members.present = members.present || below.present;
      members.all_pure = members.all_pure && below.all_pure;
      members.all_black = members.all_black && below.all_black;
    }
    seen = decl_shaders.emplace(decl, members).first;
  }
  return {held.present || seen->second.present, held.all_pure && seen->second.all_pure,
          held.all_black && seen->second.all_black};
}

void decide_scene_shaders() {
  decl_shaders.clear();
  held_shaders held = top_ray_object_inst ? shaders_below(top_ray_object_inst)
                                          : held_shaders{false, true, true};
  decl_shaders.clear();
  shaders_seen.generation = ray_database_generation;
  shaders_seen.top = top_ray_object_inst;
  shaders_seen.present = held.present;
  shaders_seen.all_pure = !held.present || held.all_pure;
  shaders_seen.all_black = !held.present || held.all_black;
}

// Whether the decision was made for the database there is now.
bool shaders_decided() {
  return shaders_seen.generation == ray_database_generation &&
         shaders_seen.top == top_ray_object_inst && top_ray_object_inst;
}
}  // namespace

bool shadow_rays_need_nearest_hit() {
  if (!shaders_decided()) return true;
  if (!shaders_seen.present) return false;
  // A shader's result is fogged towards the background: black no more.
  return !shaders_seen.all_black || render_state.fog_factor != 0;
}

bool scene_shaders_pure() { return shaders_seen.all_pure && shaders_decided(); }

void make_voxels(ray_object_decl *first, trans view) {
  bool saved_antialiasing = render_state.antialiasing;
  render_state.antialiasing = false;
  choose_show_voxels();
  // Faceted data is only for pictures with facets on, at the resolution
  // it was made at.
  if (faceted_data_resolution != 0 &&
      (render_state.facets == 0 || faceted_data_resolution != grid_resolution()))
    drop_faceted_data();
  for (ray_object_decl *d = first; d; d = d->next) {
    if (d->octree) continue;
    make_decl_surfaces(d, view);
    if (decl_wants_octree(d, d->next == nullptr)) {
      make_object_voxels(d, view);
      poll_events();
    }
  }
  decide_scene_shaders();
  render_state.antialiasing = saved_antialiasing;
}
