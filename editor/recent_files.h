// The recent-file list, newest first, kept in the editor's own settings
// file in the user's configuration folder.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Reads the list from the settings file.
void load_recent_files();

QStringList recent_files();
void add_recent_file(const QString &path);
void forget_recent_file(const QString &path);
QString settings_file_path();  // kept without a caller: a test entry

// Called after every change of the list (null: nobody is told); the main
// window sets it to rebuild its menus.
void set_recent_files_listener(std::function<void()> listener);

void reset_recent_files();
