/*
 * Checks how a room's RTMP address is put together and how such an address is taken apart, as
 * plain values with no loop or network. Two tables feed roomAddress() and parseRtmpUrl() one row
 * at a time. The tests between them give MemberRoomServer a series of status objects and then read
 * its address; their order matters, because the server, suffix and SSL flag can carry over from
 * one update to the next.
 */
#include <gtest/gtest.h>

#include "runtime/net/rtmp/room_address.h"
#include "runtime/net/rtmp/rtmp_url.h"

namespace {
using rt::amf0::Value;
using rt::rtmp::MemberRoomServer;
using rt::rtmp::RoomAddressInput;
using rt::rtmp::RoomRole;

// The name becomes part of the test's name, so it must be unique in its table and use only
// letters, digits and underscores.
struct AddressCase {
  const char* name;
  RoomAddressInput input;
  const char* expected;
};

// GoogleTest finds this overload through the type's namespace and shows the row's name in its
// messages in place of a dump of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class RoomAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RoomAddress, FollowsTheRoleAndTheSettings) { EXPECT_EQ(rt::rtmp::roomAddress(GetParam().input), GetParam().expected); }

// The two flags in each row are whether SSL was seen and whether plain RTMP is allowed. The suffix
// follows "pelm" with no separator, so "_7" gives pelm_7 and "3" gives pelm3.
INSTANTIATE_TEST_SUITE_P(
    Table, RoomAddress,
    ::testing::Values(
        // Plain RTMP not allowed (the default): rtmps for both roles, whatever useSSL said.
        AddressCase{"member_default_without_ssl", {RoomRole::Member, "fms.example", "_7", false, false}, "rtmps://fms.example/pelm_7"},
        AddressCase{"member_default_with_ssl", {RoomRole::Member, "fms.example", "_7", true, false}, "rtmps://fms.example/pelm_7"},
        AddressCase{"performer_default", {RoomRole::Performer, "fms.example", "3", false, false}, "rtmps://fms.example/pelm3"},
        // Plain RTMP allowed: the member follows useSSL, the performer uses rtmp.
        AddressCase{"member_plain_allowed_no_ssl", {RoomRole::Member, "fms.example", "_7", false, true}, "rtmp://fms.example/pelm_7"},
        AddressCase{"member_plain_allowed_ssl_seen", {RoomRole::Member, "fms.example", "_7", true, true}, "rtmps://fms.example/pelm_7"},
        AddressCase{"performer_plain_allowed", {RoomRole::Performer, "fms.example", "", true, true}, "rtmp://fms.example/pelm"},
        // The loopback server value carries its port; nothing is appended.
        AddressCase{"loopback_with_port", {RoomRole::Member, "127.0.0.1:8444", "", false, false}, "rtmps://127.0.0.1:8444/pelm"}),
    [](const auto& info) { return std::string(info.param.name); });

Value status(const char* fcs, bool useDomain, const char* domain, const char* suffix, bool useSSL) {
  Value v = Value::object();
  v.set("fcs", fcs);
  v.set("useDomain", useDomain);
  v.set("domain", domain);
  v.set("suffixId", suffix);
  v.set("useSSL", useSSL);
  return v;
}

// address(true) allows plain RTMP. With false the scheme would be rtmps in every case, and the
// effect of useSSL could not be seen.
TEST(MemberRoomServer, ServerComesFromFcsOrDomain) {
  MemberRoomServer m;
  m.update(status("fcs.example", false, "dom.example", "_a", false));
  EXPECT_EQ(m.address(true), "rtmp://fcs.example/pelm_a");
  m.update(status("fcs.example", true, "dom.example", "_b", false));
  EXPECT_EQ(m.address(true), "rtmp://dom.example/pelm_b");
}

// The second status says false, yet the address stays rtmps while server and suffix move on to the
// new values.
TEST(MemberRoomServer, UseSslSeenOnceStaysForTheRun) {
  MemberRoomServer m;
  m.update(status("a.example", false, "", "", true));
  m.update(status("b.example", false, "", "_2", false));
  EXPECT_TRUE(m.sslSeen());
  EXPECT_EQ(m.address(true), "rtmps://b.example/pelm_2");
}

// An empty fcs voids the new server and suffix together, even though useDomain is set and a domain
// is given. Taking just one of them would pair a server with another's suffix.
TEST(MemberRoomServer, EmptyFcsKeepsThePreviousServerAndSuffix) {
  MemberRoomServer m;
  m.update(status("a.example", false, "", "_1", false));
  m.update(status("", true, "other.example", "_9", false));
  EXPECT_EQ(m.server(), "a.example");
  EXPECT_EQ(m.suffix(), "_1");
  EXPECT_EQ(m.address(true), "rtmp://a.example/pelm_1");
}

// In rows with ok false, the fields after it are only fillers and are not compared.
struct UrlCase {
  const char* name;
  const char* address;
  bool ok;
  bool tls;
  const char* host;
  int port;
  const char* app;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class RtmpUrlParse : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RtmpUrlParse, SplitsSchemeHostPortAndApp) {
  const UrlCase& c = GetParam();
  auto url = rt::rtmp::parseRtmpUrl(c.address);
  ASSERT_EQ(url.ok(), c.ok) << (url.ok() ? "" : url.error().describe());
  // A failed parse holds no value, so the test must end here, before url is dereferenced.
  if (!c.ok) return;
  EXPECT_EQ(url->endpoint.tls, c.tls);
  EXPECT_EQ(url->endpoint.host, c.host);
  EXPECT_EQ(url->endpoint.port, c.port);
  EXPECT_EQ(url->app, c.app);
  EXPECT_EQ(url->tcUrl, c.address);
}

// The IPv6 host loses its brackets, and the app keeps its inner slash. Port 99999 is above 65535,
// and a colon with nothing after it is an error, not a request for the default port.
INSTANTIATE_TEST_SUITE_P(
    Table, RtmpUrlParse,
    ::testing::Values(UrlCase{"rtmp_default_port", "rtmp://fms.example/pelm_7", true, false, "fms.example", 1935, "pelm_7"},
                      UrlCase{"rtmps_default_port", "rtmps://fms.example/pelm", true, true, "fms.example", 443, "pelm"},
                      UrlCase{"explicit_port", "rtmps://127.0.0.1:8444/pelm", true, true, "127.0.0.1", 8444, "pelm"},
                      UrlCase{"ipv6", "rtmp://[::1]:1936/live/x", true, false, "::1", 1936, "live/x"},
                      UrlCase{"other_scheme", "http://a/pelm", false, false, "", 0, ""},
                      UrlCase{"no_host", "rtmp:///pelm", false, false, "", 0, ""},
                      UrlCase{"no_app", "rtmp://a.example", false, false, "", 0, ""},
                      UrlCase{"bad_port", "rtmp://a.example:99999/pelm", false, false, "", 0, ""},
                      UrlCase{"empty_port", "rtmp://a.example:/pelm", false, false, "", 0, ""},
                      UrlCase{"user_info", "rtmp://u@a.example/pelm", false, false, "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
