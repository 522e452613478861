// The client engine after a valid handshake, fed arbitrary bytes as the server's: chunk
// layer, control messages, commands, callbacks, shared-object messages and stream media,
// through the app-facing connection with a stream and a shared object open.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"

namespace {

class NullTransport final : public rt::rtmp::Transport {
 public:
  void send(std::string_view) override {}
  void close() override {}
};

class CapturingFactory final : public rt::rtmp::TransportFactory {
 public:
  rt::rtmp::TransportHandler* handler = nullptr;
  std::unique_ptr<rt::rtmp::Transport> open(const rt::rtmp::Endpoint&, rt::rtmp::TransportHandler& h) override {
    handler = &h;
    return std::make_unique<NullTransport>();
  }
};

class Sink final : public rt::rtmp::MediaSink {
 public:
  std::size_t bytes = 0;
  void onMediaTag(const rt::rtmp::FlvTag& tag) override { bytes += tag.payload.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rt::setDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  rt::VirtualLoop loop;
  CapturingFactory factory;
  rt::rtmp::NetConnection connection(loop, factory);
  connection.client().on("registerUserInfo", [](const rt::rtmp::Arguments& a) { (void)a.size(); });
  rt::rtmp::NetStream stream(connection);
  Sink sink;
  stream.setMediaSink(&sink);
  stream.play("5150");
  rt::rtmp::SharedObject* so = connection.sharedObject("5150");
  so->client().on("writeSup", [](const rt::rtmp::Arguments&) {});
  so->onSync = [so](const std::vector<rt::rtmp::SyncChange>&) { so->setDirty("memberIsPeep"); };
  so->connect();
  if (!connection.connect("rtmp://127.0.0.1/pelm").ok() || !factory.handler) return 0;
  loop.runPending();
  factory.handler->onTransportConnected();
  // S0, S1 and S2: the server's handshake, whatever it holds.
  factory.handler->onTransportData(std::string(1 + 2 * 1536, '\x03'));

  // The first byte picks the piece size, so splits are fuzzed too.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64 * 97;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!input.empty()) {
    const std::size_t n = std::min(piece, input.size());
    factory.handler->onTransportData(input.substr(0, n));
    input.remove_prefix(n);
    loop.runPending();
  }
  return 0;
}
