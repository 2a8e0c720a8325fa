/*
 * Keeps the recent-file list in memory and mirrors it in an INI file. Adding or forgetting a path
 * changes the list, rewrites its whole group and then calls the listener. Loading and resetting do
 * not call it, and resetting leaves the file alone.
 */
#include "editor/recent_files.h"

#include "editor/editor_logic.h"
#include "editor/editor_resources.h"

#include <QSettings>
#include <string>
#include <utility>
#include <vector>

static std::vector<std::string> recent;  // newest first
static std::function<void()> listener;

// The editor's own settings file, in the user's configuration folder.
static QSettings *settings() {
  static QSettings *file = nullptr;
  if (!file) file = new QSettings(QSettings::IniFormat, QSettings::UserScope, app_title, app_title);
  return file;
}

QString settings_file_path() { return settings()->fileName(); }

static const char *const recent_group = "Recent File List";

void load_recent_files() {
  recent.clear();
  QSettings *file = settings();
  file->sync();
  file->beginGroup(recent_group);
  // Read from the highest number down: File1 is the newest and must be added last to end up in
  // front.
  for (int i = recent_file_max; i >= 1; i--) {
    QString path = file->value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) recent_file_add(&recent, path.toStdString());
  }
  file->endGroup();
}

static void store_recent_files() {
  QSettings *file = settings();
  // Emptied first: when two paths shrink to one, the old File2 would otherwise stay in the file.
  file->remove(recent_group);
  file->beginGroup(recent_group);
  for (size_t i = 0; i < recent.size(); i++)
    file->setValue(QString("File%1").arg(i + 1), QString::fromStdString(recent[i]));
  // The settings object is shared, so without this later keys would land inside the group.
  file->endGroup();
  file->sync();
  if (listener) listener();
}

QStringList recent_files() {
  QStringList list;
  for (const std::string &path : recent) list << QString::fromStdString(path);
  return list;
}

void add_recent_file(const QString &path) {
  recent_file_add(&recent, path.toStdString());
  store_recent_files();
}

void forget_recent_file(const QString &path) {
  recent_file_remove(&recent, path.toStdString());
  store_recent_files();
}

void set_recent_files_listener(std::function<void()> to_call) { listener = std::move(to_call); }

void reset_recent_files() { recent.clear(); }
