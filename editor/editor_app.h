// The application: start-up, the recent-file list in the editor's own
// settings file, and the commands that need no document.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

// Starts the editor: recent files, the main window, shell registration,
// the open server, then the file on the command line (empty: a new
// document). editor_path is where the editor's program lies; tsl is
// looked for beside it.
bool init_instance(const QString &command_path, const std::string &editor_path);

// Shows dialog "About TslEdit" modally.
void show_about();

// The recent-file list, newest first, kept in the settings file.
QStringList recent_files();
void add_recent_file(const QString &path);
void forget_recent_file(const QString &path);
QString settings_file_path();

void reset_editor_app();
