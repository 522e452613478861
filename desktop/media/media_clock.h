#pragma once
// One clock for every published track, so a stream's audio and video times agree.

#include <chrono>
#include <cstdint>

namespace desk::media {

// Milliseconds since the first call in this process (wraps after 49 days, as tag times do).
inline std::uint32_t mediaClockMs() {
  static const auto origin = std::chrono::steady_clock::now();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count());
}

}  // namespace desk::media
