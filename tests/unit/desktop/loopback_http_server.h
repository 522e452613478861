#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the client's tests, over TLS or plain TCP,
// one request per connection. The handler decides per request: answer, hold the
// connection open without answering, or drop it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

namespace desk_test {

struct ReceivedRequest {
  QByteArray method;
  QByteArray target;  // path and query
  std::map<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct Reaction {
  enum class Kind { Answer, Hold, Drop };
  Kind kind = Kind::Answer;
  int status = 200;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;

  static Reaction answer(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
  static Reaction redirect(const QString& location);
  static Reaction hold() { return {Kind::Hold, 0, {}, {}}; }
  static Reaction drop() { return {Kind::Drop, 0, {}, {}}; }
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<Reaction(const ReceivedRequest&)>;

  // Plain HTTP without `tls`; listens on a free port of 127.0.0.1.
  explicit LoopbackHttpServer(Handler handler, std::optional<QSslConfiguration> tls = std::nullopt);
  ~LoopbackHttpServer();

  bool listening() const { return server_->isListening(); }
  quint16 port() const { return server_->serverPort(); }
  // "https://127.0.0.1:<port>" + path (http for a plain server).
  QString url(const QString& path) const;
  const std::vector<ReceivedRequest>& received() const { return received_; }
  // Connections the client closed before we answered or dropped them.
  int clientClosedCount() const { return clientClosed_; }

  // A TLS setup from a PEM certificate and key; empty when either cannot be read.
  static std::optional<QSslConfiguration> tlsFrom(const QString& certificatePem, const QString& keyPem);

 private:
  void accept();

  Handler handler_;
  bool tls_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<ReceivedRequest> received_;
  int clientClosed_ = 0;
};

}  // namespace desk_test
