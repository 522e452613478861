#pragma once
// Incremental HTTP/1.x request parser: bytes in, whole requests out. Every length is
// bounded; chunked bodies are refused (the app's clients always send a length).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "service/http/message.h"

namespace svc::http {

struct ParserLimits {
  std::size_t maxHeadBytes = 16 * 1024;  // request line and headers together
  std::size_t maxHeaders = 64;
  std::size_t maxBodyBytes = 4 * 1024 * 1024;
};

// A refused request: the status to answer with and what was wrong, with the stream offset.
struct ParseFailure {
  int status = 400;
  rt::Error error;
};

class RequestParser {
 public:
  explicit RequestParser(ParserLimits limits = {}) : limits_(limits) {}

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // Bytes held but not yet returned as a request.
  std::size_t buffered() const { return buffer_.size(); }

  // The next complete request, nothing while more bytes are needed, or the failure
  // after which the connection must be closed (the parser stays failed).
  std::optional<Request> next();
  const std::optional<ParseFailure>& failure() const { return failure_; }

 private:
  std::optional<Request> fail(int status, std::string message, std::size_t offset);
  bool parseHead(std::string_view head);

  ParserLimits limits_;
  std::string buffer_;
  std::size_t streamOffset_ = 0;  // offset of buffer_[0] in the connection's byte stream
  std::optional<Request> pending_;  // head parsed, body still arriving
  std::size_t bodyLength_ = 0;
  std::optional<ParseFailure> failure_;
};

}  // namespace svc::http
