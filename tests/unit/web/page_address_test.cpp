// The app's page addresses: the query it writes, the query it reads back, which schemes a
// web view takes, and which origins count as the service's own.

#include "app/web/page_address.h"

#include <gtest/gtest.h>

#include "app/web/service_hosts.h"
#include "runtime/core/debug_output.h"
#include "runtime/web/address_policy.h"

namespace {

using app::web::QueryPairs;

// One call of generateUrl and its exact result. The pairs are a list rather than a map, because
// their order is part of the expected address.
struct UrlCase {
  const char* name;
  const char* address;
  QueryPairs parameters;
  const char* expected;
};
// Lets GoogleTest name the case in its messages instead of printing the raw bytes of the struct.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
class GenerateUrl : public ::testing::TestWithParam<UrlCase> {};

// The webview marker is written before the caller's pairs, and also when there are none.
TEST_P(GenerateUrl, AppendsTheAndroidMarkerAndEncodedPairsInOrder) {
  EXPECT_EQ(app::web::generateUrl(GetParam().address, GetParam().parameters), GetParam().expected);
}

// The table fixes the escaping: @ - _ . * and / stay, while + & # = and % are escaped, so a
// password cannot break out of its pair. A space becomes %20, not a plus sign, and UTF-8 text is
// escaped byte by byte. The last case shows that the address is not searched for an existing
// query, so callers should pass one without it.
INSTANTIATE_TEST_SUITE_P(
    Table, GenerateUrl,
    ::testing::Values(
        UrlCase{"no pairs", "https://web.test/", {}, "https://web.test/?webview=android"},
        UrlCase{"pairs in order", "https://web.test/auto", {{"id", "taro"}, {"pass", "p w"}},
                "https://web.test/auto?webview=android&id=taro&pass=p%20w"},
        UrlCase{"kept and escaped characters", "https://w.test/a", {{"pass", "a@b-_.*/+&#=%"}},
                "https://w.test/a?webview=android&pass=a@b-_.*/%2B%26%23%3D%25"},
        UrlCase{"UTF-8", "https://w.test/a", {{"id", "たろう"}}, "https://w.test/a?webview=android&id=%E3%81%9F%E3%82%8D%E3%81%86"},
        UrlCase{"an address with a query gets a second one", "https://w.test/a?x=1", {},
                "https://w.test/a?x=1?webview=android"}));

// One address and the pairs read from it. An empty list stands both for no query and for a query
// that cannot be decoded.
struct QueryCase {
  const char* name;
  const char* address;
  QueryPairs expected;
};
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
class ParseQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ParseQuery, ReadsTheFormPairsAfterTheFirstQuestionMark) {
  // Addresses that cannot be decoded are logged, so a silent sink keeps them out of the test
  // output. It is put back after the check.
  rt::DebugSink previous = rt::setDebugSink([](std::string_view) {});
  EXPECT_EQ(app::web::parseQuery(GetParam().address), GetParam().expected);
  rt::setDebugSink(std::move(previous));
}

// Decoding is all or nothing: "code=3&broken" gives no pairs at all, not just the code, and a bad
// escape does the same. An empty piece, as after "?&", is skipped instead. Reading follows form
// rules, so a plus sign becomes a space, and a fragment is cut off before the last value.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseQuery,
    ::testing::Values(QueryCase{"no query", "https://w.test/a", {}}, QueryCase{"empty", "", {}},
                      QueryCase{"pairs", "https://w.test/n?code=25&p=true", {{"code", "25"}, {"p", "true"}}},
                      QueryCase{"question and ampersand", "https://w.test/n?&code=7", {{"code", "7"}}},
                      QueryCase{"form decoding", "https://w.test/n?id=a+b&pass=%E3%81%82", {{"id", "a b"}, {"pass", "あ"}}},
                      QueryCase{"fragment is not query", "https://w.test/n?code=3#top", {{"code", "3"}}},
                      QueryCase{"pair without equals", "https://w.test/n?code=3&broken", {}},
                      QueryCase{"bad escape", "https://w.test/n?code=%zz", {}}));

// The piece without an equals sign makes the decoding fail and triggers the log. The password
// value is replaced by asterisks while the rest of the address stays readable.
TEST(ParseQueryLog, AnUndecodableQueryIsLoggedWithoutItsPassword) {
  std::vector<std::string> lines;
  rt::DebugSink previous = rt::setDebugSink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_TRUE(app::web::parseQuery("https://w.test/login.do?id=taro&pass=secret1&broken").empty());
  rt::setDebugSink(std::move(previous));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[LOG]\thttps://w.test/login.do?id=taro&pass=***&broken");
  // The other lines are checked too, since the details of the error could repeat the query.
  for (const auto& l : lines) EXPECT_EQ(l.find("secret1"), std::string::npos) << l;
}

struct SchemeCase {
  const char* address;
  rt::web::AddressKind kind;
};
void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.address; }
class AddressPolicy : public ::testing::TestWithParam<SchemeCase> {};

// The scheme is compared without regard to case, and a leading space before it is tolerated. An
// address without a scheme is refused, not taken as relative to a page.
TEST_P(AddressPolicy, TakesHttpPagesAndScriptCallsOnly) {
  EXPECT_EQ(rt::web::classifyAddress(GetParam().address), GetParam().kind);
}

using K = rt::web::AddressKind;
// The case with the control byte splits its literal because a hex escape takes in as many hex
// digits as follow it, and the f of "file" is one.
INSTANTIATE_TEST_SUITE_P(Table, AddressPolicy,
                         ::testing::Values(SchemeCase{"https://w.test/", K::Page}, SchemeCase{"HTTP://w.test/", K::Page},
                                           SchemeCase{"javascript:f()", K::Script},
                                           SchemeCase{" JavaScript:f()", K::Script},
                                           SchemeCase{"file:///etc/passwd", K::Refused},
                                           SchemeCase{"data:text/html,x", K::Refused},
                                           SchemeCase{"\x01" "file:///x", K::Refused},
                                           SchemeCase{"intent://x", K::Refused}, SchemeCase{"no-scheme", K::Refused},
                                           SchemeCase{"", K::Refused}));

// This undoes the escaping that the image uploader applies to its viewImage call, so the page's
// function gets the original base64. A malformed escape stays as written, and the script is still
// returned.
TEST(AddressPolicy, AScriptAddressIsPercentDecodedAndABrokenEscapeKept) {
  EXPECT_EQ(rt::web::scriptOf("javascript:viewImage('ab%3D%3D')"), "viewImage('ab==')");
  EXPECT_EQ(rt::web::scriptOf("javascript:a%zz%4"), "a%zz%4");
}

// An empty origin means that the address has no https origin at all.
struct OriginCase {
  const char* address;
  std::optional<std::string> origin;
};
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.address; }
class HttpsOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(HttpsOrigin, IsTheLowerCaseSchemeAndAuthorityOfHttpsOnly) {
  EXPECT_EQ(app::web::httpsOrigin(GetParam().address), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpsOrigin,
    ::testing::Values(OriginCase{"https://Web.Test/a?b#c", "https://web.test"},
                      OriginCase{"https://web.test:443/", "https://web.test"},
                      OriginCase{"https://127.0.0.1:8443/x", "https://127.0.0.1:8443"},
                      OriginCase{"http://web.test/", std::nullopt},
                      OriginCase{"https://web.test@evil.test/", std::nullopt},
                      OriginCase{"https:///path", std::nullopt}, OriginCase{"web.test/a", std::nullopt}));

// Ownership is decided by the whole origin: scheme, host and port together. The owned origins come
// from the web host, the gateway address and the absolute addresses in the URL set.
TEST(ServiceHosts, OwnsTheWebHostTheGatewayAndTheURLSetsHostsOverHttpsOnly) {
  app::DeploymentSettings settings;
  settings.webHost = "https://web.test";
  settings.gatewayUrl = "https://gw.test:8443/pelm/gateway";
  const app::web::ServiceHosts hosts(settings, [](std::string_view key) -> std::optional<std::string> {
    if (key == "call_topPage") return "https://pages.test/";
    // A bare path names no host, so it adds nothing to the owned origins.
    if (key == "notify_buyPoint") return "/notify/buy_point";
    return std::nullopt;
  });
  EXPECT_TRUE(hosts.owns("https://web.test/account/login.do?id=a"));
  EXPECT_TRUE(hosts.owns("https://gw.test:8443/x"));
  // Owned because of the host alone: the path belongs to another key and plays no part.
  EXPECT_TRUE(hosts.owns("https://pages.test/notify/buy_point"));
  EXPECT_FALSE(hosts.owns("http://web.test/account/login.do"));
  // The gateway is owned on port 8443 only, and this address means port 443.
  EXPECT_FALSE(hosts.owns("https://gw.test/x"));
  // An owned address inside the query does not count, nor does an owned name that is merely the
  // beginning of a longer host name.
  EXPECT_FALSE(hosts.owns("https://evil.test/?next=https://web.test/"));
  EXPECT_FALSE(hosts.owns("https://web.test.evil.test/"));
}

}  // namespace
