/*
 * Keeps each request as a record in pending_ from send() until deliver() or cancel() erases it.
 * start() checks the request, hands it to Qt's network manager and connects the reply's signals to
 * callbacks that carry only the id. A refused redirect or a time-out writes stopReason and aborts,
 * so these endings reach onFinished() too. Results, early refusals included, go through
 * complete(), which posts deliver() to the loop, so a caller has its id before its completion
 * runs.
 */
#include "desktop/runtime/qt_http_client.h"

#include "desktop/runtime/trusted_authorities.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

#include "runtime/core/debug_output.h"

namespace desk {

using rt::http::RequestId;
using rt::http::Response;

struct QtHttpClient::Pending {
  rt::http::Completion done;
  std::string target;  // method and address without user, query or fragment, for messages
  rt::TimeMs timeoutMs = 0;
  QUrl location;  // the address asked for now: the request's, then each followed redirect's
  QPointer<QNetworkReply> reply;
  QPointer<QTimer> deadline;  // a child of the reply
  std::vector<QMetaObject::Connection> connections;
  QStringList tlsErrors;
  std::string stopReason;  // set when we end the transfer ourselves (time-out, refused redirect)
  // 0 until complete() posts deliver(); afterwards the task that cancel() and the destructor must
  // take back.
  rt::TaskId delivery = 0;
};

namespace {

bool hasControlBreak(const std::string& text) {
  // The explicit length 3 puts the NUL into the search set; a plain literal would end before it.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool isMethodName(const std::string& method) {
  // The name goes into the request line as it is, so a space or line break must not get in; "get"
  // and an empty name are refused too.
  return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

QString withoutSecrets(const QUrl& url) {
  return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString originOf(const QUrl& url) {
  // Filling in the scheme's port makes an https address without a port equal to one that names
  // 443.
  const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
  return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

// Errors that stand for an HTTP status the server did send: the answer is a Response.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
  // Qt files 400 and 407 outside the content range.
  if (error == QNetworkReply::ProtocolInvalidOperationError || error == QNetworkReply::ProxyAuthenticationRequiredError)
    return true;
  // A 404 arrives as ContentNotFoundError, inside the first range, and a 503 as
  // ServiceUnavailableError, inside the second.
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

std::string describeTransportError(const QNetworkReply& reply, const QStringList& tlsErrors) {
  switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
      return "connection refused";
    case QNetworkReply::RemoteHostClosedError:
      return "connection closed by the server before the answer was complete";
    case QNetworkReply::HostNotFoundError:
      return "host not found";
    case QNetworkReply::TimeoutError:
      return "the connection timed out";
    case QNetworkReply::SslHandshakeFailedError:
      if (!tlsErrors.isEmpty()) return "TLS certificate refused: " + tlsErrors.join(QLatin1String("; ")).toStdString();
      return "TLS handshake failed: " + reply.errorString().toStdString();
    default: {
      // Qt's texts may quote the whole address, query included.
      QString text = reply.errorString();
      text.replace(reply.url().toString(), withoutSecrets(reply.url()));
      return text.toStdString();
    }
  }
}

rt::Result<Response> readAnswer(QNetworkReply& reply, const std::string& target, const QStringList& tlsErrors) {
  // Without a status the attribute is empty and gives 0. A status alone is not enough: a 200 whose
  // connection breaks in mid-body carries a transport error and fails, while a complete 404 is a
  // Response.
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool answered = status > 0 && (reply.error() == QNetworkReply::NoError || isHttpStatusError(reply.error()));
  if (!answered) return rt::makeError(target + ": " + describeTransportError(reply, tlsErrors));
  Response response;
  response.status = status;
  for (const auto& [name, value] : reply.rawHeaderPairs()) response.headers.push_back({name.toStdString(), value.toStdString()});
  response.body = reply.readAll().toStdString();
  return response;
}

}  // namespace

QtHttpClient::QtHttpClient(rt::EventLoop& loop, const std::string& trustFile)
    : loop_(loop), tls_(QSslConfiguration::defaultConfiguration()) {
  tls_.setCaCertificates(trustedAuthorities(trustFile, "http"));
  tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

// Open replies and posted deliveries both hold a pointer to this client, so both are cut off here;
// completions still waiting are dropped without a call.
QtHttpClient::~QtHttpClient() {
  for (auto& [id, pending] : pending_) {
    detach(*pending);
    if (pending->delivery != 0) loop_.cancel(pending->delivery);
  }
}

RequestId QtHttpClient::send(rt::http::Request request, rt::http::Completion done) {
  const RequestId id = nextId_++;
  auto pending = std::make_unique<Pending>();
  pending->done = std::move(done);
  // The record goes in before start(), which looks it up and may complete it at once with a
  // refusal.
  pending_.emplace(id, std::move(pending));
  start(id, request);
  return id;
}

// An unknown id, or one whose completion has begun, is ignored, because deliver() erases the
// record first. Before that, a running transfer is aborted and a posted delivery taken back.
void QtHttpClient::cancel(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  detach(*it->second);
  if (it->second->delivery != 0) loop_.cancel(it->second->delivery);
  pending_.erase(it);
}

void QtHttpClient::start(RequestId id, const rt::http::Request& request) {
  Pending& pending = *pending_.at(id);
  if (!isMethodName(request.method)) return complete(id, rt::makeError("request refused: not a method name"));
  const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
  if (!url.isValid() || !web || url.host().isEmpty())
    return complete(id, rt::makeError(request.method + " request: not a valid http or https address"));
  pending.target = request.method + " " + withoutSecrets(url).toStdString();

  QNetworkRequest outgoing(url);
  outgoing.setSslConfiguration(tls_);
  // Qt then waits at each redirect for redirectAllowed(), which onRedirected() emits after its
  // check.
  outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  // A line break in a header would let a caller's text start a header or a request of its own.
  for (const auto& header : request.headers) {
    if (hasControlBreak(header.name) || hasControlBreak(header.value))
      return complete(id, rt::makeError(pending.target + ": a header holds a line break or NUL"));
    outgoing.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
  }
  if (hasControlBreak(request.contentType))
    return complete(id, rt::makeError(pending.target + ": the content type holds a line break or NUL"));
  if (!request.contentType.empty())
    outgoing.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(request.contentType));

  const QByteArray body = QByteArray::fromStdString(request.body);
  QNetworkReply* reply = nullptr;
  if (request.method == "GET" && body.isEmpty())
    reply = manager_.get(outgoing);
  else if (request.method == "POST")
    reply = manager_.post(outgoing, body);
  else
    reply = manager_.sendCustomRequest(outgoing, QByteArray::fromStdString(request.method), body);

  pending.reply = reply;
  pending.location = url;
  // These connections have no receiver object that would end them with the client, so their
  // handles are kept for detach().
  pending.connections.push_back(
      QObject::connect(reply, &QNetworkReply::sslErrors, [this, id](const QList<QSslError>& errors) {
        // Errors are only noted for the message; as ignoreSslErrors() is not called, Qt fails the
        // handshake itself.
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;
        for (const auto& error : errors) it->second->tlsErrors << error.errorString();
      }));
  pending.connections.push_back(
      QObject::connect(reply, &QNetworkReply::redirected, [this, id](const QUrl& target) { onRedirected(id, target); }));
  pending.connections.push_back(QObject::connect(reply, &QNetworkReply::finished, [this, id] { onFinished(id); }));

  // Zero or less sets no deadline. The timer covers the whole exchange: a followed redirect does
  // not restart it.
  if (request.timeoutMs > 0) {
    pending.timeoutMs = request.timeoutMs;
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    pending.connections.push_back(QObject::connect(deadline, &QTimer::timeout, [this, id] { onTimedOut(id); }));
    // QTimer takes an int here, so a larger value is capped: 3000000000 ms becomes 2147483647,
    // about 24.8 days.
    deadline->start(static_cast<int>(std::min<rt::TimeMs>(request.timeoutMs, INT_MAX)));
    pending.deadline = deadline;
  }
}

void QtHttpClient::onRedirected(RequestId id, const QUrl& target) {
  const auto it = pending_.find(id);
  if (it == pending_.end() || !it->second->reply) return;
  Pending& pending = *it->second;
  // The reply's own url() already names the target here, so the origin we come from is ours to keep.
  const QUrl to = pending.location.resolved(target);
  // An https target may be on any host; an http one must match in scheme, host and port. So http
  // port 80 to port 8080 on one host is refused, and so is https to http.
  if (to.scheme() == QLatin1String("https") || originOf(to) == originOf(pending.location)) {
    pending.location = to;
    emit pending.reply->redirectAllowed();
    return;
  }
  // Set before abort(), which makes the reply finish: onFinished() reads stopReason to choose
  // between this text and the reply's own outcome.
  pending.stopReason = pending.target + ": redirect to " + originOf(to).toStdString() +
                       " refused (only the same origin or HTTPS is followed)";
  pending.reply->abort();
}

void QtHttpClient::onTimedOut(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end() || !it->second->reply) return;
  Pending& pending = *it->second;
  pending.stopReason = pending.target + ": no answer within " + std::to_string(pending.timeoutMs) + " ms";
  pending.reply->abort();
}

void QtHttpClient::onFinished(RequestId id) {
  const auto it = pending_.find(id);
  if (it == pending_.end() || !it->second->reply) return;
  Pending& pending = *it->second;
  rt::Result<Response> result = pending.stopReason.empty()
                                    ? readAnswer(*pending.reply, pending.target, pending.tlsErrors)
                                    : rt::Result<Response>(rt::makeError(pending.stopReason));
  detach(pending);
  complete(id, std::move(result));
}

void QtHttpClient::complete(RequestId id, rt::Result<Response> result) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  it->second->delivery =
      loop_.post([this, id, result = std::move(result)]() mutable { deliver(id, std::move(result)); });
}

void QtHttpClient::deliver(RequestId id, rt::Result<Response> result) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  // The handler is moved out and the record erased before the call, so the completion may itself
  // call send() or cancel(), and no member is touched after it returns.
  auto done = std::move(it->second->done);
  pending_.erase(it);
  if (done) done(std::move(result));
}

void QtHttpClient::detach(Pending& pending) {
  // Disconnecting comes first because abort() emits finished(), which would otherwise bring a
  // cancelled request back into onFinished().
  for (const auto& connection : pending.connections) QObject::disconnect(connection);
  pending.connections.clear();
  if (pending.deadline) pending.deadline->stop();
  if (QNetworkReply* reply = pending.reply) {
    pending.reply = nullptr;
    if (reply->isRunning()) reply->abort();
    // onFinished() gets here from inside the reply's own signal, so the deletion has to wait until
    // Qt is done with it.
    reply->deleteLater();
  }
}

}  // namespace desk
