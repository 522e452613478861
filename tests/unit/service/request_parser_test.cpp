/*
 * Feeds RequestParser raw bytes and checks the requests, or the failure, that come out. feed()
 * adds bytes and next() returns a request once its head and body are complete, so callers loop on
 * next() after each feed. An empty next() means either more input is needed or the parser has
 * failed, and failure() tells which. Failures are final and carry an HTTP status and an offset
 * counted from the start of the stream.
 */
#include "service/http/request_parser.h"

#include <gtest/gtest.h>

namespace {

using svc::http::ParserLimits;
using svc::http::RequestParser;

TEST(RequestParser, PipelinedRequestsArrivingByteByByte) {
  const std::string wire =
      "POST /pelm/gateway?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"
      "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
  RequestParser parser;
  std::vector<svc::http::Request> seen;
  // One byte at a time puts a break at every possible place, including inside line ends and
  // between the two requests.
  for (char c : wire) {
    parser.feed(std::string_view(&c, 1));
    while (auto r = parser.next()) seen.push_back(std::move(*r));
  }
  ASSERT_FALSE(parser.failure());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/pelm/gateway");
  EXPECT_EQ(seen[0].query, "x=1");
  EXPECT_EQ(seen[0].body, "hello");
  EXPECT_EQ(seen[0].header("content-length"), "5");
  EXPECT_FALSE(seen[0].wantsClose());
  EXPECT_EQ(seen[1].path, "/");
  EXPECT_EQ(seen[1].minorVersion, 0);
  // HTTP/1.0 closes by default; the keep-alive header is what turns that round.
  EXPECT_FALSE(seen[1].wantsClose());
  EXPECT_EQ(parser.buffered(), 0u);
}

TEST(RequestParser, WaitsForTheWholeBody) {
  RequestParser parser;
  parser.feed("POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345");
  EXPECT_FALSE(parser.next());
  EXPECT_FALSE(parser.failure());
  parser.feed("67890");
  auto r = parser.next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "1234567890");
}

struct Refusal {
  const char* name;
  std::string wire;
  int status;
  std::size_t offset;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RequestParserRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RequestParserRefuses, WithStatusAndOffset) {
  // Small limits let short inputs cross them: 101 body bytes, a fifth header, or a head beyond 256
  // bytes.
  ParserLimits limits;
  limits.maxHeadBytes = 256;
  limits.maxHeaders = 4;
  limits.maxBodyBytes = 100;
  RequestParser parser(limits);
  // A first good request moves the stream offset, so offsets are checked as stream offsets.
  const std::string first = "GET / HTTP/1.1\r\n\r\n";
  parser.feed(first + GetParam().wire);
  // The good request is still returned although the bad bytes arrived in the same feed.
  ASSERT_TRUE(parser.next());
  EXPECT_FALSE(parser.next());
  ASSERT_TRUE(parser.failure());
  EXPECT_EQ(parser.failure()->status, GetParam().status) << parser.failure()->error.describe();
  // The first request is 18 bytes long, so BadVersion, at offset 6 of its own text, is reported at
  // 24.
  EXPECT_EQ(parser.failure()->error.offset, first.size() + GetParam().offset) << parser.failure()->error.describe();
  // A failed parser stays failed.
  parser.feed("GET / HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(parser.next());
}

// Offsets point at the offending part. For BodyTooLarge the request line takes 17 bytes and
// "Content-Length:" 15, giving 32, just past the colon. For TooManyHeaders 16 bytes and four
// headers of 6 give 40, the start of the fifth. HeadTooLong has no line end at all: it is refused
// at the limit without waiting for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestParserRefuses,
    ::testing::Values(
        Refusal{"BadVersion", "GET / HTTP/2.0\r\n\r\n", 505, 6},
        Refusal{"NoVersion", "GET /\r\n\r\n", 400, 0},
        Refusal{"TargetNotOriginForm", "GET http://x/ HTTP/1.1\r\n\r\n", 400, 4},
        Refusal{"Chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501, 17},
        Refusal{"BodyTooLarge", "POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413, 32},
        Refusal{"SignedLength", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, 32},
        Refusal{"ConflictingLengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400, 36},
        Refusal{"FoldedHeader", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400, 22},
        Refusal{"ControlInValue", "GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", 400, 18},
        Refusal{"NoColon", "GET / HTTP/1.1\r\nA b\r\n\r\n", 400, 16},
        Refusal{"TooManyHeaders", "GET / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n", 431, 40},
        Refusal{"HeadTooLong", "GET /" + std::string(300, 'a'), 431, 256}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
