/*
 * Accepts loopback connections, gathers the bytes of each until a whole request is there, records
 * that request and lets the handler's Reaction decide what happens to the socket. All of this runs
 * in Qt signal callbacks, so nothing moves unless the thread's event loop turns. A connection
 * keeps its own buffer and flags, while the recorded requests and the count of client closes
 * belong to the server object. An answer or a drop ends the connection; a hold leaves it open
 * until the client goes.
 */
#include "tests/unit/desktop/loopback_http_server.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace desk_test {
namespace {

constexpr int kMaxRequestBytes = 1 << 20;

// Parses one complete request from `buffer`, or nothing while it is still incomplete.
std::optional<ReceivedRequest> parseRequest(const QByteArray& buffer) {
  const int headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  // Splitting on '\n' leaves a '\r' at the end of the lines, which the trimmed() calls remove.
  // value() yields an empty array for a missing part, so a short request line gives an empty
  // method or target instead of an out-of-range access.
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  ReceivedRequest request;
  request.method = requestLine.value(0);
  request.target = requestLine.value(1);
  for (int i = 1; i < lines.size(); ++i) {
    const int colon = lines[i].indexOf(':');
    if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  const qsizetype length = request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
  // The 4 skips the blank line's "\r\n\r\n". With headEnd 50 and a length of 10 the request is
  // complete at 64 bytes; until then the caller waits for more.
  if (buffer.size() - (headEnd + 4) < length) return std::nullopt;
  request.body = buffer.mid(headEnd + 4, length);
  return request;
}

QByteArray formatAnswer(const Reaction& reaction) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reaction.status) + " Status\r\n";
  for (const auto& [name, value] : reaction.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + QByteArray::number(reaction.body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + reaction.body;
}

}  // namespace

Reaction Reaction::answer(int status, QByteArray body, QByteArray contentType) {
  return {Kind::Answer, status, {{"Content-Type", std::move(contentType)}}, std::move(body)};
}

Reaction Reaction::redirect(const QString& location) {
  return {Kind::Answer, 302, {{"Location", location.toUtf8()}}, {}};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::optional<QSslConfiguration> tls)
    : handler_(std::move(handler)), tls_(tls.has_value()) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(*tls);
    server_ = std::move(server);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // A QSslServer emits this only once the TLS handshake is done, so a client that rejects the
  // certificate never gets as far as a recorded request.
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
  server_->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() { server_->close(); }

QString LoopbackHttpServer::url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port()).arg(path);
}

void LoopbackHttpServer::accept() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(server_.get());
    // Shared pointers, because this state must outlive accept(): the callbacks keep it alive as
    // long as the socket does.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    auto closedByUs = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered, closedByUs] {
      *buffer += socket->readAll();
      if (*answered) return;
      if (buffer->size() > kMaxRequestBytes) return socket->abort();
      auto request = parseRequest(*buffer);
      if (!request) return;
      *answered = true;
      received_.push_back(*request);
      // The flag set next has to come before the switch: abort() can emit disconnected at once,
      // and the callback below would then count our own drop as a client close.
      const Reaction reaction = handler_(*request);
      *closedByUs = reaction.kind != Reaction::Kind::Hold;
      switch (reaction.kind) {
        case Reaction::Kind::Answer:
          socket->write(formatAnswer(reaction));
          // Closes only after the pending answer bytes are written, unlike abort(), which discards
          // them.
          socket->disconnectFromHost();
          break;
        case Reaction::Kind::Drop:
          socket->abort();
          break;
        case Reaction::Kind::Hold:
          break;
      }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, closedByUs] {
      if (!*closedByUs) ++clientClosed_;
      socket->deleteLater();
    });
  }
}

std::optional<QSslConfiguration> LoopbackHttpServer::tlsFrom(const QString& certificatePem, const QString& keyPem) {
  QFile keyFile(keyPem);
  if (!keyFile.open(QIODevice::ReadOnly)) return std::nullopt;
  const QSslKey key(&keyFile, QSsl::Rsa);
  // FixedString takes the path literally, so characters such as brackets in a directory name are
  // not read as a pattern.
  const auto certificates = QSslCertificate::fromPath(certificatePem, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
  if (key.isNull() || certificates.isEmpty()) return std::nullopt;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificates.first());
  tls.setPrivateKey(key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients present no certificate
  return tls;
}

}  // namespace desk_test
