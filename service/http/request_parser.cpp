/*
 * Cuts HTTP/1.x requests out of a growing byte buffer, one per call of next(). A request passes
 * through two stages: parseHead checks the head and leaves it in pending_ with its bodyLength_,
 * then next() waits until that many body bytes have arrived. Bytes beyond the body stay buffered
 * for the following request. The first failure is final: it is kept in failure_ and every later
 * call returns nothing.
 */
#include "service/http/request_parser.h"

#include <algorithm>
#include <cctype>

namespace svc::http {

namespace {

constexpr std::string_view kTokenSpecials = "!#$%&'*+-.^_`|~";

bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || kTokenSpecials.find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); }

// Header values may hold any visible byte (including UTF-8), space and tab.
bool isFieldValue(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

bool isTargetChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Excludes space, controls and non-ASCII bytes, so other characters have to arrive
  // percent-encoded.
  return u > 0x20 && u < 0x7f;
}

std::string_view trimOws(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// `offset` counts from the start of the buffer and streamOffset_ makes it a position in the whole
// stream. Clearing the buffer invalidates parseHead's views into it, so parseHead must return
// right after calling this.
std::optional<Request> RequestParser::fail(int status, std::string message, std::size_t offset) {
  failure_ = ParseFailure{status, rt::makeError(std::move(message), streamOffset_ + offset)};
  buffer_.clear();
  pending_.reset();
  return std::nullopt;
}

// An empty result means either that more bytes are needed or that parsing failed; failure_ tells
// which.
std::optional<Request> RequestParser::next() {
  if (failure_) return std::nullopt;
  if (!pending_) {
    const auto end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
      // Without this check a head that never ends would grow the buffer without limit; the check
      // below covers a head that arrives complete but too long.
      if (buffer_.size() > limits_.maxHeadBytes) return fail(431, "request head too long", limits_.maxHeadBytes);
      return std::nullopt;
    }
    if (end + 4 > limits_.maxHeadBytes) return fail(431, "request head too long", limits_.maxHeadBytes);
    // Two bytes past `end` keep the last line's CRLF, which parseHead relies on. For "GET /
    // HTTP/1.1" without headers, end is 14: the head passed on is 16 bytes and 18 are erased.
    if (!parseHead(std::string_view(buffer_).substr(0, end + 2))) return std::nullopt;
    buffer_.erase(0, end + 4);
    streamOffset_ += end + 4;
  }
  // pending_ is kept while the body is incomplete, so the head is not parsed again.
  if (buffer_.size() < bodyLength_) return std::nullopt;
  Request done = std::move(*pending_);
  pending_.reset();
  done.body = buffer_.substr(0, bodyLength_);
  buffer_.erase(0, bodyLength_);
  streamOffset_ += bodyLength_;
  bodyLength_ = 0;
  return done;
}

// `head` is the request line and header lines, each ending in CRLF.
bool RequestParser::parseHead(std::string_view head) {
  Request request;
  std::size_t lineStart = 0;
  // Returns where the line began, for error offsets. It needs a CRLF at or after lineStart;
  // without one, eol + 2 would wrap around.
  auto nextLine = [&](std::string_view& line) {
    const auto eol = head.find("\r\n", lineStart);
    line = head.substr(lineStart, eol - lineStart);
    const std::size_t at = lineStart;
    lineStart = eol + 2;
    return at;
  };

  std::string_view line;
  nextLine(line);
  // Exactly two spaces are allowed. In "GET /a?b HTTP/1.1" they are at 3 and 8, so the target is
  // "/a?b", later split into path "/a" and query "b".
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return fail(400, "malformed request line", 0), false;
  const auto method = line.substr(0, sp1);
  const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto version = line.substr(sp2 + 1);
  if (!isToken(method)) return fail(400, "malformed method", 0), false;
  if (target.empty() || target.front() != '/' || !std::all_of(target.begin(), target.end(), isTargetChar))
    return fail(400, "malformed request target", sp1 + 1), false;
  if (version == "HTTP/1.1") {
    request.minorVersion = 1;
  } else if (version == "HTTP/1.0") {
    request.minorVersion = 0;
  } else {
    return fail(505, "unsupported HTTP version", sp2 + 1), false;
  }
  request.method = std::string(method);
  const auto question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));

  // Optional, to tell an absent length from an explicit 0: repeated headers pass only if their
  // values agree.
  std::optional<std::size_t> contentLength;
  while (lineStart < head.size()) {
    const std::size_t at = nextLine(line);
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      return fail(400, "folded header line", at), false;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return fail(400, "malformed header line", at), false;
    const auto value = trimOws(line.substr(colon + 1));
    if (!isFieldValue(value)) return fail(400, "control character in header value", at + colon + 1), false;
    if (request.headers.size() >= limits_.maxHeaders) return fail(431, "too many header lines", at), false;
    const auto name = line.substr(0, colon);
    // Bodies are delimited by Content-Length alone, so a chunked body would be misread as the next
    // request.
    if (sameName(name, "Transfer-Encoding")) return fail(501, "transfer codings are not accepted", at), false;
    if (sameName(name, "Content-Length")) {
      // At most 18 digits always fit in 64 bits, so stoull cannot overflow; signs and inner spaces
      // fail the digit test.
      if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
          }))
        return fail(400, "malformed Content-Length", at + colon + 1), false;
      const std::size_t length = std::stoull(std::string(value));
      if (contentLength && *contentLength != length) return fail(400, "conflicting Content-Length", at), false;
      if (length > limits_.maxBodyBytes) return fail(413, "request body too large", at + colon + 1), false;
      contentLength = length;
    }
    request.headers.push_back({std::string(name), std::string(value)});
  }
  // Without a Content-Length the body is empty and next() completes the request in the same call.
  bodyLength_ = contentLength.value_or(0);
  pending_ = std::move(request);
  return true;
}

}  // namespace svc::http
