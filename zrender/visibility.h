// Visibility of bounds against the view, and apparent sizes.
//
// Before an item is drawn the renderers ask whether its bounds, already in
// camera coordinates, lie completely inside the view (drawn unclipped,
// in projected coordinates), completely outside (skipped), or across its
// border (drawn clipped). The tests read the volumes that
// init_clip_pyramid built for the picture.
#pragma once

#include "base/trans.h"
#include "base/vectors.h"
#include "scene/geometry/bounds.h"
#include "zrender/clip.h"

enum visibility : int { completely_visible, completely_invisible, partially_visible };

void print_visibility(int v);  // kept without a caller: a debugging aid

// Corners inside the plane through point with inward normal: n . (c - P) > 0.
visibility bounds_vs_plane(const bounds &b, vec3 point, vec3 normal);
visibility bounds_vs_pyramid(const bounds &b, const view_pyramid &pyramid);
// The outside of the pyramid: bounds_vs_pyramid with the two complete
// answers exchanged.
visibility bounds_vs_antipyramid(const bounds &b, const view_pyramid &pyramid);
// The least distance at least epsilon at which the ray meets the cube
// -1..1 on every axis, or infinity.
float ray_unit_cube(vec3 origin, vec3 direction);

// By projection. What is classed completely_visible projects inside the
// picture: the unclipped renderers rely on it.
visibility box_visibility(const bounds &b);

// The item's size as a fraction of the field of view: two half-axis
// vectors for a planar item (a3 unused), three for a non_planar one.
float apparent_size(int kind, vec3 centre, vec3 a1, vec3 a2, vec3 a3);

// An item of bounds of that kind under its composed frame t looks
// smaller than min_feature_size (never while it is 0): the renderers draw
// its bounding shape instead.
bool item_is_small(int kind, trans t);

// The visibility of a view item with bounds of the given kind under its
// composed frame t, inside a group whose visibility was parent: within a
// completely visible group everything is, and an item of infinite bounds
// is always drawn clipped.
visibility item_visibility(int bounding_kind, trans t, visibility parent);
