/*
 * Builds a MIME package and a desktop entry as text and puts them under a data folder. Both go
 * through write_if_different, and its flag for the MIME package decides whether the database
 * updater is started, so a repeat run with nothing changed writes nothing and starts no process.
 * The two texts share one MIME type name, which ties the file pattern to the editor.
 */
#include "editor/shell_files.h"

#include "editor/editor_resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

static const char *const kepl_mime_type = "text/x-kepl";

QString kepl_mime_xml() {
  QString glob = QString("*") + doc_template_field(filter_ext_field);
  return QString(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>%2</comment>\n"
             "    <sub-class-of type=\"text/plain\"/>\n"
             "    <glob pattern=\"%3\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(kepl_mime_type, doc_template_field(reg_file_type_name_field), glob);
}

// A desktop entry's Exec value quotes a program path that holds blanks or
// other reserved characters; a "%" is doubled so that it is no field code.
static QString exec_quoted(const QString &path) {
  static const QString reserved = " \t\n\"'\\><~|&;$*?#()`";
  QString quoted = path;
  quoted.replace("%", "%%");
  bool plain = true;
  for (QChar c : path)
    if (reserved.contains(c)) plain = false;
  if (plain) return quoted;
  // Two layers of escaping are undone by the reader, the string value's and then the quoted
  // argument's, so "$" gets two backslashes before it and one backslash becomes four. The
  // backslash goes first, or it would multiply those added for the other characters.
  quoted.replace("\\", "\\\\\\\\").replace("\"", "\\\\\"").replace("`", "\\\\`")
      .replace("$", "\\\\$").replace("\n", "\\n");
  return "\"" + quoted + "\"";
}

QString tsledit_desktop_entry(const QString &editor_path) {
  return QString(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=%1\n"
             "Comment=%2\n"
             "Exec=%3 %f\n"
             "MimeType=%4;\n"
             "Terminal=false\n")
      .arg(app_title, doc_template_field(file_new_name_field), exec_quoted(editor_path),
           kepl_mime_type);
}

bool write_if_different(const QString &path, const QString &text, bool *written) {
  *written = false;
  QByteArray bytes = text.toUtf8();
  QFile old(path);
  if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) return true;
  old.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  // An earlier write error shows up here, as commit then refuses to replace the file.
  if (!file.commit()) return false;
  *written = true;
  return true;
}

bool register_shell_file_types(const QString &editor_path, const QString &data_folder) {
  QString data = data_folder;
  if (data.isEmpty())
    data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return false;
  QString mime_folder = data + "/mime";
  bool mime_written = false, entry_written = false;
  bool ok = write_if_different(
      mime_folder + "/packages/" + doc_template_field(reg_file_type_id_field) + ".xml",
      kepl_mime_xml(), &mime_written);
  // The call stands left of && so that the desktop entry is tried even when the MIME package
  // failed.
  ok = write_if_different(data + "/applications/" + app_title + ".desktop",
                          tsledit_desktop_entry(editor_path), &entry_written) && ok;
  if (mime_written) {
    QString updater = QStandardPaths::findExecutable("update-mime-database");
    // Started without waiting; a missing updater does not change the result.
    if (!updater.isEmpty()) QProcess::startDetached(updater, {mime_folder});
  }
  return ok;
}
