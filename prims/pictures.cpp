// Picture flow around a picture unit: the window, eye and projection
// before its body; the renderer's buffers and databases, the lights, the
// rendering, the logo and frame, and the saved file after it.
#include "prims/pictures.h"

#include "base/error_stops.h"
#include "base/trans.h"
#include "base/vectors.h"
#include "lang/core/syntax_tree.h"
#include "lang/run/eval_exps.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"
#include "lang/run/unit_names.h"
#include "display/display.h"
#include "display/image_files.h"
#include "display/logo.h"
#include "display/picture_geometry.h"
#include "display/video.h"
#include "scene/geometry/grid_prims.h"
#include "scene/eye.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/preview.h"
#include "scene/project.h"
#include "scene/ray_objects.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "scene/threads/pixel_threads.h"
#include "zrender/antialias.h"
#include "zrender/clip.h"
#include "zrender/render.h"
#include "zrender/show_b_rep.h"
#include "zrender/z_buffer.h"
#include "raytrace/make_boxels.h"
#include "raytrace/make_voxels.h"
#include "raytrace/ray_counts.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/scan.h"
#include "prims/prim_variables.h"
#include "prims/shading.h"

#include <string>
#include <vector>

namespace {
bool is_color(vec3 c, float v) { return c.x == v && c.y == v && c.z == v; }

bool is_shaded_mode(render_mode_kind mode) { return mode == shaded || mode == hidden_line; }

bool shaded_mode() { return is_shaded_mode(render_state.render_mode); }

// The display window and buffers of each picture unit in this run, by
// its picture serial (0 where none is made yet).
struct picture_resources {
  int window_id, z_buffer_id, scan_buffer_id, parity_buffer_id;
};
std::vector<picture_resources> resources;

picture_resources &resources_of(const decl_data *data) {
  size_t k = size_t(data->picture_serial);
  if (k >= resources.size()) resources.resize(k + 1);
  return resources[k];
}

// Every z-buffered picture has a z buffer and a parity buffer of its own
// size (hidden-line items may appear in shaded pictures too), made on its
// first call and reused after.
void prepare_z_buffers(const decl_data *data) {
  picture_resources &r = resources_of(data);
  if (r.z_buffer_id)
    select_z_buffer(r.z_buffer_id);
  else
    r.z_buffer_id = open_z_buffer(picture_width, picture_height);
  if (r.parity_buffer_id)
    select_parity_buffer(r.parity_buffer_id);
  else
    r.parity_buffer_id = open_parity_buffer(picture_width, picture_height);
}

// A ray-traced picture's scan buffer, made on its first call and reused
// after, so that unchanged blocks are not drawn again.
void prepare_scan_buffer(const decl_data *data) {
  picture_resources &r = resources_of(data);
  if (r.scan_buffer_id)
    select_scan_buffer(r.scan_buffer_id);
  else
    r.scan_buffer_id = create_scan_buffer(picture_width, picture_height);
}

void prepare_buffers(const decl_data *data) {
  if (!shaded_mode()) return;
  if (render_state.facets >= 1)
    prepare_z_buffers(data);
  else
    prepare_scan_buffer(data);
}
// The scan order chosen by scanning; the later frames of an anim with
// blocks refine only what changed.
void ray_render_scene() {
  bool frame_update = animating && current_frame_number > 0 && render_state.min_feature_size != 0;
  bool dithered = render_state.min_feature_size == 0 && render_state.show_pictures;
  switch (render_state.scanning) {
    case linear_scan: ray_render_blocks(); break;
    case ordered_scan:
    case random_scan:
      if (dithered) dither_fills_on();
      if (render_state.scanning == ordered_scan)
        ray_render_progressive(frame_update);
      else
        ray_render_spiral(frame_update);
      if (dithered) dither_fills_off();
      break;
    default: CASE_NOT_HANDLED();
  }
}

// The previews of what the picture reaches and, where rays will be
// cast, the ray tracer's database; secondary rays are the attributes'
// shadows, reflections and refractions.
void prepare_databases(bool secondary_rays) {
  if (shaded_mode() && render_state.facets >= 1 && secondary_rays) {
    set_grid_resolution(render_state.facets);
    precalc_picture();
    build_previews();
    make_voxels(ray_object_decls.head, centre_eye_trans);
  } else if (shaded_mode() && render_state.facets < 1) {
    if (display_get_hold() == 0 && render_state.min_feature_size == 0) {
      set_grid_resolution(4);
      precalc_picture();
      // The ray tracer reads the previews only for its polygons, meshes
      // and volumes; without those the previews are left owed to the next
      // picture or query that draws or walks them, so that a scene of
      // many objects is not also tessellated for nothing.
      build_previews_for_ray_tracing();
    } else {
      set_grid_resolution(render_state.facets);
      precalc_picture();
    }
    make_voxels(ray_object_decls.head, centre_eye_trans);
    if (render_state.stereo == 0 && render_state.projection == perspective &&
        render_state.min_feature_size == 0)
      make_boxels(top_ray_object_inst, centre_eye_trans);
  } else {
    set_grid_resolution(preview_grid_resolution());
    build_previews();
  }
}

void draw_picture(trans eye) {
  set_window_dither(0);
  display_set_color(render_state.background.x, render_state.background.y,
                    render_state.background.z);
  display_clear();
  switch (render_state.render_mode) {
    case shaded:
    case hidden_line: render_picture(scene_view_object_inst, eye); return;
    case pointplot:
    case wireframe: show_b_rep(scene_view_object_inst, -1, eye); return;
    default: CASE_NOT_HANDLED();
  }
}

// The render state of the scene's top attributes.
void prepare_picture(const decl_data *data) {
  attributes a = top_attributes(object_attributes_stack);
  render_state.render_mode = render_mode_kind(a.render_mode);
  render_state.edge_mode = edge_mode_kind(a.edge_mode);
  render_state.shading = shading_mode(a.shading);
  prepare_buffers(data);
  // The threads that trace the picture come up while its databases are
  // made, when they were not asked for as it began.
  if (shaded_mode() && render_state.facets < 1)
    start_pixel_threads(long(picture_width) * picture_height);
  prepare_databases(picture_casts_secondary_rays());
  if (!(shaded_mode() && render_state.facets < 1) && render_state.antialiasing)
    begin_antialias_frame();
  logo_antialiasing = render_state.antialiasing;
}

// Draws one eye's picture, blending it with colour unless that is white.
bool draw_eye(trans eye, vec3 color) {
  if (is_color(color, 0)) return false;
  draw_picture(eye);
  if (is_color(color, 1)) return false;
  display_blend_overlay(color.x, color.y, color.z);
  return true;
}

void draw_stereo() {
  display_clear_overlay();
  // The picture of the left eye goes with right_color and the right
  // eye's with left_color.
  bool blended = draw_eye(left_eye_trans, render_state.right_color);
  blended = draw_eye(right_eye_trans, render_state.left_color) || blended;
  if (blended) display_show_overlay();
}

void save_picture(const ast_node *picture) {
  std::string prefix = unit_name(picture);
  if (current_frame_number > 0) prefix += std::to_string(current_frame_number);
  save_picture_image(prefix);
}
}  // namespace

bool picture_to_image_active;

void reset_pictures() {
  picture_to_image_active = false;
  resources.clear();
}

int preview_grid_resolution() { return render_state.facets >= 1 ? render_state.facets : 4; }

picture_view save_picture_view() {
  return picture_view{display_current_id(), centre_eye_trans, left_eye_trans, right_eye_trans,
                      pixel_aspect, picture_diagonal, projection_scale, vertical_scale};
}

void restore_picture_view(const picture_view &view) {
  if (!view.window_id) return;
  display_select(view.window_id);
  centre_eye_trans = view.centre_eye;
  left_eye_trans = view.left_eye;
  right_eye_trans = view.right_eye;
  pixel_aspect = view.pixel_aspect;
  picture_diagonal = view.picture_diagonal;
  projection_scale = view.projection_scale;
  vertical_scale = view.vertical_scale;
  init_clip_pyramid();
}

void begin_picture(const ast_node *picture) {
  picture_resources &r = resources_of(unit_data(picture));
  bool buffered = render_state.save_pictures || render_state.antialiasing ||
                  render_state.stereo != 0 || picture_to_image_active;
  display_set_no_screen(!render_state.show_pictures);
  display_set_no_buffer(!buffered);
  if (r.window_id) {
    display_select(r.window_id);
    // A window opened without a colour buffer gets one when a later call
    // reads its picture back.
    if (buffered) display_add_buffer();
  } else {
    r.window_id = display_open("ZEPHYRINE", requested_width, requested_height,
                               render_state.h_center, render_state.v_center);
    display_set_color(0, 0, 0);
    display_clear_opened();
    if (render_state.antialiasing) begin_antialias_frame();
  }
  set_projection();
  init_clip_pyramid();
  compute_eye_transforms();
  // A picture that its attributes say is traced asks for the threads that
  // trace it now, so that they come up while its body runs (a body that
  // sets other attributes leaves them parked).
  if (is_shaded_mode(render_mode_kind(top_attributes(object_attributes_stack).render_mode)) &&
      render_state.facets < 1)
    start_pixel_threads(long(picture_width) * picture_height);
}

void make_lights(const object_inst *inst, const object_decl *holder, trans t) {
  for (; inst; inst = inst->next) {
    trans placed = instance_trans(inst, holder);
    xform_trans(placed, t);
    float brightness =
        (vec3_length(placed.X_axis) + vec3_length(placed.Y_axis) + vec3_length(placed.Z_axis)) / 3;
    unsigned char shadows = 0;
    if (const light_data *light = std::get_if<light_data>(&inst->data)) shadows = light->shadows;
    vec3 color = inst->attributes->color;
    switch (inst->kind) {
      case primitive_kind::complex_object: {
        object_decl *decl = std::get<object_decl *>(inst->data);
        if (decl && decl->has_light) make_lights(decl->first, decl, placed);
        break;
      }
      case primitive_kind::distant_light:
        add_distant_light(shadows, placed.Z_axis, brightness, color);
        break;
      case primitive_kind::point_light:
        add_point_light(shadows, placed.origin, brightness, color);
        break;
      case primitive_kind::spot_light:
        add_spot_light(shadows, placed.origin, placed.Z_axis, brightness,
                       std::get<light_data>(inst->data).spot_angle, color);
        break;
      default: break;
    }
  }
}

void make_scene_lights() { make_lights(root_object_inst, nullptr, identity_trans); }

void end_picture(const ast_node *picture) {
  prepare_picture(unit_data(picture));
  lang_thread.renderer_active = true;
  if (shaded_mode()) make_scene_lights();
  if (shaded_mode() && render_state.facets == 0) {
    begin_ray_picture();
    ray_render_scene();  // the ray tracer's scan orders
    free_boxels();
    if (ray_counting) print_ray_counts();
  } else if (render_state.stereo != 0) {
    draw_stereo();
  } else {
    draw_picture(centre_eye_trans);
  }
  lang_thread.renderer_active = false;
  if (shaded_mode()) clear_lights();
  if (render_state.logo_on) draw_logo();
  if (render_state.frame_on) display_frame();
  display_flush();
  if (render_state.save_pictures) save_picture(picture);
}
