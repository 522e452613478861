#pragma once
// The RTMP handshake in both roles. The client sends the plain form (time, zero,
// random) and accepts whatever S1/S2 the server sends, so servers that answer with
// the digest form work too; the server answers a plain C1 with an echo in S2.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::rtmp {

constexpr std::uint8_t kRtmpVersion = 3;
constexpr std::size_t kHandshakeBlockSize = 1536;

class Handshake {
 public:
  enum class Role { Client, Server };

  // `timeMs` goes into the time field of C1/S1; `seed` fills the random part.
  Handshake(Role role, std::uint32_t timeMs, std::uint32_t seed);

  // Bytes to send first: C0+C1 for a client, nothing for a server.
  std::string start();

  // Consumes handshake bytes from `input` and appends any answer to `out`. Returns the
  // number of bytes consumed; bytes after the handshake are left for the chunk layer.
  Result<std::size_t> feed(std::string_view input, std::string& out);

  bool done() const { return stage_ == Stage::Done; }

 private:
  enum class Stage { Version, PeerBlock1, PeerBlock2, Done };

  std::string makeBlock() const;  // our C1 or S1

  Role role_;
  std::uint32_t timeMs_;
  std::uint32_t seed_;
  Stage stage_ = Stage::Version;
  std::string peerBlock_;  // the part of C1/S1 or C2/S2 received so far
  std::size_t consumedTotal_ = 0;
};

}  // namespace rt::rtmp
