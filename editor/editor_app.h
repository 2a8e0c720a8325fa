// The application: start-up and the end of a session. It sits on top of
// the main window, which owns the documents.
#pragma once

#include <QString>
#include <string>

// Starts the editor: recent files, the main window, shell registration,
// the open server, then the file on the command line (empty: a new
// document). editor_path is where the editor's program lies; tsl is
// looked for beside it.
bool init_instance(const QString &command_path, const std::string &editor_path);

void reset_editor_app();  // kept without a caller: a test entry
