/*
 * Keeps an ordered table of callbacks, one entry per layer name. Sharing and making walk it
 * forwards and resetting walks it backwards, so a layer is reset before those registered ahead of
 * it.
 */
#include "platform/thread_states.h"

#include <cstring>

namespace {
// The entries in the order registered (start-up registers the lowest
// layer first).
thread_state_entry entries[max_thread_states] = {};
int entry_count = 0;

// Names are compared by text, not by pointer; -1 when absent.
int entry_of(const char *layer) {
  for (int i = 0; i < entry_count; i++)
    if (std::strcmp(entries[i].layer, layer) == 0) return i;
  return -1;
}
}  // namespace

void register_thread_state(const thread_state_entry &entry) {
  const int i = entry_of(entry.layer);
  if (i >= 0) {
    // Replacing in place keeps the layer's position in the order.
    entries[i] = entry;
  } else if (entry_count < max_thread_states) {
    entries[entry_count++] = entry;
  }
}

void forget_thread_state(const char *layer) {
  const int i = entry_of(layer);
  if (i < 0) return;
  // Shifts the later entries down rather than swapping in the last, which would change the order.
  for (int j = i + 1; j < entry_count; j++) entries[j - 1] = entries[j];
  entry_count--;
}

void share_thread_states() {
  for (int i = 0; i < entry_count; i++)
    if (entries[i].share) entries[i].share();
}

void make_thread_states() {
  for (int i = 0; i < entry_count; i++)
    if (entries[i].make) entries[i].make();
}

void reset_thread_states() {
  for (int i = entry_count - 1; i >= 0; i--)
    if (entries[i].reset) entries[i].reset();
}
