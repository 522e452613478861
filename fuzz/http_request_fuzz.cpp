// The stand-in service's HTTP request parser on outside bytes, fed in pieces whose sizes
// come from the input, as sockets deliver them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "service/http/request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  svc::http::ParserLimits limits;
  limits.maxHeadBytes = 1024;
  limits.maxHeaders = 16;
  limits.maxBodyBytes = 4096;
  svc::http::RequestParser parser(limits);
  const std::size_t step = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    parser.feed(bytes.substr(at, step));
    while (auto request = parser.next()) {
      if (request->body.size() > limits.maxBodyBytes || request->headers.size() > limits.maxHeaders) std::abort();
      if (request->path.empty() || request->path.front() != '/') std::abort();
    }
    if (const auto& failure = parser.failure()) {
      if (failure->status < 400 || failure->status > 599) std::abort();
      return 0;
    }
  }
  return 0;
}
