#pragma once
// The RTMP transports of the desktop: TCP for rtmp, TLS for rtmps, on the Qt event loop.
// TLS peers are verified against the system store plus the authorities of the settings'
// trust file, with the host name (or address) checked; certificate errors are never
// ignored. Every event reaches the handler through the runtime's event loop.

#include <memory>
#include <string>

#include <QList>
#include <QSslCertificate>

#include "runtime/core/event_loop.h"
#include "runtime/net/rtmp/transport.h"

namespace desk {

class QtRtmpTransportFactory final : public rt::rtmp::TransportFactory {
 public:
  // `trustFile`: a PEM file of extra authorities; empty for the system store alone.
  QtRtmpTransportFactory(rt::EventLoop& loop, const std::string& trustFile);

  std::unique_ptr<rt::rtmp::Transport> open(const rt::rtmp::Endpoint& endpoint,
                                            rt::rtmp::TransportHandler& handler) override;

 private:
  rt::EventLoop& loop_;
  QList<QSslCertificate> authorities_;
};

}  // namespace desk
