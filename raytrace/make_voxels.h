// The object octree of a ray object declaration, and the ray structures
// of its members.
//
// Declarations with many members get an octree over their unit space
// whose leaves list the members whose bounds meet them; a leaf is split
// while more than 7 of its members fail to cover it.
#pragma once

#include "base/trans.h"

struct ray_object_decl;
struct ray_object_inst;
struct voxel;

// Run start: the pools forgotten.
void reset_make_voxels();

// The root over the unit cube with one ref per member (the list in
// reverse member order) and the passes; stored as the decl's octree.
void build_object_octree(ray_object_decl *decl);
// The octree back to the free lists; the decl has none after.
void free_object_octree(ray_object_decl *decl);
// More than 7 of the leaf's members do not cover its box.
bool object_voxel_crowded(const voxel *leaf);

// Every member's bounds from its frame, then the octree; drawn when
// show_voxels is on, through the decl's bounding frame and view.
void make_object_voxels(ray_object_decl *decl, trans view);

// Whether the declaration gets an octree: more than object_group_threshold
// members, or more than 4 for the last declaration of the list.
bool decl_wants_octree(const ray_object_decl *decl, bool last_of_list);
