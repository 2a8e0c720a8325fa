#include "editor/editor_app.h"

#include "editor/editor_resources.h"
#include "editor/main_frame.h"
#include "editor/recent_files.h"
#include "editor/shell_files.h"
#include "editor/single_instance.h"

#include <QApplication>
#include <QFileInfo>

// A file handed over by a later TslEdit: opened, and the window brought
// forward.
static void open_handed_file(const QString &path) {
  main_frame *frame = frame_window();
  frame->open_document(path);
  if (frame->isMinimized()) frame->showNormal();
  frame->raise();
  frame->activateWindow();
}

bool init_instance(const QString &command_path, const std::string &editor_path) {
  QApplication::setApplicationName(app_title);
  load_recent_files();
  // The path is taken before the main window changes the current folder.
  QString path = command_path.isEmpty() ? QString() : QFileInfo(command_path).absoluteFilePath();
  main_frame *frame = new main_frame(editor_path);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->resize(800, 600);
  frame->show();
  start_open_server(open_handed_file);
  register_shell_file_types(QString::fromStdString(editor_path));
  if (!path.isEmpty())
    frame->open_document(path);
  else
    frame->new_document();
  return true;
}

void reset_editor_app() {
  reset_single_instance();
  delete frame_window();
  reset_recent_files();
}
