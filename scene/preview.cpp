// Previews: building, storing and flattening the view groups of the
// object declarations.

#include "base/console.h"
#include "base/error_stops.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_normals.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/decl_lists.h"
#include "scene/geometry.h"
#include "scene/member_frames.h"
#include "scene/preview.h"
#include "scene/ray_objects.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"

#include <algorithm>
#include <variant>

static id_slot_table<view_object_decl *> preview_table;
static int preview_resolution;  // the grid resolution the previews were built at; -1: none
// The ray object that the next item made refers to: the members of the
// declaration's ray object run in the order its items are made.
static ray_object_inst *ray_link;
// By object id: a preview owed by a ray-traced picture that had no use
// for it, to be built by the next build_previews as it would have been
// built then (owed_with_rays: tied to the ray tracer's members).
enum owed_preview : unsigned char { not_owed, owed_without_rays, owed_with_rays };
static id_slot_table<unsigned char> owed_previews;

static unsigned char owed_state(int object_id) { return owed_previews.at(object_id); }

static void set_owed_state(int object_id, unsigned char state) {
  if (object_id >= 1) owed_previews.put(object_id, state);
}

void reset_preview() {
  reset_prim_b_reps();
  preview_table.reset();
  preview_resolution = -1;
  ray_link = nullptr;
  owed_previews.reset();
}

view_object_decl *preview_of(int object_id) { return preview_table.at(object_id); }

int preview_capacity() { return preview_table.capacity(); }

void store_preview(view_object_decl *group, int object_id) {
  if (object_id < 1) CASE_NOT_HANDLED();  // ids start at 1
  if (preview_table.at(object_id)) {
    table_stop("Error - tried to overwrite an existing object\n");
  }
  group->object_id = object_id;
  preview_table.put(object_id, group);
}

void free_all_previews() {
  preview_table.take_each([](view_object_decl *group) { free_view_object_decl(group); });
}

static void advance_ray_link() {
  if (ray_link) ray_link = ray_link->next;
}

// One more reference on every surface of the chain (a blob's surfaces
// come as one chain), for an item that will release each of them.
static surface *add_chain_reference(surface *chain) {
  for (surface *s = chain; s; s = s->next) add_surface_reference(s);
  return chain;
}

static float shape_parameter(const object_inst *inst) { return std::get<float>(inst->data); }

// The tessellated surface (for a blob, the chain of surfaces) of a
// primitive instance, at the current grid resolution.
static surface *primitive_surface(const object_inst *inst) {
  const float *sweep = inst->kind_parameters;
  switch (inst->kind) {
    case primitive_kind::sphere:
      return sphere_b_rep(sweep[0], sweep[1], sweep[2], sweep[3]);
    case primitive_kind::cylinder:
      return cylinder_b_rep(sweep[0], sweep[1]);
    case primitive_kind::cone:
      return cone_b_rep(shape_parameter(inst), sweep[0], sweep[1]);
    case primitive_kind::paraboloid:
      return paraboloid_b_rep(sweep[0], sweep[1]);
    case primitive_kind::hyperboloid1:
      return hyperboloid1_b_rep(shape_parameter(inst), sweep[0], sweep[1]);
    case primitive_kind::hyperboloid2:
      return hyperboloid2_b_rep(shape_parameter(inst), sweep[0], sweep[1]);
    case primitive_kind::plane:
      return plane_b_rep();
    case primitive_kind::disk:
      return disk_b_rep(sweep[0], sweep[1]);
    case primitive_kind::ring:
      return ring_b_rep(shape_parameter(inst), sweep[0], sweep[1]);
    case primitive_kind::triangle:
      return triangle_b_rep();
    case primitive_kind::parallelogram:
      return parallelogram_b_rep();
    case primitive_kind::polygon:
      return polygon_b_rep(std::get<::polygon *>(inst->data));
    case primitive_kind::torus:
      return torus_b_rep(shape_parameter(inst), sweep[0], sweep[1], sweep[2], sweep[3]);
    case primitive_kind::block:
      return block_b_rep();
    case primitive_kind::shaded_triangle:
      return shaded_triangle_b_rep(std::get<triangle_normals *>(inst->data)->normals);
    case primitive_kind::shaded_polygon:
      return shaded_polygon_b_rep(std::get<::shaded_polygon *>(inst->data));
    case primitive_kind::mesh: {
      const mesh_data &m = *std::get<mesh_data *>(inst->data);
      return mesh_b_rep(m.mesh, m.smooth != 0, true);
    }
    case primitive_kind::blob: {
      const blob_data &b = *std::get<blob_data *>(inst->data);
      return blob_b_rep(b.metaballs, b.threshold, b.axis_scales);
    }
    case primitive_kind::points:
      return points_b_rep(std::get<::points *>(inst->data));
    case primitive_kind::lines:
      return lines_b_rep(std::get<::lines *>(inst->data));
    case primitive_kind::volume:
      return volume_b_rep(std::get<::volume *>(inst->data));
    default:
      CASE_NOT_HANDLED();
  }
}

static int group_bounding_kind(const object_decl *decl) {
  return decl && decl->has_plane ? infinite_non_planar : non_planar;
}

void add_preview_items(const object_decl *decl) {
  for (object_inst *inst = decl->first; inst; inst = inst->next) {
    if (is_light_kind(inst->kind)) continue;  // lights give no items
    const trans placed = instance_trans(inst, decl);
    const trans shader = instance_shader_trans(inst);
    switch (inst->kind) {
      case primitive_kind::complex_object: {
        const object_decl *nested = std::get<object_decl *>(inst->data);
        view_object_decl *group = preview_of(nested->id);
        if (!group) CASE_NOT_HANDLED();  // nested declarations are previewed first
        if (group->count > object_group_threshold) {
          add_borrowed_view_object_inst(group, ray_link, placed, *inst->attributes, shader, inst,
                                        group_bounding_kind(nested));
          advance_ray_link();
        } else {
          flatten_instances(group, placed, *inst->attributes, shader);
        }
        break;
      }
      default: {
        surface *surfaces = primitive_surface(inst);
        trans t = placed;
        if (inst->kind == primitive_kind::blob || inst->kind == primitive_kind::volume) {
          // A frame that fits the surfaces more tightly than the unit shape.
          normalize_to_extent(surfaces, t);
          xform_trans(t, placed);
        }
        add_view_object_inst(surfaces, ray_link, t, *inst->attributes, shader, inst,
                             primitive_bounding_kind(inst->kind));
        advance_ray_link();
        break;
      }
    }
  }
}

void flatten_instances(const view_object_decl *group, trans t, const attributes &a,
                       trans shader_trans) {
  for (const view_object_inst *item = group->first; item; item = item->next) {
    trans composed = item->trans, shader = item->shader_trans;
    attributes merged = *item->attributes;
    place_member(composed, merged, shader, t, a, shader_trans);
    switch (item->borrowed) {
      case 0:
        add_view_object_inst(add_chain_reference(item->surfaces), ray_link, composed, merged,
                             shader, item->inst, item->bounding_kind);
        advance_ray_link();
        break;
      case 1:
        if (item->group->count > object_group_threshold) {
          add_borrowed_view_object_inst(item->group, ray_link, composed, merged, shader,
                                        item->inst, item->bounding_kind);
          advance_ray_link();
        } else {
          flatten_instances(item->group, composed, merged, shader);
        }
        break;
      default:
        CASE_NOT_HANDLED();
    }
  }
}

// Whether the picture about to be drawn casts rays, so that its items
// are tied to the ray tracer's members.
static bool picture_casts_rays() {
  if (render_state.render_mode != shaded && render_state.render_mode != hidden_line) return false;
  if (render_state.facets < 1) return true;
  if (!object_attributes_stack) return false;
  const attributes &top = object_attributes_stack->levels[object_attributes_stack->level];
  return top.shadows || top.reflections || top.refractions;
}

// A new preview of the declaration, stored under its id; its items are
// tied to the ray tracer's members when with_rays.
static void build_preview(const object_decl *decl, bool with_rays) {
  view_object_decl *group = new_view_object_decl();
  group->trans = decl->frame;
  store_preview(group, decl->id);
  ray_object_decl *ray_decl = with_rays ? raytracing_decl_of(decl->id) : nullptr;
  ray_link = ray_decl ? ray_decl->first : nullptr;
  add_preview_items(decl);
  end_view_object_decl();
  ray_link = nullptr;
}

// The first steps of every bringing up to date: a change of grid
// resolution drops every preview (and every owed one) and the cached
// unit surfaces; the previews of declarations about to be freed go.
static void drop_stale_previews() {
  if (grid_resolution() != preview_resolution) {
    free_all_previews();
    free_cached_b_reps();
    owed_previews.reset();
    preview_resolution = grid_resolution();
  }
  const object_decl_walks walks = current_object_decl_walks();
  for (object_decl *decl = walks.first_unreachable(); decl; decl = walks.next_unreachable()) {
    view_object_decl *group = preview_table.take(decl->id);
    free_view_object_decl(group);
    set_owed_state(decl->id, not_owed);
  }
}

void build_previews() {
  drop_stale_previews();
  const object_decl_walks walks = current_object_decl_walks();
  for (object_decl *decl = walks.first_marked(); decl; decl = walks.next_marked()) {
    if (preview_of(decl->id)) continue;
    unsigned char owed = owed_state(decl->id);
    build_preview(decl, owed == not_owed ? picture_casts_rays() : owed == owed_with_rays);
    set_owed_state(decl->id, not_owed);
  }
  // The scene's one item: the root instance's preview, made while no
  // group is open.
  const object_inst *root = root_object_inst;
  const object_decl *scene = root ? std::get<object_decl *>(root->data) : nullptr;
  if (!scene) {
    if (scene_view_object_inst) free_view_object_inst(scene_view_object_inst);
    return;
  }
  add_borrowed_view_object_inst(preview_of(scene->id), top_ray_object_inst,
                                instance_trans(root, nullptr),
                                default_attributes, identity_trans, root_object_inst,
                                group_bounding_kind(scene));
}

// The kinds whose preview items the ray tracer reads (it takes their
// tessellated surfaces and frames from them), and those whose surfaces
// are built from lists the program made, whose building is left where
// it was; the other kinds' surfaces are the cached unit shapes. A mesh
// is traced through records the tracer makes from the mesh itself, so
// that its B-rep is built only for a picture that draws it.
static bool preview_read_by_ray_tracer(primitive_kind kind) {
  switch (kind) {
    case primitive_kind::polygon:
    case primitive_kind::shaded_polygon:
    case primitive_kind::blob:
    case primitive_kind::points:
    case primitive_kind::lines:
    case primitive_kind::volume:
      return true;
    default:
      return false;
  }
}

// Whether the declaration or one it instances, at any depth, holds such
// a kind (a flattened instance brings its items into its user's
// preview); known answers by object id: 1 no, 2 yes.
static bool holds_kind_read_by_ray_tracer(const object_decl *decl,
                                          id_slot_table<unsigned char> &known) {
  const bool memo = decl->id >= 1;
  if (memo && known.at(decl->id)) return known.at(decl->id) == 2;
  bool holds = false;
  for (const object_inst *inst = decl->first; inst && !holds; inst = inst->next) {
    if (inst->kind == primitive_kind::complex_object)
      holds = holds_kind_read_by_ray_tracer(std::get<object_decl *>(inst->data), known);
    else
      holds = preview_read_by_ray_tracer(inst->kind);
  }
  if (memo) known.put(decl->id, holds ? 2 : 1);
  return holds;
}

void build_previews_for_ray_tracing() {
  drop_stale_previews();
  const object_decl_walks walks = current_object_decl_walks();
  static id_slot_table<unsigned char> known;  // its blocks kept from picture to picture
  known.reset();
  for (object_decl *decl = walks.first_marked(); decl; decl = walks.next_marked()) {
    if (!preview_of(decl->id) && holds_kind_read_by_ray_tracer(decl, known)) {
      build_previews();
      return;
    }
  }
  // Nothing the picture draws or prints reads the previews: they are owed
  // to whatever next needs them (a z-buffered or line picture, a query),
  // which builds them through build_previews, as they would have been
  // built here. The scene's item would refer to the owed root preview.
  unsigned char owed = picture_casts_rays() ? owed_with_rays : owed_without_rays;
  for (object_decl *decl = walks.first_marked(); decl; decl = walks.next_marked())
    if (!preview_of(decl->id) && owed_state(decl->id) == not_owed)
      set_owed_state(decl->id, owed);
  if (scene_view_object_inst) free_view_object_inst(scene_view_object_inst);
}
