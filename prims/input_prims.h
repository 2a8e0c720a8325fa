// The input and screen built-ins of kepl_prims: screen_width,
// screen_height, project, get_mouse, mouse_down, get_key, key_down,
// key_to_char, char_to_key and get_time.
//
// A built-in function is called like any function: its arguments are
// bound in locals 1.. of its frame and it stores its result, with its
// tag, in the local after them (its return variable).
#pragma once

// Registers the handlers of the input and screen built-ins.
void register_input_prims();
