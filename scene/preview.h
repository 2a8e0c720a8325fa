// Previews: the viewing lists of the object declarations that a picture
// reaches, kept from picture to picture.
//
// Each reachable declaration gets one preview, a view group stored by the
// declaration's id, whose items are the tessellated surfaces of its
// primitives and, for the declarations it instances, either one borrowed
// item referring to their own preview (more than object_group_threshold
// items) or copies of their items, flattened into it. Previews are built
// once per declaration and rebuilt only when the grid resolution changes.
#pragma once

#include "base/trans.h"
#include "scene/attributes.h"

struct object_decl;
struct view_object_decl;

// Run start: the primitive B-reps' reset (which keeps the run's one
// grid), an empty table and no resolution built for.
void reset_preview();

// The preview stored for an object id, or none.
view_object_decl *preview_of(int object_id);
// The ids the table covers: a multiple of 64.
int preview_capacity();  // kept without a caller: a test entry
// Stores group under the id, growing the table as needed, and gives the
// group that id. A filled slot stops the run ("Error - tried to overwrite
// an existing object\n", status 1).
void store_preview(view_object_decl *group, int object_id);
// Frees every stored preview and clears its slot.
void free_all_previews();

// The items of the declaration's instances, added to the current group.
void add_preview_items(const object_decl *decl);
// Copies group's items into the current group, carried by t, their
// attributes merged with a and their shader frames under shader_trans.
void flatten_instances(const view_object_decl *group, trans t, const attributes &a,
                       trans shader_trans);

// Before each picture and query: a change of grid resolution first frees
// every preview and the cached unit surfaces; the previews of
// declarations about to be freed are freed; every reached declaration
// without a preview gets one; then the scene's item is made for the root
// object instance.
void build_previews();
// Before a ray-traced picture: build_previews when the ray tracer will
// read a preview item (one of the declarations to preview holds a
// polygon, mesh, volume, blob, points or lines, itself or through what
// it instances); otherwise the previews are only owed, and the next
// build_previews builds them as they would have been built now, and the
// scene's item is dropped until then.
void build_previews_for_ray_tracing();
