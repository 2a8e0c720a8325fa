// The shared attributes records: one read-only record for every set of
// equal attributes that instances hold (base/shared_pool.h).
//
// A scene of many objects made in a loop gives most of them the same
// attributes; each holder refers to the shared record instead of holding
// a copy. One pool serves every holder: an object instance, the view
// item drawn from it and its ray instance hold the one record of their
// value, a holder each. Attributes are equal when every field is, floats
// by their bits (so -0 and 0 are kept apart); the padding between fields
// does not count. The record goes with its last holder, or, for one of
// the few shared last, once it is no longer among them.
#pragma once

#include "scene/attributes.h"

#include <cstddef>

// Run start: no record kept. Records shared before are forgotten, not
// released: their holders went with the run.
void reset_shared_attributes();

// The shared record equal to a, made when there is none, with one more
// holder.
const attributes *share_attributes(const attributes &a);
// One more holder of a record already shared, or one fewer. None, and
// default_attributes itself, are never counted.
void hold_attributes(const attributes *record);
void release_attributes(const attributes *record);

// Records someone holds: a test entry.
std::size_t shared_attributes_count();
