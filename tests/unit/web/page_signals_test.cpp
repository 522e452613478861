// The signal rules of page addresses, one case per rule, with the first match winning.

#include "app/web/page_signals.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using app::web::PageSignal;

// The transparent comparator lets find take a string_view without building a string. The values
// are fragments to look for inside an address, not whole addresses.
const std::map<std::string, std::string, std::less<>> kSet = {
    {"notify_chatLoginPer", "/performer/chat_login"},
    {"notify_chatLoginMem", "/notify/chat_login_member"},
    {"notify_chatLoginNiraPerPart1", "/nira/chat"},
    {"notify_chatLoginNiraPerPart2", "mode=start"},
    {"notify_buyPoint", "/notify/buy_point"},
    {"notify_uploadImg", "/notify/upload_image"},
    {"notify_loginMem", "/account/login.do"},
    {"notify_loginPer", "/performer/login.do"},
    {"notify_registerMem", "registered=1"},
    {"notify_logoutPer", "/performer/logout.html"},
    {"notify_logoutMem", "/account/logout.html"},
    {"call_topPage", ""},  // empty: inside every address, so it must never match
};

// A missing key gives no value, while call_topPage gives an empty one. The tests need both,
// because the matcher must treat them alike.
std::optional<std::string> lookup(std::string_view key) {
  const auto it = kSet.find(key);
  if (it == kSet.end()) return std::nullopt;
  return it->second;
}

// The name starts with the number of the rule under test. The URL type is part of the input
// because the performer logout depends on it.
struct SignalCase {
  const char* name;
  const char* address;
  const char* urlType;
  PageSignal signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
class PageSignals : public ::testing::TestWithParam<SignalCase> {};

// The lookup is passed in as a function, so the rules run here without a URL manager or a cache.
TEST_P(PageSignals, TheFirstMatchingRuleWins) {
  EXPECT_EQ(app::web::matchPageSignal(GetParam().address, lookup, GetParam().urlType), GetParam().signal);
}

// The "before" cases put fragments of two rules into one address, so they fail if the rules change
// places. "5 before 7" has its logout path in the query, which shows that the search covers the
// whole address. The nira performer login needs both of its parts, and one alone gives no signal.
// A performer logout is a signal on tavi only. On nira the navigation host acts on it once the
// page has loaded.
INSTANTIATE_TEST_SUITE_P(
    Table, PageSignals,
    ::testing::Values(
        SignalCase{"1 member chat login", "https://w.test/notify/chat_login_member?code=25&p=true", "nira", PageSignal::ChatLogin},
        SignalCase{"1 performer chat login", "https://w.test/performer/chat_login?code=1", "nira", PageSignal::ChatLogin},
        SignalCase{"1 before 2", "https://w.test/performer/chat_login/nira/chat?mode=start", "nira", PageSignal::ChatLogin},
        SignalCase{"2 both parts", "https://w.test/nira/chat?code=3&mode=start", "nira", PageSignal::NiraPerformerChatLogin},
        SignalCase{"2 one part is nothing", "https://w.test/nira/chat?code=3", "nira", PageSignal::None},
        SignalCase{"3 buy point", "https://w.test/notify/buy_point?id=x&code=2", "nira", PageSignal::BuyPoint},
        SignalCase{"3 before 5", "https://w.test/notify/buy_point/account/login.do", "nira", PageSignal::BuyPoint},
        SignalCase{"4 upload", "https://w.test/notify/upload_image", "nira", PageSignal::UploadImage},
        SignalCase{"5 member login", "https://w.test/account/login.do?id=a&pass=b", "nira", PageSignal::MemberLogin},
        SignalCase{"5 before 7", "https://w.test/account/login.do?next=/account/logout.html", "nira", PageSignal::MemberLogin},
        SignalCase{"6 performer login", "https://w.test/performer/login.do?id=a&pass=b", "nira", PageSignal::PerformerLogin},
        SignalCase{"7 member logout", "https://w.test/account/logout.html", "nira", PageSignal::Logout},
        SignalCase{"7 performer logout on tavi", "https://w.test/performer/logout.html", "tavi", PageSignal::Logout},
        SignalCase{"7 performer logout on nira waits", "https://w.test/performer/logout.html", "nira", PageSignal::None},
        SignalCase{"8 anything else", "https://w.test/account/rooms.html", "nira", PageSignal::None}));

// An empty text is found in every string, so without this rule one blank entry would turn each
// page into a signal.
TEST(PageSignals, AMissingOrEmptyURLSetValueNeverMatches) {
  EXPECT_FALSE(app::web::containsKey("https://w.test/anything", lookup, "call_topPage"));
  EXPECT_FALSE(app::web::containsKey("https://w.test/anything", lookup, "call_LoginAuthMem"));
  // Here there is no lookup function at all, which must count as no match and must not be called.
  EXPECT_FALSE(app::web::containsKey("https://w.test/anything", {}, "notify_buyPoint"));
  EXPECT_TRUE(app::web::containsKey("https://w.test/notify/buy_point", lookup, "notify_buyPoint"));
  // With each value blank even a login address gives no signal, so the rule holds for the whole
  // chain and not just for one key.
  const auto allEmpty = [](std::string_view) -> std::optional<std::string> { return std::string(); };
  EXPECT_EQ(app::web::matchPageSignal("https://w.test/account/login.do", allEmpty, "tavi"), PageSignal::None);
}

}  // namespace
