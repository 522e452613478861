/*
 * Keeps one WebSocket to the push service going, driven by socket signals and event-loop tasks.
 * start() leads to connect(), whose handlers send the hello, pass text to received(), or end the
 * attempt in dropped(), which schedules the next connect(). A task id of 0 means nothing is
 * scheduled, so callbacks clear their own id first and cancelTasks() skips zeros.
 */
#include "desktop/push/push_channel.h"

#include <QSslCertificate>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

#include "desktop/runtime/trusted_authorities.h"
#include "runtime/core/debug_output.h"
#include "runtime/push/push_messages.h"

namespace desk {
namespace {

constexpr rt::TimeMs kFirstDelayMs = 1'000;
constexpr rt::TimeMs kLongestDelayMs = 60'000;

QSslConfiguration verifiedAgainst(const std::string& trustFile) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(trustedAuthorities(trustFile, "push"));
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  return tls;
}

}  // namespace

rt::TimeMs pushReconnectDelayMs(int failures) {
  if (failures <= 0) return kFirstDelayMs;
  // Limiting the shift also keeps a long outage from overflowing it: 3 failures give 8 s, 5 give
  // 32 s, and 6 or 600 give 64 s, cut to 60 s.
  const int doublings = std::min(failures, 6);  // 2^6 s already passes the cap
  return std::min(kFirstDelayMs << doublings, kLongestDelayMs);
}

// `tls_` reads `settings_`, not the moved-from parameter, so `settings_` must stay declared before
// `tls_` in the class.
PushChannel::PushChannel(rt::EventLoop& loop, PushChannelSettings settings, std::string pushToken,
                         NotificationHandler onNotification)
    : loop_(loop),
      settings_(std::move(settings)),
      token_(std::move(pushToken)),
      onNotification_(std::move(onNotification)),
      tls_(verifiedAgainst(settings_.trustFile)) {}

PushChannel::~PushChannel() { stop(); }

void PushChannel::start() {
  if (running_) return;
  if (settings_.url.empty()) {
    rt::debugOut("push: no push address in the settings; notifications are off");
    return;
  }
  if (!rt::push::isPushToken(token_)) {
    rt::debugOut("push: the device's push token is unusable; notifications are off");
    return;
  }
  running_ = true;
  failures_ = 0;
  connect();
}

void PushChannel::stop() {
  running_ = false;
  open_ = false;
  cancelTasks();
  if (socket_) {
    // With no arguments this detaches every handler from the socket, so abort() cannot call back
    // into dropped().
    socket_->disconnect();
    socket_->abort();
    socket_.reset();
  }
}

void PushChannel::cancelTasks() {
  for (rt::TaskId* task : {&reconnect_, &connectTimeout_, &stable_}) {
    if (*task != 0) loop_.cancel(*task);
    *task = 0;
  }
}

void PushChannel::connect() {
  // Cleared first because dropped() takes a non-zero id for a retry already waiting and would
  // ignore this attempt's failure.
  reconnect_ = 0;
  socket_ = std::make_unique<QWebSocket>();
  socket_->setSslConfiguration(tls_);
  socket_->setMaxAllowedIncomingMessageSize(rt::push::kMaxPushMessageBytes);
  socket_->setMaxAllowedIncomingFrameSize(rt::push::kMaxPushMessageBytes);
  QWebSocket* socket = socket_.get();
  QObject::connect(socket, &QWebSocket::connected, socket, [this] {
    if (connectTimeout_ != 0) loop_.cancel(connectTimeout_);
    connectTimeout_ = 0;
    socket_->sendTextMessage(QString::fromStdString(rt::push::writeHello(token_)));
    open_ = true;
    rt::debugOut("push: channel open");
    // A connection that ends sooner has this task cancelled in dropped(), so a server that accepts
    // and then closes at once still meets growing delays.
    stable_ = loop_.callAfter(kStableMs, [this] {
      stable_ = 0;
      failures_ = 0;
    });
  });
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                   [this](const QString& text) { received(text.toStdString()); });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                   [](const QByteArray&) { rt::debugOut("push: binary message skipped"); });
  // The errors are only logged, not ignored, so Qt fails the handshake and the retry comes through
  // the error handler.
  QObject::connect(socket, &QWebSocket::sslErrors, socket, [](const QList<QSslError>& errors) {
    for (const auto& e : errors) rt::debugOut("push: TLS: " + e.errorString().toStdString());
  });
  QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), socket,
                   [this, socket](QAbstractSocket::SocketError) { dropped(socket->errorString().toStdString()); });
  QObject::connect(socket, &QWebSocket::disconnected, socket, [this] { dropped("connection closed"); });
  // Covers an attempt that neither connects nor reports an error; without it no retry would
  // follow.
  connectTimeout_ = loop_.callAfter(kConnectTimeoutMs, [this] {
    connectTimeout_ = 0;
    dropped("no connection in time");
  });
  socket->open(QUrl(QString::fromStdString(settings_.url)));
}

void PushChannel::dropped(const std::string& why) {
  if (!running_ || reconnect_ != 0) return;  // an error and the close that follows it count once
  open_ = false;
  cancelTasks();
  if (socket_) {
    socket_->disconnect();
    socket_->abort();
    socket_.release()->deleteLater();  // we may be inside one of its signals
  }
  // The count is raised after use: the first failure waits 1 s, the next 2 s, then 4 s.
  const rt::TimeMs delay = pushReconnectDelayMs(failures_++);
  rt::debugOut("push: " + why + "; trying again in " + std::to_string(delay) + " ms");
  reconnect_ = loop_.callAfter(delay, [this] { connect(); });
}

void PushChannel::received(const std::string& message) {
  auto notification = rt::push::readNotification(message);
  // Three outcomes are told apart: an error, a valid message with nothing to deliver, and a
  // notification.
  if (!notification) {
    rt::debugOut("push: message skipped: " + notification.error().describe());
    return;
  }
  if (!*notification) return;  // a kind this device does not know
  if (onNotification_) onNotification_(**notification);
}

}  // namespace desk
