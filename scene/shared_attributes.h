// Shared attributes records: one read-only record for every set of equal
// attributes that instances hold.
//
// A scene of many objects made in a loop gives most of them the same
// attributes; each instance refers to a shared record instead of holding
// a copy. Records count their holders; the last release puts a record
// back on its free list, unless it is one of the few held last, which
// wait unheld until they are no longer among those.
#pragma once

#include "scene/attributes.h"

#include <cstddef>

// Run start: no records.
void reset_shared_attributes();

// The shared record equal to a (field by field, floats by their bits),
// made when there is none, with one more holder.
const attributes *hold_shared_attributes(const attributes &a);
// One holder fewer; null is none.
void release_shared_attributes(const attributes *record);

// Records held now: a test entry.
std::size_t shared_attributes_count();
