// File-type registration in its freedesktop form: a MIME type for .kepl
// files and a desktop entry that opens them in TslEdit, both under the
// user's local data folder.
#pragma once

#include <QString>

// The contents of the two files for an editor at editor_path.
QString kepl_mime_xml();
QString tsledit_desktop_entry(const QString &editor_path);

// Writes text to path unless the file holds it already; makes the folder.
// Returns false when the file could not be written.
bool write_if_different(const QString &path, const QString &text, bool *written);

// Writes both files under data_folder (the user's local data folder when
// empty) and asks the MIME database to update when one changed.
bool register_shell_file_types(const QString &editor_path, const QString &data_folder = QString());
