// The states of the Caps, Num and Scroll Lock keys, for the status bar.
#pragma once

// False when the platform does not tell (no X display).
bool lock_key_states(bool *caps, bool *num, bool *scroll);
