#pragma once
// RTMP addresses: rtmp[s]://host[:port]/app[/instance...]. Default ports 1935 (rtmp)
// and 443 (rtmps).

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/net/rtmp/transport.h"

namespace rt::rtmp {

constexpr std::uint16_t kDefaultRtmpPort = 1935;
constexpr std::uint16_t kDefaultRtmpsPort = 443;

struct RtmpUrl {
  Endpoint endpoint;
  std::string app;    // the path after the host, the application and its instance
  std::string tcUrl;  // the address as given, sent in the connect command
};

Result<RtmpUrl> parseRtmpUrl(std::string_view address);

}  // namespace rt::rtmp
