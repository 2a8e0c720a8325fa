// The shape and light statements: the 24 built-in object units of
// kepl_prims, from sphere to spot_light.
//
// A statement reads its arguments by position from locals 1.. of its
// frame, turns array arguments into the primitive's records, and appends
// the new primitive to the declaration being built with the current
// transformation and attributes. A light statement's colour goes into
// the top attributes first.
#pragma once

// Runs the statement whose name is at the global offset.
void exec_prim_statement(int global_offset);
