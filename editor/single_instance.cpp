#include "editor/single_instance.h"

#include "editor/editor_resources.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>

// One message each way: the client sends the path as a QDataStream
// string, the server answers with this one byte when it has taken it.
static const char taken_reply = 'k';

static QLocalServer *server = nullptr;

QString open_server_name() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath() + QString("/%1-%2").arg(app_title).arg(getuid());
  return folder + "/" + app_title + ".socket";
}

bool hand_to_running_editor(const QString &path, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(open_server_name());
  if (!socket.waitForConnected(timeout_ms)) return false;
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out << path;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  while (socket.bytesAvailable() == 0)
    if (!socket.waitForReadyRead(timeout_ms)) return false;
  char reply = 0;
  return socket.getChar(&reply) && reply == taken_reply;
}

static void serve_client(QLocalSocket *socket, const std::function<void(const QString &)> &open_file) {
  QDataStream in(socket);
  in.startTransaction();
  QString path;
  in >> path;
  if (!in.commitTransaction()) return;  // the rest has not come yet
  socket->putChar(taken_reply);
  socket->flush();
  socket->disconnectFromServer();
  // Opened from the event loop, so that a message box about the file
  // neither keeps the client waiting nor outlives the socket.
  QTimer::singleShot(0, server, [path, open_file] { open_file(path); });
}

bool start_open_server(std::function<void(const QString &)> open_file) {
  reset_single_instance();
  QString name = open_server_name();
  QDir().mkpath(name.section('/', 0, -2));
  server = new QLocalServer();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) {
    // A socket that nobody answers is left from an editor that died.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
      reset_single_instance();
      return false;
    }
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
      reset_single_instance();
      return false;
    }
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [open_file] {
    while (QLocalSocket *socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket,
                       [socket, open_file] { serve_client(socket, open_file); });
      serve_client(socket, open_file);
    }
  });
  return true;
}

void reset_single_instance() {
  delete server;
  server = nullptr;
}
