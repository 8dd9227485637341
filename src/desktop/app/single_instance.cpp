/*
 * Keeps one copy of the program per session. Claim takes a lock file in the folder. The copy that
 * gets the lock removes any leftover socket and listens. A copy that finds the lock held sends the
 * activate line to that socket and reports kHandedOver. On the first copy, each incoming
 * connection whose text holds "activate" raises activationRequested. The lock stays held only
 * while lock_ lives, so this object must last the whole run.
 */
#include "desktop/app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace qv::desktop {
namespace {

constexpr char kActivate[] = "activate\n";

// The second copy may start while the first is still setting up its socket.
bool TellFirstCopy(const QString& socket_path) {
  // Retries for 3 s in all. Each try waits at most 500 ms to connect, then pauses 100 ms, so the
  // first copy may still be setting up its socket when the first try is made.
  QDeadlineTimer deadline(3000);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (socket.waitForConnected(500)) {
      socket.write(kActivate);
      // The result only tells whether the line went out; Claim ignores it and reports kHandedOver
      // either way.
      const bool written = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return written;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

SingleInstance::SingleInstance(QString folder) : folder_(std::move(folder)) {
  if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::Claim() {
  QDir().mkpath(folder_);
  lock_ = std::make_unique<QLockFile>(folder_ + "/ZBAcc.lock");
  // A lock left by a copy that died is taken over (its process no longer exists).
  lock_->setStaleLockTime(0);
  const QString socket_path = folder_ + "/ZBAcc.socket";
  // LockFailedError means another process holds the lock; any other error means the lock file
  // itself could not be made.
  if (!lock_->tryLock(0)) {
    if (lock_->error() != QLockFile::LockFailedError) return Outcome::kFailed;
    TellFirstCopy(socket_path);
    return Outcome::kHandedOver;
  }
  // Only the owner may read or write the lock file.
  QFile::setPermissions(folder_ + "/ZBAcc.lock", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Clears a socket file left by a copy that died, which would otherwise stop listen from
  // succeeding.
  QLocalServer::removeServer(socket_path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A failed listen still reports kFirst: the lock alone keeps later copies out, but their request
  // to come forward then reaches no one.
  if (!server_->listen(socket_path)) return Outcome::kFirst;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto read = [this, socket] {
        if (socket->readAll().contains("activate")) emit activationRequested();
      };
      connect(socket, &QLocalSocket::readyRead, this, read);
      // Data may have arrived before readyRead was connected, so it is read at once.
      if (socket->bytesAvailable() > 0) read();
      // Each socket is freed once the sender disconnects.
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return Outcome::kFirst;
}

void BringForward(QWidget* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  else window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace qv::desktop
