/*
 * Runs the handshake as a state machine over bytes that may arrive in pieces of any size. A client
 * sends what start() returns; both roles then pass received bytes to feed(), which takes the
 * version byte and two 1536-byte blocks and writes the answer once the first block is whole. The
 * stage and the partial block are kept between calls.
 */
#include "runtime/net/rtmp/handshake.h"

#include <algorithm>

#include "runtime/net/rtmp/byte_order.h"

namespace rt::rtmp {

Handshake::Handshake(Role role, std::uint32_t timeMs, std::uint32_t seed)
    : role_(role), timeMs_(timeMs), seed_(seed) {}

std::string Handshake::makeBlock() const {
  std::string block;
  block.reserve(kHandshakeBlockSize);
  bytes::putU32(block, timeMs_);
  bytes::putU32(block, 0);  // zero version field: the plain (non-digest) form
  // Xorshift never leaves zero, so the lowest bit is forced on; seeds 4 and 5 therefore give the
  // same bytes.
  std::uint32_t x = seed_ | 1;
  while (block.size() < kHandshakeBlockSize) {
    // xorshift32: the random part only has to differ between connections.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes::putU8(block, x);
  }
  return block;
}

std::string Handshake::start() {
  if (role_ == Role::Server) return {};
  std::string out;
  out.reserve(1 + kHandshakeBlockSize);
  bytes::putU8(out, kRtmpVersion);
  out += makeBlock();
  return out;
}

Result<std::size_t> Handshake::feed(std::string_view input, std::string& out) {
  std::size_t used = 0;
  while (used < input.size() && stage_ != Stage::Done) {
    if (stage_ == Stage::Version) {
      const auto version = static_cast<unsigned char>(input[used]);
      if (version != kRtmpVersion)
        return makeError("unsupported RTMP version " + std::to_string(version), consumedTotal_ + used);
      ++used;
      stage_ = Stage::PeerBlock1;
      continue;
    }
    const std::size_t take = std::min(kHandshakeBlockSize - peerBlock_.size(), input.size() - used);
    peerBlock_.append(input.substr(used, take));
    used += take;
    // The rest of the block comes with a later feed(); what is here stays in peerBlock_.
    if (peerBlock_.size() < kHandshakeBlockSize) break;

    if (stage_ == Stage::PeerBlock1) {
      if (role_ == Role::Server) {
        // S0, S1, and S2 echoing C1.
        bytes::putU8(out, kRtmpVersion);
        out += makeBlock();
        out += peerBlock_;
      } else {
        // C2 echoes S1; the server's S2 is accepted whatever it holds.
        out += peerBlock_;
      }
      stage_ = Stage::PeerBlock2;
    } else {
      // Ends the loop: with 3080 bytes in a first call, 3073 are used (1 + 1536 + 1536) and 7 are
      // left to the caller.
      stage_ = Stage::Done;
    }
    peerBlock_.clear();
  }
  consumedTotal_ += used;
  if (stage_ == Stage::Done) peerBlock_.shrink_to_fit();
  return used;
}

}  // namespace rt::rtmp
