// The instance cache: for each object unit, the object declarations made
// for the argument values it was called with.
//
// A call of an object unit whose arguments equal those of an earlier call
// reuses that call's object declaration instead of building the geometry
// again. Entries are kept per unit serial number (the number in the
// unit's decl_data) in blocks of 64 list heads; each entry holds copies
// of the first n parameter slots of the call's frame.
#pragma once

#include "lang/core/stacks.h"

struct object_decl;

constexpr int inst_block_size = 64;

// Reset: no blocks, nothing cached.
void init_inst_cache();

// The block index (from 0) and 1-based slot of a serial number; false
// when the number is 0 or beyond the serial numbers covered.
bool inst_slot(int serial, int *block, int *slot);

// Records the object declaration made by unit `serial` for the values
// of locals 1..n of the current frame, at the head of the unit's list.
void add_inst(int serial, int n, object_decl *object);

// Inside the object's frame after its arguments are bound: the first
// declaration cached for the unit whose n values equal locals 1..n (with
// n = 0 the first of the list), or null.
object_decl *find_inst(int serial, int n);

// Equal tags and payloads; boolean and char compare bytes, integers and
// unit values words, scalar, complex and vector values exactly. A stack
// index (or an unused tag) is a case not handled.
bool params_equal(const stack_value &a, const stack_value &b);

// Frees every instance of a unit.
void free_unit_insts(int serial);

// Removes the first instance of unit `serial` that names the object
// declaration (made by that unit), if any.
void free_object_insts(int serial, const object_decl *object);

// Instances cached for a unit (for tests).
int inst_count(int serial);  // kept without a caller: a test entry
