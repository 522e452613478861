/*
 * Accepts TLS WebSocket connections and ties each socket to one hub channel by its id. Text
 * messages go to the hub, and the hub writes back through the send function given to open().
 * Whatever ends a connection, the disconnected handler does the final cleanup, so open_ goes up in
 * accept() and down only there.
 */
#include "service/push/push_server.h"

#include <QTimer>
#include <QWebSocket>

#include "runtime/push/push_messages.h"

namespace svc {

PushServer::PushServer(const QSslConfiguration& tls, PushHub& hub, Limits limits, Log log)
    : server_("lumo-service push", QWebSocketServer::SecureMode), hub_(hub), limits_(limits), log_(std::move(log)) {
  server_.setSslConfiguration(tls);
  // The same limit covers the handshake and then, through a new timer, the hello: with 10000 ms a
  // client may use about 10 seconds for each.
  server_.setHandshakeTimeout(limits_.helloTimeoutMs);
  QObject::connect(&server_, &QWebSocketServer::newConnection, [this] { accept(); });
  QObject::connect(&server_, &QWebSocketServer::acceptError, [this](QAbstractSocket::SocketError) {
    log_("push: accept failed: " + server_.errorString().toStdString());
  });
}

PushServer::~PushServer() {
  // The channels go with the server; their handlers must not run while it is torn down.
  for (QWebSocket* socket : server_.findChildren<QWebSocket*>()) {
    // This cuts the signal connections, not the network link, so deleting the socket cannot run
    // the disconnected handler.
    socket->disconnect();
    delete socket;
  }
}

rt::Result<quint16> PushServer::listen(const QHostAddress& address, quint16 port) {
  if (!server_.listen(address, port))
    return rt::makeError("push channel cannot listen on " + address.toString().toStdString() + ":" +
                         std::to_string(port) + ": " + server_.errorString().toStdString());
  // Asked for port 0, this reports the port the system chose.
  return server_.serverPort();
}

void PushServer::accept() {
  // One signal may stand for several waiting connections, so the queue is drained.
  while (QWebSocket* socket = server_.nextPendingConnection()) {
    // With a cap of 256, the 257th is refused; it was never counted, so it gets no handler that
    // lowers open_.
    if (open_ >= limits_.maxChannels) {
      log_("push: channel refused, " + std::to_string(open_) + " open");
      socket->close(QWebSocketProtocol::CloseCodeGoingAway);
      socket->deleteLater();
      continue;
    }
    ++open_;
    // A hello is small; anything bigger is no hello.
    socket->setMaxAllowedIncomingMessageSize(rt::push::kMaxPushTokenBytes + 64);
    socket->setMaxAllowedIncomingFrameSize(rt::push::kMaxPushTokenBytes + 64);
    // The send function keeps a bare socket pointer, so the hub must drop the channel before the
    // socket is deleted; the disconnected handler keeps that order.
    const PushHub::ChannelId id =
        hub_.open([socket](const std::string& message) { socket->sendTextMessage(QString::fromStdString(message)); });
    // Leaves open_ alone, since closing the socket leads to the disconnected handler. The second
    // hub_.close() there finds no entry and does nothing.
    auto drop = [this, socket, id](const std::string& reason) {
      log_("push: channel closed: " + reason);
      hub_.close(id);
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    };
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, id, drop](const QString& text) {
      if (auto s = hub_.receive(id, text.toStdString()); !s) drop(s.error().describe());
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [drop](const QByteArray&) { drop("binary message"); });
    // The socket is the timer's context, so the callback does not run once the socket is gone.
    QTimer::singleShot(limits_.helloTimeoutMs, socket, [this, id, drop] {
      if (!hub_.greeted(id)) drop("no hello in time");
    });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket, id] {
      hub_.close(id);
      --open_;
      socket->deleteLater();
    });
  }
}

}  // namespace svc
