#include "service/media/rtmp_listener.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace svc {

RtmpListener::RtmpListener(rt::rtmp::MediaServer& media, const QSslConfiguration* tls, Log log, MediaFaults* faults)
    : media_(media), log_(std::move(log)), faults_(faults) {
  if (tls) {
    auto ssl = std::make_unique<QSslServer>();
    ssl->setSslConfiguration(*tls);
    ssl->setHandshakeTimeout(10'000);
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // Plain and TLS sockets alike become pending once they are ready to carry RTMP.
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] { accept(); });
}

RtmpListener::~RtmpListener() { close(); }

rt::Result<quint16> RtmpListener::listen(const QHostAddress& address, quint16 port) {
  if (!server_->listen(address, port))
    return rt::makeError("cannot listen on " + address.toString().toStdString() + ":" + std::to_string(port) + ": " +
                         server_->errorString().toStdString());
  return server_->serverPort();
}

void RtmpListener::close() { server_->close(); }

void RtmpListener::accept() {
  while (server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    if (!socket) continue;
    if (open_ >= kMaxConnections) {
      log_("RTMP connection refused: too many open connections");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++open_;
    if (faults_)
      if (const auto kind = faults_->plan().at(FaultStage::Handshake)) {
        handshakeFault(socket, *kind);
        continue;
      }
    QPointer<QTcpSocket> guard(socket);
    auto held = std::make_shared<bool>(false);
    auto connection = media_.open(
        [this, guard, held](std::string_view bytes) {
          if (!guard || *held) return;
          if (guard->bytesToWrite() > kMaxUnsentBytes) {
            log_("RTMP connection dropped: " + std::to_string(guard->bytesToWrite()) + " bytes it has not read");
            guard->abort();
            return;
          }
          guard->write(bytes.data(), static_cast<qint64>(bytes.size()));
        },
        [guard] {
          if (guard) guard->disconnectFromHost();
        });
    if (faults_)
      faults_->attach(connection->id(), {.hold = [held] { *held = true; },
                                         .close = [guard] { if (guard) guard->disconnectFromHost(); },
                                         .writeRaw = [guard](std::string_view bytes) {
                                           if (guard) guard->write(bytes.data(), static_cast<qint64>(bytes.size()));
                                         }});
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, connection, held] {
      const QByteArray bytes = socket->readAll();
      if (*held) return;
      connection->receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket, connection] {
      --open_;
      if (faults_) faults_->detach(connection->id());
      connection->transportClosed();
      socket->deleteLater();
    });
    // A client that has not finished its connect by then is dropped (a held one stays).
    QTimer::singleShot(kConnectTimeoutMs, socket, [socket, connection, held] {
      if (!connection->accepted() && !*held) socket->abort();
    });
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
  }
}

void RtmpListener::handshakeFault(QTcpSocket* socket, FaultKind kind) {
  log_("fault: " + describeFault({FaultStage::Handshake, {}, kind}));
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] {
    --open_;
    socket->deleteLater();
  });
  if (kind == FaultKind::Close) return socket->disconnectFromHost();
  // Silent reads and drops; garbage answers the client's first bytes with no handshake.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(socket, &QIODevice::readyRead, socket, [socket, kind, answered] {
    socket->readAll();
    if (kind != FaultKind::Garbage || *answered) return;
    *answered = true;
    const std::string bytes = garbageBytes(1 + 2 * 1536);
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
  });
  if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

}  // namespace svc
