// The query built-ins of kepl_prims, which run object and picture values
// outside a picture: object_hits_object, ray_hits_object,
// closest_to_point and closest_to_plane, which ask about throw-away
// objects made of the values, and picture_to_image, which runs a picture
// into an image.
//
// A built-in function is called like any function: its arguments are
// bound in locals 1.. of its frame and it stores its result, with its
// tag, in the local after them (its return variable).
#pragma once

// Run-start reset.
void init_query_prims();

// Registers the handlers of the query built-ins.
void register_query_prims();
