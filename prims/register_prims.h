// The built-ins layer's registration with the run time: the handlers of
// the built-in procedures and functions, the hook for the stores into the
// built-in variables.
#pragma once

void register_prims();
