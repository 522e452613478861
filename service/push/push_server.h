#pragma once
// The push channel's socket side: a WebSocket server over TLS (its own port, the
// service's certificate) that hands each device's messages to the PushHub. A channel
// that does not say hello in time, sends more than a hello or a binary message is
// closed; connections beyond the cap are refused.

#include <QHostAddress>
#include <QSslConfiguration>
#include <QWebSocketServer>

#include <functional>
#include <string_view>

#include "runtime/core/result.h"
#include "service/push/push_hub.h"

namespace svc {

class PushServer {
 public:
  using Log = std::function<void(std::string_view)>;

  struct Limits {
    int maxChannels = 256;
    int helloTimeoutMs = 10'000;
  };

  PushServer(const QSslConfiguration& tls, PushHub& hub, Limits limits, Log log);
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  // Listens on `address`:`port` (0 picks a free port) and returns the port in use.
  rt::Result<quint16> listen(const QHostAddress& address, quint16 port);
  void close() { server_.close(); }

 private:
  void accept();

  QWebSocketServer server_;
  PushHub& hub_;
  Limits limits_;
  Log log_;
  int open_ = 0;
};

}  // namespace svc
