/*
 * Accepts TLS connections, cuts their bytes into HTTP requests and writes back what the handler or
 * an injected fault gives, all in callbacks on the Qt event loop. Each admitted socket has a
 * shared Connection record and one single-shot timer; the readyRead callback moves the record from
 * serving to closing or held, and neither state is left again. The same timer ends idle
 * connections and, after a refusal, waits for the client to go quiet. The constructor connects the
 * signals, so listen() is all that is needed to start serving.
 */
#include "service/tls_http_server.h"

#include <QSslSocket>
#include <QTimer>

#include <memory>

#include "service/faults/http_fault.h"

namespace svc {

namespace {

// Owned jointly by the socket's timer and read callbacks through a shared_ptr, so it lives as long
// as they stay connected.
struct Connection {
  explicit Connection(const http::ParserLimits& limits) : parser(limits) {}
  http::RequestParser parser;
  int served = 0;
  bool closing = false;
  bool held = false;  // a silent fault: nothing more is read or answered
  std::size_t discarded = 0;
};

// After a refusal the client may still be sending the body it announced; the answer is
// only read once it has finished, so the rest is read and dropped (up to a bound) and
// the connection closed when the client goes quiet.
constexpr int kLingerMs = 1000;
constexpr std::size_t kMaxDiscardBytes = 64 * 1024 * 1024;

}  // namespace

// `faults` is kept as a plain pointer, so a plan that is passed in must outlive the server.
TlsHttpServer::TlsHttpServer(const QSslConfiguration& tls, Handler handler, Limits limits, Log log,
                             const FaultPlan* faults)
    : handler_(std::move(handler)), limits_(limits), log_(std::move(log)), faults_(faults) {
  server_.setSslConfiguration(tls);
  server_.setHandshakeTimeout(10'000);
  // Sockets become pending only once their TLS handshake is done.
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { accept(); });
  QObject::connect(&server_, &QSslServer::errorOccurred, &server_,
                   [this](QSslSocket*, QAbstractSocket::SocketError) { log_("TLS connection failed before a request"); });
}

rt::Result<quint16> TlsHttpServer::listen(const QHostAddress& address, quint16 port) {
  server_.setMaxPendingConnections(64);
  if (!server_.listen(address, port))
    return rt::makeError("cannot listen on " + address.toString().toStdString() + ":" + std::to_string(port) + ": " +
                         server_.errorString().toStdString());
  return server_.serverPort();
}

void TlsHttpServer::accept() {
  while (server_.hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (!socket) continue;
    // Refused sockets leave through `continue` before `open_` is raised and before the counting
    // disconnect callback is attached, so they never change the count.
    if (open_ >= limits_.maxConnections) {
      log_("503 connection refused: too many open connections");
      socket->write(http::serialize(http::Response::text(503, "busy\n"), false).c_str());
      socket->disconnectFromHost();
      QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
      continue;
    }
    ++open_;
    auto state = std::make_shared<Connection>(limits_.parser);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(limits_.idleTimeoutMs);
    // On time-out a connection already answered with a refusal is closed in order, so that written
    // bytes still go out; one that is merely idle is dropped at once.
    QObject::connect(idle, &QTimer::timeout, socket, [socket, state] {
      if (state->closing) {
        socket->disconnectFromHost();
      } else {
        socket->abort();
      }
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] {
      --open_;
      socket->deleteLater();
    });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, state, idle] {
      if (state->held) {
        socket->readAll();
        return;
      }
      if (state->closing) {
        // The total runs over the whole wait while each chunk restarts the one-second timer, so a
        // client that never pauses is still cut off once it passes 64 MiB.
        state->discarded += static_cast<std::size_t>(socket->readAll().size());
        if (state->discarded > kMaxDiscardBytes) socket->abort();
        else idle->start(kLingerMs);
        return;
      }
      idle->start(limits_.idleTimeoutMs);
      const QByteArray bytes = socket->readAll();
      state->parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      const std::size_t bound = limits_.parser.maxHeadBytes + limits_.parser.maxBodyBytes;
      // One read may complete several requests; they are answered in the order they arrived. Once
      // `closing` is set, requests still in the parser are left unanswered.
      while (!state->closing) {
        auto request = state->parser.next();
        if (!request) {
          if (const auto& failure = state->parser.failure()) {
            log_(std::to_string(failure->status) + " refused request: " + failure->error.describe());
            const auto answer = http::serialize(http::Response::text(failure->status, failure->error.message + "\n"), false);
            socket->write(answer.data(), static_cast<qint64>(answer.size()));
            state->closing = true;
            idle->start(kLingerMs);
          } else if (state->parser.buffered() > bound) {
            log_("413 refused request: more bytes than one request may hold");
            const auto answer = http::serialize(http::Response::text(413, "request too large\n"), false);
            socket->write(answer.data(), static_cast<qint64>(answer.size()));
            state->closing = true;
            idle->start(kLingerMs);
          }
          return;
        }
        http::Response response;
        try {
          // A planned fault replaces the handler's answer, so the handler does not run and its
          // side effects do not happen.
          auto fault = faults_ ? plannedHttpFault(*faults_, *request) : std::nullopt;
          response = fault ? std::move(*fault) : handler_(*request);
        } catch (const std::exception& e) {
          // A fault of ours must not unwind through Qt: the request gets a 500, the service lives.
          log_(std::string("500 ") + request->method + " " + request->path + ": " + e.what());
          response = http::Response::text(500, "internal error\n");
        }
        if (response.delivery != http::Response::Delivery::Answer) {
          log_("fault: " + request->method + " " + request->path +
               (response.delivery == http::Response::Delivery::Hold ? " held unanswered" : " closed unanswered"));
          if (response.delivery == http::Response::Delivery::Hold) {
            // With the timer stopped, the connection keeps its place in `open_` until the socket
            // disconnects.
            state->held = true;
            idle->stop();  // held until the client gives up
          } else {
            state->closing = true;
            socket->disconnectFromHost();
          }
          return;
        }
        ++state->served;
        // Counted after the increment, so with a limit of 1000 the 1000th answer compares 1000 <
        // 1000, announces the close and is the last one.
        const bool keepAlive = !request->wantsClose() && state->served < limits_.maxRequestsPerConnection;
        const auto answer = http::serialize(response, keepAlive);
        socket->write(answer.data(), static_cast<qint64>(answer.size()));
        if (!keepAlive) {
          state->closing = true;
          socket->disconnectFromHost();
        }
      }
    });
    // Bytes may already be waiting from the handshake's last read.
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
  }
}

}  // namespace svc
