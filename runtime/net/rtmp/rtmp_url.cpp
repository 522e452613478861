/*
 * Splits an RTMP address into the endpoint to dial (host, port, TLS) and the application path, and
 * keeps the whole address as tcUrl. Parsing runs left to right over views of the input, and each
 * failure carries an offset into that input. A missing application is reported last, after host
 * and port errors.
 */
#include "runtime/net/rtmp/rtmp_url.h"

#include <charconv>

namespace rt::rtmp {

Result<RtmpUrl> parseRtmpUrl(std::string_view address) {
  RtmpUrl url;
  url.tcUrl = std::string(address);
  std::string_view rest = address;
  if (rest.starts_with("rtmps://")) {
    url.endpoint.tls = true;
    url.endpoint.port = kDefaultRtmpsPort;
    rest.remove_prefix(8);
  } else if (rest.starts_with("rtmp://")) {
    url.endpoint.port = kDefaultRtmpPort;
    rest.remove_prefix(7);
  } else {
    return makeError("address is not rtmp:// or rtmps://", 0);
  }
  const std::size_t hostAt = address.size() - rest.size();
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.app = slash == std::string_view::npos ? "" : std::string(rest.substr(slash + 1));
  std::string_view host = authority;
  std::string_view port;
  // Brackets are handled first because the colons inside an IPv6 address would otherwise be taken
  // for the port separator.
  if (authority.starts_with('[')) {  // [::1]:1935
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return makeError("unclosed IPv6 address", hostAt);
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return makeError("unexpected text after the IPv6 address", hostAt + close + 1);
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return makeError("address without a host", hostAt);
  for (char c : host)
    if (c == '@' || c == ' ' || c == '?' || c == '#') return makeError("bad character in the host", hostAt);
  url.endpoint.host = std::string(host);
  // "host:" has an empty port but still enters here, so it fails as a bad port instead of silently
  // getting the default.
  if (!port.empty() || authority.ends_with(':')) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return makeError("bad port", hostAt + host.size());
    url.endpoint.port = static_cast<std::uint16_t>(value);
  }
  if (url.app.empty()) return makeError("address without an application", address.size());
  return url;
}

}  // namespace rt::rtmp
