#include "desktop/launch/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "desktop/launch/hand_over_message.h"
#include "runtime/core/debug_output.h"

namespace desk {
namespace {

constexpr int kProbeMs = 500;

// A folder that is ours alone: owned by us, mode 0700, not a link.
bool isPrivateFolder(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

QString privateFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && isPrivateFolder(runtime)) return runtime;
  const QString own = QDir::tempPath() + "/lumo-app-" + QString::number(::getuid());
  if (!QFileInfo::exists(own)) {
    QDir().mkdir(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return isPrivateFolder(own) ? own : QString();
}

std::vector<std::string> toStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

}  // namespace

QString SingleInstance::nameFor(const QString& dataDir) {
  const QString folder = privateFolder();
  if (folder.isEmpty()) return {};
  const QByteArray hash =
      QCryptographicHash::hash(QDir(dataDir).absolutePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return folder + "/lumo-app-" + QString::fromLatin1(hash) + ".sock";
}

bool SingleInstance::handOver(const QString& name, const QStringList& args, int timeoutMs) {
  if (name.isEmpty()) return false;
  const std::string message = encodeHandOver(toStd(args));
  if (message.size() > 4 + kMaxHandOverBytes) return false;
  QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  socket.write(message.data(), static_cast<qint64>(message.size()));
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  char ack = 0;
  return socket.read(&ack, 1) == 1 && ack == kHandOverAck;
}

SingleInstance::SingleInstance(const QString& name, OnStart onStart) : onStart_(std::move(onStart)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.setMaxPendingConnections(kMaxPeers);
  QObject::connect(&server_, &QLocalServer::newConnection, [this] { accept(); });
  if (name.isEmpty()) return;
  // Listening would put a new socket file over a live instance's (Qt binds the private
  // socket elsewhere and renames it into place), so ask first: someone answering keeps
  // the name; a file nobody answers on is a dead instance's and is taken over.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(kProbeMs)) {
    rt::debugOut("single instance: another instance already listens");
    return;
  }
  QLocalServer::removeServer(name);
  if (!server_.listen(name))
    rt::debugOut("single instance: cannot listen: " + server_.errorString().toStdString());
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (peers_ >= kMaxPeers) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++peers_;
    auto reader = std::make_shared<HandOverReader>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
      --peers_;
      socket->deleteLater();
    });
    QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
      const QByteArray bytes = socket->read(4 + kMaxHandOverBytes);
      switch (reader->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        case HandOverReader::State::NeedMore: return;
        case HandOverReader::State::Failed:
          rt::debugOut("single instance: peer dropped: " + reader->error().describe());
          socket->abort();
          return;
        case HandOverReader::State::Done: {
          socket->write(&kHandOverAck, 1);
          socket->flush();
          socket->disconnectFromServer();
          QStringList args;
          for (const auto& a : reader->args()) args << QString::fromStdString(a);
          if (onStart_) onStart_(args);
          return;
        }
      }
    });
  }
}

}  // namespace desk
