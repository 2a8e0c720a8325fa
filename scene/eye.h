// The eye: world to camera transformations, once per picture.
//
// Camera space has the eye at the origin, x to the right, y forward (the
// depth axis) and z up, for both handednesses of the world. With stereo
// on, the left and right eyes are the centre eye turned by half the
// stereo angle each way about the vertical camera axis through the
// look-at point.
#pragma once

#include "base/trans.h"

// World to camera, written by compute_eye_transforms.
extern trans centre_eye_trans, left_eye_trans, right_eye_trans;

// The builders; they read eye, lookat, roll, yaw and pitch.
trans right_handed_eye_trans();  // a world with z up
trans left_handed_eye_trans();   // a world with y up

// Eye 0 centre, 1 left, 2 right: the builder of coord_system, then the
// stereo turn for eyes 1 and 2.
trans eye_trans(int eye_number);

// The three eye transformations of the picture; all three are the centre
// one while stereo is 0.
void compute_eye_transforms();

void print_handedness(int h);  // kept without a caller: a debugging aid

// All three eye transformations back to the identity.
void reset_eye();
