#pragma once
// HTTPS on a QSslServer, with our own bounded request parser: per-connection idle
// time-out, a cap on open connections and on requests per connection. An injected fault
// (service/faults/) answers in the handler's place, or holds or closes the connection. Handlers run on
// the Qt event loop, one request at a time.

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>

#include <functional>
#include <string_view>

#include "runtime/core/result.h"
#include "service/http/message.h"
#include "service/faults/fault_plan.h"
#include "service/http/request_parser.h"

namespace svc {

class TlsHttpServer {
 public:
  using Handler = std::function<http::Response(const http::Request&)>;
  using Log = std::function<void(std::string_view)>;

  struct Limits {
    int maxConnections = 256;
    int idleTimeoutMs = 30'000;
    int maxRequestsPerConnection = 1000;
    http::ParserLimits parser;
  };

  // `faults` (may be null) is asked before the handler for every request.
  TlsHttpServer(const QSslConfiguration& tls, Handler handler, Limits limits, Log log,
                const FaultPlan* faults = nullptr);
  TlsHttpServer(const TlsHttpServer&) = delete;
  TlsHttpServer& operator=(const TlsHttpServer&) = delete;

  // Listens on `address`:`port` (0 picks a free port) and returns the port in use.
  rt::Result<quint16> listen(const QHostAddress& address, quint16 port);
  void close() { server_.close(); }

 private:
  void accept();

  QSslServer server_;
  Handler handler_;
  Limits limits_;
  Log log_;
  const FaultPlan* faults_;
  int open_ = 0;
};

}  // namespace svc
