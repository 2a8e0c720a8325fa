// Opening in the running editor: the first TslEdit listens on a per-user
// local socket; a later "TslEdit file" hands its file over and exits.
#pragma once

#include <QString>
#include <functional>

// The socket's path: in the user's runtime folder.
QString open_server_name();

// Hands path to a running editor. True when that editor answered that it
// took the file; false when none runs or it did not answer in time.
bool hand_to_running_editor(const QString &path, int timeout_ms = 5000);

// Starts listening for files handed over; each goes to open_file.
// Returns false when another editor listens already.
bool start_open_server(std::function<void(const QString &)> open_file);

void reset_single_instance();
