#pragma once
// Puts the media server on sockets: RTMPS on a QSslServer, plain RTMP on a QTcpServer
// only when the settings allow it. Each accepted socket becomes one server connection,
// registered with the injected faults (service/faults/media_faults.h).

#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/net/rtmp/media_server.h"
#include "service/faults/media_faults.h"

namespace svc {

class RtmpListener {
 public:
  using Log = std::function<void(std::string_view)>;
  static constexpr int kMaxConnections = 256;
  static constexpr int kConnectTimeoutMs = 30'000;
  // A client that does not read its stream is dropped rather than buffered without end.
  static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;

  // `tls` null: plain RTMP. `faults` (may be null) gets every socket, and the listener
  // asks it at the handshake.
  RtmpListener(rt::rtmp::MediaServer& media, const QSslConfiguration* tls, Log log, MediaFaults* faults = nullptr);
  ~RtmpListener();
  RtmpListener(const RtmpListener&) = delete;
  RtmpListener& operator=(const RtmpListener&) = delete;

  rt::Result<quint16> listen(const QHostAddress& address, quint16 port);
  void close();

 private:
  void accept();

  // A socket under a planned handshake fault: never handed to the media server.
  void handshakeFault(QTcpSocket* socket, FaultKind kind);

  rt::rtmp::MediaServer& media_;
  Log log_;
  MediaFaults* faults_;
  int open_ = 0;
  std::unique_ptr<QTcpServer> server_;  // last: its sockets' handlers use the fields above
};

}  // namespace svc
