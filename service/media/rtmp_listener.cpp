#include "service/media/rtmp_listener.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace svc {

RtmpListener::RtmpListener(rt::rtmp::MediaServer& media, const QSslConfiguration* tls, Log log)
    : media_(media), log_(std::move(log)) {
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
    QPointer<QTcpSocket> guard(socket);
    auto connection = media_.open(
        [this, guard](std::string_view bytes) {
          if (!guard) return;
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
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, connection] {
      const QByteArray bytes = socket->readAll();
      connection->receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket, connection] {
      --open_;
      connection->transportClosed();
      socket->deleteLater();
    });
    // A client that has not finished its connect by then is dropped.
    QTimer::singleShot(kConnectTimeoutMs, socket, [socket, connection] {
      if (!connection->accepted()) socket->abort();
    });
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
  }
}

}  // namespace svc
