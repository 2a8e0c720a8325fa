// The find and replace dialog: one modeless dialog that searches the
// active document's view.
#pragma once

#include "editor/text_view.h"

void show_find_dialog(bool replace);
void hide_find_dialog();

// Find Next: repeats the last search, or shows Find when there was none.
void find_again();

// The search that the dialog last ran.
find_request &last_find();

void reset_find_dialog();
