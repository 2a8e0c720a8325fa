#include "editor/editor_app.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "editor/editor_logic.h"
#include "editor/editor_resources.h"
#include "editor/main_frame.h"
#include "editor/pad_doc.h"
#include "editor/shell_files.h"
#include "editor/single_instance.h"

static std::string own_path;             // the editor's program
static std::vector<std::string> recent;  // newest first

// The editor's own settings file, in the user's configuration folder.
static QSettings *settings() {
  static QSettings *file = nullptr;
  if (!file) file = new QSettings(QSettings::IniFormat, QSettings::UserScope, app_title, app_title);
  return file;
}

QString settings_file_path() { return settings()->fileName(); }

static const char *const recent_group = "Recent File List";

static void load_recent_files() {
  recent.clear();
  QSettings *file = settings();
  file->sync();
  file->beginGroup(recent_group);
  for (int i = recent_file_max; i >= 1; i--) {
    QString path = file->value(QString("File%1").arg(i)).toString();
    if (!path.isEmpty()) recent_file_add(&recent, path.toStdString());
  }
  file->endGroup();
}

static void store_recent_files() {
  QSettings *file = settings();
  file->remove(recent_group);
  file->beginGroup(recent_group);
  for (size_t i = 0; i < recent.size(); i++)
    file->setValue(QString("File%1").arg(i + 1), QString::fromStdString(recent[i]));
  file->endGroup();
  file->sync();
  if (frame_window()) frame_window()->rebuild_menus();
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

void show_about() {
  QDialog dialog(frame_window());
  dialog.setWindowTitle(about_caption);
  QVBoxLayout *layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(app_title));
  layout->addWidget(new QLabel(about_version));
  QDialogButtonBox *ok = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(ok);
  dialog.exec();
}

// A file handed over by a later TslEdit, or dropped: opened, and the
// window brought forward.
static void open_handed_file(const QString &path) {
  open_document(path);
  main_frame *frame = frame_window();
  if (frame->isMinimized()) frame->showNormal();
  frame->raise();
  frame->activateWindow();
}

bool init_instance(const QString &command_path, const std::string &editor_path_) {
  own_path = editor_path_;
  QApplication::setApplicationName(app_title);
  load_recent_files();
  // The path is taken before the main window changes the current folder.
  QString path = command_path.isEmpty() ? QString() : QFileInfo(command_path).absoluteFilePath();
  main_frame *frame = new main_frame(own_path);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->resize(800, 600);
  frame->show();
  start_open_server(open_handed_file);
  register_shell_file_types(QString::fromStdString(own_path));
  if (!path.isEmpty())
    open_document(path);
  else
    new_document();
  return true;
}

void reset_editor_app() {
  reset_single_instance();
  delete frame_window();
  recent.clear();
}
