#pragma once
// The byte pipe the RTMP API runs on: a TCP or TLS socket on the desktop, an in-memory
// pair in tests. Implementations call the handler on the event loop, never from inside
// send() or close().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rt::rtmp {

struct Endpoint {
  bool tls = false;  // rtmps
  std::string host;
  std::uint16_t port = 0;
};

class TransportHandler {
 public:
  virtual ~TransportHandler() = default;
  virtual void onTransportConnected() = 0;
  virtual void onTransportData(std::string_view bytes) = 0;
  // The pipe is gone: `reason` is empty for an orderly close by the peer, else the
  // failure (refused, reset, certificate not trusted...). Not called after close().
  virtual void onTransportClosed(std::string_view reason) = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void send(std::string_view bytes) = 0;
  // Flushes what was sent and closes; the handler hears nothing more.
  virtual void close() = 0;
};

class TransportFactory {
 public:
  virtual ~TransportFactory() = default;
  // Starts connecting; the handler must outlive the transport.
  virtual std::unique_ptr<Transport> open(const Endpoint& endpoint, TransportHandler& handler) = 0;
};

}  // namespace rt::rtmp
