/*
 * Checks how launch text becomes a chat login or a push notification. The browser function reads
 * its text directly as a launch address. The general one takes a list of arguments,
 * percent-decodes the first, tries it as a notification payload, and otherwise reads it as a
 * login. The fixture captures debug lines, because a refused argument is reported there and not
 * through the return value, and those lines must not contain the password.
 */
#include "app/startup/launch_parameters.h"

#include <gtest/gtest.h>

#include "app/resource/user.h"
#include "runtime/core/debug_output.h"
#include "runtime/text/percent_coding.h"

namespace {

using app::ChatLoginData;
using app::ParsedLaunch;
using app::processBrowserInvokeParameter;
using app::processInvokeParameter;

// The debug sink is global to the process and the installed lambda points at this fixture, so
// TearDown must put the previous sink back before the fixture is destroyed.
class LaunchParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each line is copied into a string, as a string_view does not keep its text alive.
    previous_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
  }
  void TearDown() override { rt::setDebugSink(std::move(previous_)); }

  std::vector<std::string> debug_;
  rt::DebugSink previous_;
};

// The defaults let a refused row stop after the accepted flag, since the remaining fields are
// compared only for accepted rows.
struct BrowserCase {
  const char* name;
  const char* text;
  bool accepted;
  int userType = 0;
  int code = 0;
  bool peep = false;
  std::optional<std::string> url = std::nullopt;
};
void PrintTo(const BrowserCase& c, std::ostream* os) { *os << c.name; }

class BrowserLaunch : public LaunchParametersTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(BrowserLaunch, BecomesAChatLoginOrNothing) {
  const auto& c = GetParam();
  const auto login = processBrowserInvokeParameter(c.text);
  // Must be an ASSERT: a wrong acceptance ends the test here, before the optional is dereferenced
  // below.
  ASSERT_EQ(login.has_value(), c.accepted);
  if (!login) return;
  EXPECT_EQ(login->authData()->userType(), c.userType);
  // Every accepted row uses the id "u1" and a password that decodes to "pw 1", written with a plus
  // sign or with %20, so these two are not columns of the table.
  EXPECT_EQ(login->authData()->id(), "u1");
  EXPECT_EQ(login->authData()->pass(), "pw 1");
  EXPECT_EQ(login->performerCode(), c.code);
  EXPECT_EQ(login->peepLogin(), c.peep);
  EXPECT_EQ(login->url(), c.url);
}

// The marker "orvencast" may stand anywhere in the text, even in a query value, and without a
// question mark the whole text is the query. Peeping needs exactly "true", so p=1 leaves it off.
// Most refused rows break one thing each: "12abc" shows that the code must be numeric to its end,
// and "junk" without an equals sign spoils the whole form.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserLaunch,
    ::testing::Values(
        BrowserCase{"MemberPeeping", "orvencast://chat?mode=m&id=u1&pass=pw+1&code=12&p=true", true, app::User::MEMBER,
                    12, true},
        BrowserCase{"PerformerWithUrl", "x-orvencast:login?mode=p&id=u1&pass=pw%201&code=7&url=https%3A%2F%2Fs%2Fa%3Fb%3D1",
                    true, app::User::PERFORMER, 7, false, "https://s/a?b=1"},
        BrowserCase{"PeepOnlyForTrue", "orvencast?mode=m&id=u1&pass=pw+1&code=3&p=1", true, app::User::MEMBER, 3,
                    false},
        BrowserCase{"QueryIsTheWholeTextWithoutQuestionMark", "mode=m&id=u1&pass=pw+1&code=5&at=orvencast", true,
                    app::User::MEMBER, 5, false},
        BrowserCase{"NoMarker", "other://chat?mode=m&id=u1&pass=pw+1&code=12", false},
        BrowserCase{"OtherMode", "orvencast://chat?mode=x&id=u1&pass=pw+1&code=12", false},
        BrowserCase{"MissingPass", "orvencast://chat?mode=m&id=u1&code=12", false},
        BrowserCase{"MissingId", "orvencast://chat?mode=m&pass=pw+1&code=12", false},
        BrowserCase{"MissingMode", "orvencast://chat?id=u1&pass=pw+1&code=12", false},
        BrowserCase{"MissingCode", "orvencast://chat?mode=m&id=u1&pass=pw+1", false},
        BrowserCase{"CodeNotANumber", "orvencast://chat?mode=m&id=u1&pass=pw+1&code=12abc", false},
        BrowserCase{"QueryNotAForm", "orvencast://chat?mode=m&id=u1&pass=pw+1&code=12&junk", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchParametersTest, NothingGivesNothing) {
  EXPECT_FALSE(processBrowserInvokeParameter(std::nullopt));
  EXPECT_FALSE(processInvokeParameter({}));
}

TEST_F(LaunchParametersTest, AnEncodedLaunchStringIsDecodedIntoALogin) {
  // The password is encoded twice: decoding the whole argument removes the outer layer, and
  // reading the form removes the inner one.
  const std::string text = "orvencast://chat?mode=m&id=u1&pass=" + rt::text::percentEncode("pw 1") + "&code=12&p=true";
  // The second argument shows that only the first one is read.
  const auto launch = processInvokeParameter({rt::text::percentEncode(text), "ignored"});
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->category, ParsedLaunch::LOGIN);
  const auto* login = std::get_if<ChatLoginData>(&launch->param);
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(login->isMember());
  EXPECT_EQ(login->performerCode(), 12);
  EXPECT_TRUE(login->peepLogin());
  EXPECT_EQ(login->authData()->pass(), "pw 1");
}

TEST_F(LaunchParametersTest, APushLaunchCarriesTheNotificationObject) {
  const auto launch = processInvokeParameter({rt::text::percentEncode(R"(notification:{"type":"login","code":12})")});
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->category, ParsedLaunch::PUSH);
  const auto* data = std::get_if<rt::text::Json>(&launch->param);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, rt::text::parseJson(R"({"type":"login","code":12})").value());
  // A payload that parses leaves no debug line behind.
  EXPECT_TRUE(debug_.empty());
}

TEST_F(LaunchParametersTest, AMalformedPushPayloadIsLoggedAndParsingGoesOn) {
  // Not JSON once the marker is removed, but a launch string all the same.
  const auto launch = processInvokeParameter({"orvencast://chat?mode=m&id=u1&pass=pw&code=4&note=notification:"});
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->category, ParsedLaunch::LOGIN);
  ASSERT_EQ(debug_.size(), 1u);
  EXPECT_EQ(debug_[0].rfind("invoke parameter error: invalid JSON", 0), 0u) << debug_[0];

  // Unlike the text above, this one has no launch marker, so nothing remains to try after the
  // payload fails, and the result is empty.
  debug_.clear();
  EXPECT_FALSE(processInvokeParameter({"notification:{broken"}));
  ASSERT_EQ(debug_.size(), 1u);
  EXPECT_EQ(debug_[0].rfind("invoke parameter error: ", 0), 0u);
}

TEST_F(LaunchParametersTest, APushPayloadWithANumberTooLargeIsLoggedWithoutTheNumber) {
  // The number is the password here; the error names its kind and offset only.
  EXPECT_FALSE(processInvokeParameter({R"(notification:{"pass":123456789e999})"}));
  // The offset counts from the start of the payload after the marker: the opening brace, the
  // quoted "pass" and the colon take positions 0 to 7, so the number begins at 8.
  EXPECT_EQ(debug_, (std::vector<std::string>{"invoke parameter error: invalid JSON: number too large at offset 8"}));
}

TEST_F(LaunchParametersTest, ATextThatDoesNotPercentDecodeIsNoLaunch) {
  EXPECT_FALSE(processInvokeParameter({"orvencast://chat?mode=m&id=u1&pass=pw&code=4&x=%zz"}));
  // These escapes are well formed but decode to the bytes C3 28, which is not valid UTF-8, because
  // 28 cannot continue the sequence that C3 starts.
  EXPECT_FALSE(processInvokeParameter({"orvencast://chat?mode=m&id=u1&pass=pw&code=4&x=%C3%28"}));
  ASSERT_EQ(debug_.size(), 2u);
  // The 47 characters before the bad escape are 17 up to the question mark, then 7, 6, 8 and 7 for
  // the four fields with their ampersands, and 2 for "x=".
  EXPECT_EQ(debug_[0], "invoke parameter error: percent sign without two hexadecimal digits at offset 47");
}

struct RefusedCase {
  const char* name;
  std::string text;
  const char* line;  // the start of the one debug line
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
class RefusedLaunch : public LaunchParametersTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLaunch, IsIgnoredWithOneDebugLine) {
  EXPECT_FALSE(processInvokeParameter({GetParam().text}));
  ASSERT_EQ(debug_.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // tolerates varying detail after it.
  EXPECT_EQ(debug_[0].rfind(GetParam().line, 0), 0u) << debug_[0];
}

// A code of twenty digits is refused with the same message as a word, because it does not fit the
// integer. The list payload is valid JSON and is still refused, since a notification has to be an
// object.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLaunch,
    ::testing::Values(
        RefusedCase{"RawBytesThatAreNoUtf8", "orvencast://c?mode=m&id=u\xC3\x28&pass=pw&code=4",
                    "invoke parameter error: "},
        RefusedCase{"TruncatedEscape", "orvencast://c?mode=m&id=u1&pass=pw&code=4%2", "invoke parameter error: "},
        RefusedCase{"CodeNotANumber", "orvencast://c?mode=m&id=u1&pass=pw&code=twelve",
                    "invoke parameter error: code is not a decimal integer"},
        RefusedCase{"CodeBeyondTheRange", "orvencast://c?mode=m&id=u1&pass=pw&code=99999999999999999999",
                    "invoke parameter error: code is not a decimal integer"},
        RefusedCase{"PushPayloadNotAnObject", "notification:[1,2]",
                    "invoke parameter error: the notification is not a JSON object"},
        RefusedCase{"PushPayloadCutShort", "notification:{\"code\":", "invoke parameter error: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The password sits in texts that break in different places: a bad escape, bad UTF-8, a payload
// cut short, a login that also contains a payload, and a form field without an equals sign that
// itself ends in the password.
TEST_F(LaunchParametersTest, NoPasswordReachesTheDebugOutput) {
  const std::string secret = "s3cretPW";
  for (const std::string& text :
       {"orvencast://c?mode=m&id=u1&pass=" + secret + "&code=4&x=%zz",
        "orvencast://c?mode=m&id=u1&pass=" + secret + "&code=4&x=%C3%28",
        "notification:{\"pass\":\"" + secret + "\"",
        "orvencast://c?mode=m&id=u1&pass=" + secret + "&code=4&notification:{\"p\":\"" + secret + "\"",
        "orvencast://c?mode=m&id=u1&pass=" + secret + "&code=4&junk" + secret})
    (void)processInvokeParameter({text});
  // Without this check the loop below would pass on an empty log and prove nothing.
  ASSERT_FALSE(debug_.empty());
  for (const auto& line : debug_) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
