// A group member's frames and attributes as the group places it, for the
// view tree (frames as trans) and the ray tree (frames as coord_axes)
// alike.
#pragma once

#include "base/trans.h"
#include "scene/geometry/coord_axes.h"
#include "scene/attributes.h"

// frame, attrs and shader come in as the member's own and leave as the
// group places them: the frame carried on by the group's frame, the
// attributes merged under the group's, and the shader frame the member's
// own when its attributes bind a shader, else the group's shader frame
// carried back into the member's space.
void place_member(trans &frame, attributes &attrs, trans &shader, const trans &group_frame,
                  const attributes &group_attrs, const trans &group_shader);
void place_member(coord_axes &frame, attributes &attrs, coord_axes &shader,
                  const coord_axes &group_frame, const attributes &group_attrs,
                  const coord_axes &group_shader);
