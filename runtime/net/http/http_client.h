#pragma once
// The HTTP client the app and the runtime speak to. Implementations deliver every
// completion on the event loop; TLS is verified by the implementation, never skipped.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/core/result.h"

namespace rt::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::string contentType;  // sent as Content-Type when not empty
  std::vector<Header> headers;
  std::string body;
  TimeMs timeoutMs = 30'000;  // 0: no time limit
};

struct Response {
  int status = 0;
  std::vector<Header> headers;
  std::string body;

  bool isSuccess() const { return status >= 200 && status < 300; }
  // The first header of that name (case-insensitive), or the empty text.
  std::string header(const std::string& name) const;
};

// Transport failures (refused, reset, TLS, time-out) arrive as an Error; any answer
// from the server, whatever its status, arrives as a Response.
using Completion = std::function<void(Result<Response>)>;
using RequestId = std::uint64_t;

class Client {
 public:
  virtual ~Client() = default;
  virtual RequestId send(Request request, Completion done) = 0;
  // The completion of a cancelled request never runs.
  virtual void cancel(RequestId id) = 0;
};

Request get(std::string url);
Request post(std::string url, std::string contentType, std::string body);

}  // namespace rt::http
