// The object octree of a ray object declaration, and the ray structures
// of its members.
//
// Declarations with many members get an octree over their unit space
// whose leaves list the members whose bounds meet them; a leaf is split
// while more than 7 of its members fail to cover it, down to
// object_voxel_max_level: along every axis down to voxel_max_level while
// at most object_crowd_of_many members fail to cover it, else along the
// axes along which most of those are at most half as long as the leaf
// (a flat field of many members, say, is cut across and not through).
#pragma once

#include "base/trans.h"

struct bound_shader;
struct ray_object_decl;
struct ray_object_inst;
struct voxel;

// Run start: the pools forgotten.
void reset_make_voxels();

// The root over the unit cube listing every member (in reverse member
// order) and the passes; stored as the decl's octree, the leaves' lists
// in its octree_members. The members' serials tell them apart while
// building, as the instance pool numbers them.
void build_object_octree(ray_object_decl *decl);
// The octree back to the free lists; the decl has none after.
void free_object_octree(ray_object_decl *decl);
// The deepest level of an object octree's leaves.
constexpr int object_voxel_max_level = 16;
// More than 7 of the leaf's members do not cover its box.
bool object_voxel_crowded(const voxel *leaf);
// The most members failing to cover a leaf above voxel_max_level that
// still split it along every axis.
constexpr int object_crowd_of_many = 256;
// The axes (by slot bit, octree.h) a split of the crowded leaf halves:
// every axis above voxel_max_level for a leaf that at most
// object_crowd_of_many members fail to cover; else those along which most
// of those members are at most half as long as the leaf, which a split
// parts. 0 when there are none: a split would part nothing.
unsigned char object_split_axes(const voxel *leaf);

// The octree over the members' bounds as their frames now place them;
// drawn when show_voxels is on, through the decl's bounding frame and
// view.
void make_object_voxels(ray_object_decl *decl, trans view);

// Whether the declaration gets an octree: more than object_group_threshold
// members, or more than 4 for the last declaration of the list.
bool decl_wants_octree(const ray_object_decl *decl, bool last_of_list);

struct view_object_inst;

// Brings every declaration of the list (nested ones first) up to date for
// tracing: the ray structures of its members, then the object octree
// where decl_wants_octree says so. Declarations with an octree are done.
// The view carries what is drawn while building; antialiasing is off
// meanwhile. Faceted data made at another grid resolution, or while
// facets was on when it is now 0, is dropped first.
void make_voxels(ray_object_decl *first, trans view);

// Whether a shadow ray must find its nearest hit: the top-level instance
// reaches an instance with a shader (its own, or one on its path), which a
// shadow ray meeting it runs, and not every such shader surely gives
// black there (shader_black_in_shadow of scene/shading_hooks.h), or fog
// is on, which takes a shader's black towards the background. Otherwise
// any hit before the light is enough, as every other hit gives black.
// Decided by make_voxels for the database it completes (the fog as it is
// now); true for a database built again since, or none.
bool shadow_rays_need_nearest_hit();

// Whether every shader that the instances of the database that
// make_voxels completed hold (first and second shaders alike) is pure
// (pure_shader of scene/shading_hooks.h), so that the picture may trace
// on worker threads; true for a database with no shader, false for one
// built again since.
bool scene_shaders_pure();

// Each member's faceted surface (with facets on), triangle list or
// triangle octree, walking the declaration's preview in step where one is
// needed.
void make_decl_surfaces(ray_object_decl *decl, trans view);
// The faceted surfaces of the declaration's quadric, torus and blob
// members; item is the preview item of the first member, or none.
void make_faceted_decl(ray_object_decl *decl, view_object_inst *item, trans view);
// The faceted surface and face octree of one member, from its preview
// item; unswept spheres, cylinders and paraboloids share one per kind.
void make_faceted_voxels(ray_object_inst *m, view_object_inst *item, trans view);
// Whether the member's sweep leaves part of its unit shape out; a kind
// without a sweep test stops the run.
bool is_swept(const ray_object_inst *m);
// The triangles of a polygon or shaded polygon, from the preview item's
// surface or, without one, from its own outline.
void make_polygon_triangles(ray_object_inst *m, view_object_inst *item);
// The triangles and triangle octree of a mesh or volume; a volume made
// without an item is normalised to its extent, which its frame takes on.
void make_mesh_voxels(ray_object_inst *m, view_object_inst *item, ray_object_decl *decl,
                      trans view);

// Every member's faceted mesh data and the per-kind shared records back
// to their free lists; the members trace their exact shapes after.
void drop_faceted_data();
