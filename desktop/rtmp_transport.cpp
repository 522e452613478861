/*
 * Carries an RTMP connection over a QSslSocket and turns its signals into tasks for the handler.
 * Opening a transport starts connecting at once. Queued tasks share a Link with the transport
 * rather than pointing to it, so they can still run after it is gone and find out that nobody is
 * listening. A failure or a close by the peer is reported once; a close from our side is not
 * reported.
 */
#include "desktop/rtmp_transport.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include "desktop/runtime/trusted_authorities.h"
#include "runtime/core/debug_output.h"

namespace desk {
namespace {
constexpr int kLingerMs = 5000;  // how long a closed socket may take to flush

// What the posted events share with the transport: they find out whether it still wants them.
struct Link {
  rt::rtmp::TransportHandler* handler = nullptr;  // null once closed by our side
  bool ended = false;                             // closed reported once
};

class QtRtmpTransport final : public rt::rtmp::Transport {
 public:
  QtRtmpTransport(rt::EventLoop& loop, const rt::rtmp::Endpoint& endpoint, rt::rtmp::TransportHandler& handler,
                  const QList<QSslCertificate>& authorities)
      : loop_(loop), link_(std::make_shared<Link>()), socket_(new QSslSocket) {
    link_->handler = &handler;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);

    if (endpoint.tls) {
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      // This replaces the default list rather than adding to it, so `authorities` must already be
      // complete.
      tls.setCaCertificates(authorities);
      tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
      socket_->setSslConfiguration(tls);
      // With TLS, connected means the handshake is done; the plain connected signal would come
      // before it.
      QObject::connect(socket_, &QSslSocket::encrypted, [this] { post([](auto& h) { h.onTransportConnected(); }); });
      // Only keeps the texts for the reason given below. As the errors are not ignored here, Qt
      // goes on to fail the connection.
      QObject::connect(socket_, &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const auto& e : errors) texts << e.errorString();
        tlsErrors_ = texts.join(QStringLiteral("; ")).toStdString();
      });
    } else {
      QObject::connect(socket_, &QSslSocket::connected, [this] { post([](auto& h) { h.onTransportConnected(); }); });
    }
    QObject::connect(socket_, &QSslSocket::readyRead, [this] {
      const QByteArray bytes = socket_->readAll();
      // The task owns a copy, since `bytes` is gone by the time it runs.
      post([data = std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))](auto& h) {
        h.onTransportData(data);
      });
    });
    QObject::connect(socket_, &QSslSocket::errorOccurred, [this, where](QAbstractSocket::SocketError error) {
      if (error == QAbstractSocket::RemoteHostClosedError) return;  // disconnected follows
      std::string reason = socket_->errorString().toStdString();
      if (!tlsErrors_.empty()) reason = "certificate not accepted (" + tlsErrors_ + ")";
      rt::debugOut("rtmp: connection to " + where + " failed: " + reason);
      end(reason);
    });
    // After an error this may queue a second end, but the one with the reason was queued first and
    // wins.
    QObject::connect(socket_, &QSslSocket::disconnected, [this] { end(""); });

    if (endpoint.tls)
      socket_->connectToHostEncrypted(QString::fromStdString(endpoint.host), endpoint.port);
    else
      socket_->connectToHost(QString::fromStdString(endpoint.host), endpoint.port);
  }

  ~QtRtmpTransport() override { close(); }

  void send(std::string_view bytes) override {
    if (!socket_) return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  void close() override {
    // A null handler marks the transport as closed, so the destructor does nothing after an
    // explicit close().
    if (!link_->handler) return;
    link_->handler = nullptr;
    // The socket outlives us until what was sent (a last "logout") is on the wire.
    QSslSocket* socket = socket_;
    socket_ = nullptr;
    // The signal lambdas hold `this`, which may be destroyed while the socket lingers. The
    // deleteLater connection has to be made after this line, or it would be cut too.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // A socket that was already disconnected emits no further signal, so it is deleted here.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
      socket->deleteLater();
      return;
    }
    // abort() drops what is still unsent. With the socket as context, the call lapses if the
    // socket is deleted earlier.
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
  }

 private:
  template <class F>
  void post(F&& event) {
    loop_.post([link = link_, event = std::forward<F>(event)] {
      // Checked when the task runs, not when it is posted, so a close() in between silences events
      // already queued.
      if (link->handler && !link->ended) event(*link->handler);
    });
  }

  void end(std::string reason) {
    if (link_->ended) return;
    // `ended` is set inside the task, not here, so data queued before the end still reaches the
    // handler first.
    loop_.post([link = link_, reason = std::move(reason)] {
      if (!link->handler || link->ended) return;
      link->ended = true;
      link->handler->onTransportClosed(reason);
    });
  }

  rt::EventLoop& loop_;
  std::shared_ptr<Link> link_;
  QSslSocket* socket_;  // handed to Qt for deletion on close
  std::string tlsErrors_;
};

}  // namespace

// The authorities are loaded once here and used for every transport the factory opens.
QtRtmpTransportFactory::QtRtmpTransportFactory(rt::EventLoop& loop, const std::string& trustFile)
    : loop_(loop), authorities_(trustedAuthorities(trustFile, "rtmp")) {}

std::unique_ptr<rt::rtmp::Transport> QtRtmpTransportFactory::open(const rt::rtmp::Endpoint& endpoint,
                                                                  rt::rtmp::TransportHandler& handler) {
  return std::make_unique<QtRtmpTransport>(loop_, endpoint, handler, authorities_);
}

}  // namespace desk
