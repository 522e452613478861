// The server role of the engine after a valid handshake, fed arbitrary bytes as a
// client's: chunk layer, connect, calls, stream commands (publish, play, media relayed
// to the same connection) and shared-object messages, with the default application.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/rtmp/media_server.h"

namespace {

class AcceptingApplication final : public rt::rtmp::ServerApplication {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rt::setDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  rt::VirtualLoop loop;
  AcceptingApplication application;
  rt::rtmp::MediaServer server(loop, application);
  std::size_t sent = 0;
  bool closed = false;
  auto connection = server.open([&sent](std::string_view bytes) { sent += bytes.size(); }, [&closed] { closed = true; });
  // C0, C1 and C2: the client's handshake, whatever it holds.
  connection->receive(std::string(1 + 2 * 1536, '\x03'));

  // The first byte picks the piece size, so splits are fuzzed too.
  const std::size_t piece = 1 + data[0] % 64 * 97;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!input.empty() && !closed) {
    const std::size_t n = std::min(piece, input.size());
    connection->receive(input.substr(0, n));
    input.remove_prefix(n);
    loop.runPending();
  }
  connection->transportClosed();
  loop.runPending();
  return 0;
}
