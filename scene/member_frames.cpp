/*
 * Places a group member through one template shared by both frame types, with overloaded helpers
 * supplying the arithmetic for each.
 */
#include "scene/member_frames.h"

namespace {
void carry_on(trans &frame, const trans &group) { xform_trans(frame, group); }
void carry_on(coord_axes &frame, const coord_axes &group) { axes_xform_axes(frame, group); }
void carry_back(trans &shader, const trans &member) {
  axes_unxform_trans(shader, make_coord_axes(member));
}
void carry_back(coord_axes &shader, const coord_axes &member) { axes_unxform_axes(shader, member); }

template <class Frame>
void place(Frame &frame, attributes &attrs, Frame &shader, const Frame &group_frame,
           const attributes &group_attrs, const Frame &group_shader) {
  // Tested before the merge below, so only the member's own binding counts.
  if (!attrs.shader) {
    shader = group_shader;
    // Needs the frame still in group space, so it precedes carry_on: with pure translations, a
    // member at x 1 turns a group shader origin of x 5 into 4.
    carry_back(shader, frame);
  }
  carry_on(frame, group_frame);
  merge_attributes(attrs, group_attrs);
}
}  // namespace

void place_member(trans &frame, attributes &attrs, trans &shader, const trans &group_frame,
                  const attributes &group_attrs, const trans &group_shader) {
  place(frame, attrs, shader, group_frame, group_attrs, group_shader);
}

void place_member(coord_axes &frame, attributes &attrs, coord_axes &shader,
                  const coord_axes &group_frame, const attributes &group_attrs,
                  const coord_axes &group_shader) {
  place(frame, attrs, shader, group_frame, group_attrs, group_shader);
}
