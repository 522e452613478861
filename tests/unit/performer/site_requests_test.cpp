// The performer's requests to the site: exact addresses, query order and encoding, and
// the reading of their answers.

#include <gtest/gtest.h>

#include "app/performer/profile_line_save.h"
#include "app/performer/profile_picture.h"
#include "app/performer/site_address.h"
#include "app/performer/start_of_work_notice.h"
#include "app/performer/stamp_card_requests.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

using namespace app::performer;

// The two hosts differ, so an expected address shows which one a request uses. webHost ends in a
// slash on purpose: the addresses below must still have a single slash after the port.
app::DeploymentSettings siteSettings() {
  app::DeploymentSettings s;
  s.webHost = "https://web.test:8443/";
  s.gatewayUrl = "https://gw.test:9443/pelm/gateway";
  s.stampBonusKey = "test_bonus_key_1";
  return s;
}

TEST(SiteAddress, CacheBreakerStaysBelowItsBound) {
  // The value changes from call to call, so only its range can be checked: 0 to 999 for a bound of
  // 1000.
  for (int i = 0; i < 2000; ++i) {
    const auto d = cacheBreaker(1000);
    ASSERT_GE(d, 0);
    ASSERT_LT(d, 1000);
  }
}

TEST(StartOfWorkNotice, QueryKeysInOrderOnTheGatewayHost) {
  const auto settings = siteSettings();
  // The & and = in the password must come out as %26 and %3D, or the server would read them as the
  // start of another key. The last argument is d, passed in so that the whole address can be
  // compared.
  const auto waiting = startConfigChangeRequest(settings, "hana", "pa&ss=1", true, 999);
  EXPECT_EQ(waiting.method, "GET");
  EXPECT_EQ(waiting.url,
            "https://gw.test:9443/pelm/fss/16605/asChatStartChanges?id=hana&pass=pa%26ss%3D1&useDvr=1&waiting=1&d=999");
  // Only waiting follows the flag; useDvr stays 1.
  EXPECT_EQ(startConfigChangeRequest(settings, "hana", "p", false, 0).url,
            "https://gw.test:9443/pelm/fss/16605/asChatStartChanges?id=hana&pass=p&useDvr=1&waiting=0&d=0");
}

TEST(StartOfWorkNotice, CompletesOnlyOnASuccessAnswer) {
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http(loop);
  const auto settings = siteSettings();
  int completed = 0;
  // Three identical requests share one counter, so the final count tells how many of the different
  // answers completed.
  for (int i = 0; i < 3; ++i) startConfigChange(http, settings, "hana", "p", false, [&] { ++completed; });
  ASSERT_EQ(http.sent().size(), 3u);
  // rfind with position 0 is a "starts with" test. The comparison ends at "d=" because
  // startConfigChange picks that value itself.
  EXPECT_EQ(http.sent()[0].request.url.rfind(
                "https://gw.test:9443/pelm/fss/16605/asChatStartChanges?id=hana&pass=p&useDvr=1&waiting=0&d=", 0),
            0u);
  // An empty body is enough with status 200. Neither the 401 nor the failed connection may call
  // the callback.
  http.answer(http.sent()[0].id, 200, "");
  http.answer(http.sent()[1].id, 401, "NG");
  http.answer(http.sent()[2].id, rt::makeError("connection refused"));
  loop.runPending();
  EXPECT_EQ(completed, 1);
}

TEST(ProfilePicture, IsOnTheWebHost) {
  EXPECT_EQ(profilePictureUrl(siteSettings(), 101), "https://web.test:8443/performer/images/p3-101");
}

TEST(ProfileLineSave, EveryValueIsPercentEncodedAsUtf8InKeyOrder) {
  // Each of these Japanese characters becomes three UTF-8 bytes, so 今 is %E4%BB%8A. The space
  // becomes %20 and not +, and the percent sign itself %25.
  const auto r = profileLineSaveRequest(siteSettings(), "hana", "hana-demo-101", "今日は&明日=晴れ 100%", 9999);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.url,
            "https://web.test:8443/account/performer/profile_utf8.save?id=hana&pass=hana-demo-101"
            "&character=%E4%BB%8A%E6%97%A5%E3%81%AF%26%E6%98%8E%E6%97%A5%3D%E6%99%B4%E3%82%8C%20100%25&d=9999");
}

TEST(ProfileLineSave, TextIsTrimmedAndSpacesOnlyIsNothingToSend) {
  // The bytes E3 80 80 are the ideographic space U+3000. It is dropped along with the ordinary
  // white space before it, but an ordinary space after it is kept, so the last case gives one
  // space and not an empty text.
  EXPECT_EQ(profileLineToSave("\r\n \xE3\x80\x80よろしく\n"), "よろしく");
  EXPECT_EQ(profileLineToSave("   "), "");
  EXPECT_EQ(profileLineToSave("\xE3\x80\x80 \n"), " ") << "a space after an ideographic space stays";
}

struct ProfileAnswerCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  int status;
  std::string body;
  ProfileLineAnswer expected;
};
// GoogleTest finds this by argument lookup and prints the case's name on failure in place of the
// raw bytes of the struct.
void PrintTo(const ProfileAnswerCase& c, std::ostream* out) { *out << c.name; }
class ProfileLineAnswers : public ::testing::TestWithParam<ProfileAnswerCase> {};

TEST_P(ProfileLineAnswers, AreRead) {
  EXPECT_EQ(readProfileLineAnswer(testing_support::httpResponse(GetParam().status, GetParam().body)), GetParam().expected);
}

// The body must be exactly "true", in lower case, and come with a success status to count as
// saved. An empty body gives Nothing with status 200 and with 500 alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLineAnswers,
    ::testing::Values(ProfileAnswerCase{"true_saves", 200, "true", ProfileLineAnswer::Saved},
                      ProfileAnswerCase{"false_refuses", 200, "false", ProfileLineAnswer::NotSaved},
                      ProfileAnswerCase{"other_text_refuses", 200, "TRUE", ProfileLineAnswer::NotSaved},
                      ProfileAnswerCase{"empty_does_nothing", 200, "", ProfileLineAnswer::Nothing},
                      ProfileAnswerCase{"refusal_status_is_never_saved", 401, "true", ProfileLineAnswer::NotSaved},
                      ProfileAnswerCase{"failed_empty_does_nothing", 500, "", ProfileLineAnswer::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StampCardRequests, AddressesAndQueryOrder) {
  const auto s = siteSettings();
  // One address serves three actions, told apart by flag: 0 reads the state, 1 adds a stamp, 2
  // clears the card.
  EXPECT_EQ(stampStateRequest(s, 101, 12).url, "https://web.test:8443/common/stamp/check.php?flag=0&performerCode=101&d=12");
  EXPECT_EQ(stampAddRequest(s, 101, 0).url, "https://web.test:8443/common/stamp/check.php?flag=1&performerCode=101&d=0");
  EXPECT_EQ(stampClearRequest(s, 7, 9999).url, "https://web.test:8443/common/stamp/check.php?flag=2&performerCode=7&d=9999");
  // Unlike the card itself, the bonus goes to the gateway's host and carries the key from the
  // settings.
  EXPECT_EQ(stampBonusRequest(s, 101, 5).url,
            "https://gw.test:9443/pelm/fss/16605/increase_performerpoint?point=100&key=test_bonus_key_1&performerCode=101&d=5");
  EXPECT_EQ(stampBonusRequest(s, 101, 5).method, "GET");
}

struct StateCase {
  const char* name;
  int status;
  std::string body;
  // Empty means the answer must be refused. The state's third field is the second number as text,
  // so "3,20" gives 3, 20 and "20".
  std::optional<app::performer::StampCardState> expected;
};
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }
class StampStateAnswers : public ::testing::TestWithParam<StateCase> {};

TEST_P(StampStateAnswers, AreReadOrRefused) {
  const auto state = readStampState(testing_support::httpResponse(GetParam().status, GetParam().body));
  if (GetParam().expected) {
    // Stops here on an error, since the value may be read only when there is one.
    ASSERT_TRUE(state) << state.error().describe();
    EXPECT_EQ(*state, *GetParam().expected);
  } else {
    EXPECT_FALSE(state);
  }
}

// The first number may be 0 to 10, both ends included, and the second may not be 0. Line breaks
// around the pair are ignored, but text after a number is not, and a good body does not make up
// for status 404.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampStateAnswers,
    ::testing::Values(StateCase{"three_of_twenty", 200, "3,20", StampCardState{3, 20, "20"}},
                      StateCase{"full_card", 200, "10,20", StampCardState{10, 20, "20"}},
                      StateCase{"line_breaks_around", 200, "\r\n0,5\n", StampCardState{0, 5, "5"}},
                      StateCase{"empty", 200, "", std::nullopt}, StateCase{"one_part", 200, "3", std::nullopt},
                      StateCase{"three_parts", 200, "3,20,1", std::nullopt},
                      StateCase{"not_a_number", 200, "x,20", std::nullopt},
                      StateCase{"trailing_text", 200, "3,20min", std::nullopt},
                      StateCase{"more_than_ten", 200, "11,20", std::nullopt},
                      StateCase{"negative", 200, "-1,20", std::nullopt},
                      StateCase{"zero_interval", 200, "3,0", std::nullopt},
                      StateCase{"refusal_status", 404, "3,20", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StampStateAnswers, ErrorNamesTheOffsetInTheAnswer) {
  const auto state = readStampState(testing_support::httpResponse(200, "\n3,2x"));
  ASSERT_FALSE(state);
  // Counted in the answer as received: the line break is 0, "3" is 1, the comma 2, "2" 3 and "x"
  // 4. Counting from after the skipped line break would give 3.
  EXPECT_EQ(state.error().offset, 4u);
}

TEST(StampAddAnswers, AreAWholeNumberWithLineBreaksIgnored) {
  EXPECT_EQ(*readStampAdd(testing_support::httpResponse(200, "5")), 5);
  EXPECT_EQ(*readStampAdd(testing_support::httpResponse(200, "\r\n10\r\n")), 10);
  // Only line breaks are ignored, so "5 " with a space is refused. So is 11, one above the highest
  // count.
  for (const char* bad : {"", "\n", "five", "5 ", "11", "-1"}) EXPECT_FALSE(readStampAdd(testing_support::httpResponse(200, bad))) << bad;
  EXPECT_FALSE(readStampAdd(testing_support::httpResponse(500, "5")));
}

TEST(StampBonusAnswers, EmptyGrantsAndAnyTextRefuses) {
  // Here silence means yes: a body that is empty once its line breaks are gone grants the bonus,
  // provided the status is a success.
  EXPECT_EQ(readStampBonus(testing_support::httpResponse(200, "")), (StampBonusAnswer{true, ""}));
  EXPECT_EQ(readStampBonus(testing_support::httpResponse(200, "\r\n")), (StampBonusAnswer{true, ""}));
  EXPECT_EQ(readStampBonus(testing_support::httpResponse(200, "NG\n")), (StampBonusAnswer{false, "NG"}));
  // The site's own words are kept as the reason; the status takes their place only when the body
  // is empty, as in the next case.
  EXPECT_EQ(readStampBonus(testing_support::httpResponse(409, "NG already claimed\n")), (StampBonusAnswer{false, "NG already claimed"}));
  EXPECT_EQ(readStampBonus(testing_support::httpResponse(500, "")), (StampBonusAnswer{false, "refused with status 500"}))
      << "a failed request never counts as granted, or the card would be cleared";
}

}  // namespace
