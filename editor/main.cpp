// The entry of TslEdit: hands its file to a running editor when there is
// one, else starts the editor.
#include "editor/editor_app.h"
#include "editor/editor_logic.h"
#include "editor/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFile>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  // QApplication has taken its own options out of argv by now.
  QString path = QFile::decodeName(QByteArray::fromStdString(command_line_path(argc, argv)));
  if (!path.isEmpty() && hand_to_running_editor(QDir::current().absoluteFilePath(path))) return 0;
  init_instance(path, QFile::encodeName(QApplication::applicationFilePath()).toStdString());
  return app.exec();
}
