#include "app/run_start.h"

#include "platform/events.h"
#include "platform/process_exit.h"
#include "platform/thread_states.h"
#include "platform/x_display.h"
#include "base/console.h"
#include "base/error_stops.h"
#include "base/noise.h"
#include "base/trans.h"
#include "base/vectors.h"
#include "lang/run/interpreter.h"
#include "lang/run/params.h"
#include "display/display.h"
#include "display/image_files.h"
#include "display/logo.h"
#include "display/trans2d.h"
#include "display/video.h"
#include "scene/geometry/b_rep.h"
#include "scene/geometry/b_rep_builder.h"
#include "scene/geometry/bounds.h"
#include "scene/geometry/coord_axes.h"
#include "scene/geometry/grid_prims.h"
#include "scene/geometry/isomeshes.h"
#include "scene/geometry/mesh_prims.h"
#include "scene/geometry/meshes.h"
#include "scene/geometry/polygons.h"
#include "scene/geometry/prim_b_reps.h"
#include "scene/geometry/traced_meshes.h"
#include "scene/geometry/triangles.h"
#include "scene/geometry/volumes.h"
#include "scene/geometry/xform_b_rep.h"
#include "scene/attributes.h"
#include "scene/coords.h"
#include "scene/eye.h"
#include "scene/geometry.h"
#include "scene/lighting.h"
#include "scene/preview.h"
#include "scene/project.h"
#include "scene/ray_objects.h"
#include "scene/shared_attributes.h"
#include "scene/shared_records.h"
#include "scene/stacks.h"
#include "scene/state_vars.h"
#include "scene/viewing.h"
#include "scene/threads/pixel_batches.h"
#include "zrender/antialias.h"
#include "zrender/hidden_lines.h"
#include "zrender/render_lines.h"
#include "zrender/textures.h"
#include "zrender/z_buffer.h"
#include "zrender/z_phong.h"
#include "zrender/z_picture_state.h"
#include "zrender/z_pipeline.h"
#include "raytrace/face_voxels.h"
#include "raytrace/intersect.h"
#include "raytrace/make_boxels.h"
#include "raytrace/make_voxels.h"
#include "raytrace/ray_counts.h"
#include "raytrace/ray_tracer.h"
#include "raytrace/scan.h"
#include "raytrace/supersampling.h"
#include "raytrace/tri_voxels.h"
#include "raytrace/voxel_display.h"
#include "raytrace/walk_voxels.h"
#include "prims/anim.h"
#include "prims/pictures.h"
#include "prims/query_prims.h"
#include "prims/register_prims.h"
#include "prims/shading.h"

namespace {
// Modules whose reset lives in more than one file here.
void reset_attributes_state() {
  init_attributes();
  reset_state_vars();
}
void reset_coords() {
  reset_eye();
  reset_project();
  init_coords();
}
void reset_render_pipeline() {
  reset_render();
  reset_hidden_lines();
  reset_z_phong();
}
void reset_triangles() {
  init_triangles();
  reset_traced_meshes();
}
// The ray object records with the octrees' pools.
void reset_raytrace() {
  reset_ray_objects();
  reset_face_voxels();
  reset_tri_voxels();
  reset_make_voxels();
  reset_voxel_display();
  reset_ray_counts();
}
// The scan buffers with the primary rays' camera axes.
void reset_scan() {
  reset_scan_buffers();
  reset_ray_tracer();
}
void reset_z_lines() {
  init_z_pipeline();
  reset_render_lines();
}

// The resets of the run-time modules, in the order they must run: later
// ones may use what earlier ones made. An entry without a function keeps
// the place of a module that has no run-time state yet.
struct run_reset {
  const char *module;
  void (*reset)();
};
const run_reset run_resets[] = {
    {"thread states", reset_thread_states},  // the main thread's per-thread records
    {"math constants", init_math_constants},
    {"vectors", init_vec3},
    {"2-D vectors", init_vec2},
    {"transformations", init_trans},
    {"2-D transformations", init_trans2d},
    {"trans_stack", init_trans_stack},
    {"coord_axes", init_coord_axes},
    {"coord_stack", init_coord_stack},
    {"display", init_display},
    {"image_files", reset_image_table},
    {"antialias", init_antialias},
    {"noise", init_noise},
    {"logo", reset_logo},
    {"bounds", reset_unit_extents},
    {"b_rep", init_b_rep},
    {"triangles", reset_triangles},  // with the traced meshes whose records they name
    {"b_rep builder", reset_b_rep_builder},
    {"grid_prims", init_grid_resolution},
    {"mesh_prims", reset_topologies},
    {"xform_b_rep", reset_xform_b_rep},
    {"polygons", reset_polygons},
    {"volumes", reset_volumes},
    {"isomeshes", reset_isomeshes},
    {"attributes", reset_attributes_state},  // with the render state
    {"attr_stack", init_attr_stack},
    {"shared attributes", reset_shared_attributes},  // before the modules that hold them
    {"geometry", init_geometry},
    {"meshes", reset_mesh_counts},
    {"primitive b_reps", reset_prim_b_reps},
    {"anim", init_anim},
    {"shared records", reset_shared_records},  // the ray instances' frames and shapes
    {"raytrace", reset_raytrace},       // with the octrees
    {"precalc", reset_precalc},         // with the table of declarations
    {"viewing", init_viewing},
    {"preview", reset_preview},
    {"params", reset_params},
    {"query_prims", init_query_prims},
    {"pictures", reset_pictures},
    {"intersect", reset_intersect},
    {"walk_voxels", init_walk_voxels},  // nearest-hit walks
    {"make_boxels", reset_boxels},         // screen bins
    {"lighting", init_lighting},
    {"coords", reset_coords},           // eye and projection with the shaded point
    {"shading", init_shading},          // the state of the picture's shading context
    {"z_pipeline", reset_z_lines},      // with the z-buffered lines
    {"z_buffer", init_z_buffers},
    {"pipeline lists", reset_render_pipeline},  // the render driver and its shading
    {"scan", reset_scan},
    {"supersampling", init_supersampling},
};
static_assert(sizeof(run_resets) / sizeof(run_resets[0]) == 50);

// The layers' per-thread records, lowest layer first: a worker makes them
// in this order as it starts and resets them in the other as it ends.
// (The stop and exit catchers of base and platform are a worker's set-up,
// not walked.) The ray tracer's walks (no record yet) are made by
// begin_walker_thread.
void register_thread_states() {
  register_lang_thread_state();
  register_scene_thread_state();
  register_zrender_thread_state();
  register_raytrace_thread_state();
}
}  // namespace

void reset_run_modules() {
  for (const run_reset &entry : run_resets) {
    if (entry.reset) entry.reset();
  }
}

void register_run_start() {
  // What the layers below call upward, all registered here: the console's
  // flush and the stop's hold at every exit, the display's platform
  // messages, pump hook and stop-idle hook, the end of a cut-short scan's
  // workers at exit, then the run's resets, the per-thread records, the
  // logo's lines, the ray tracer, the built-ins and the textures. (main
  // registers the console window's own.)
  set_exit_flush(console_flush);
  set_exit_hold(hold_for_reading);
  platform_set_message_printer(print_platform_message);
  platform_add_pump_hook(video_pump_hook);
  at_stop_idle(present_all_windows);
  at_tsl_exit(end_pixel_batch_at_exit);
  set_run_resets_hook(reset_run_modules);
  register_thread_states();
  set_logo_line_hook(draw_antialiased_line);
  register_ray_tracer();
  register_prims();
  register_textures();
}
