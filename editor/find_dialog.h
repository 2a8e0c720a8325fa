// The find and replace dialog: one modeless dialog that searches the
// active document's view.
#pragma once

#include "editor/text_view.h"

#include <functional>

class QMainWindow;

// The window that the dialog belongs to, whose status bar says when a
// search finds nothing, and the view it searches (null when none). The
// main window sets them; null window: none.
void set_find_host(QMainWindow *window, std::function<QPlainTextEdit *()> active_view);

void show_find_dialog(bool replace);
void hide_find_dialog();

// Find Next: repeats the last search, or shows Find when there was none.
void find_again();

// The search that the dialog last ran.
find_request &last_find();  // kept without a caller: a test entry

void reset_find_dialog();  // kept without a caller: a test entry
