/*
 * Checks how deployment settings come about: the defaults of the struct, the paths taken from the
 * environment, and JSON text or a JSON file laid over a base that the caller passes in. Parsing
 * gives either settings or an error, so the tests assert which one they got before reading it.
 * Parse tests start from fixedBase, which lets them tell a value from the JSON apart from one that
 * was kept. A guard class changes environment variables for one scope, and a table of bad values
 * checks the error texts.
 */
#include "app/platform/deployment_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/platform/purchase_item.h"
#include "app/platform/version_definition.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using app::DeploymentSettings;

// A base without environment-dependent paths, so the tests see fixed values.
DeploymentSettings fixedBase() {
  DeploymentSettings base;
  base.trustFile = "/certs/ca.pem";
  base.dataDir = "/data";
  return base;
}

// The expected values are written out, so changing a default means changing it here too. The log
// token is the exception: it is compared with the constant and follows it.
TEST(DeploymentSettings, DefaultsPointAtTheLocalStandInService) {
  const DeploymentSettings s;
  EXPECT_EQ(s.webHost, "https://127.0.0.1:8443");
  EXPECT_EQ(s.gatewayUrl, "https://127.0.0.1:8443/pelm/gateway");
  EXPECT_FALSE(s.allowPlainRtmp);
  EXPECT_EQ(s.rtmpsPort, 8444);
  EXPECT_EQ(s.rtmpPort, 1935);
  EXPECT_EQ(s.logHost, "https://127.0.0.1:8443");
  EXPECT_EQ(s.logCustomerToken, app::kLocalLogCustomerToken);
  EXPECT_EQ(s.pushAppId, "");
  EXPECT_EQ(s.pushHost, "wss://127.0.0.1:8445");
  EXPECT_EQ(s.attributionToken, "lumodemoapp1");
  EXPECT_EQ(s.attributionEventMemberRegistration, "mreg01");
  EXPECT_EQ(s.attributionEventCompletePayment, "cpay01");
  EXPECT_EQ(s.diamondPeriodSeconds, 30 * 60);
}

// Sets or unsets one variable for the life of the object and then puts the former state back. The
// environment belongs to the whole process, so without the restore a changed path would leak into
// later tests.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value means the variable must be absent, which differs from being set to an empty
    // text.
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvironmentVariable() {
    // An empty old_ means the variable did not exist before, so it is removed again and not left
    // behind as an empty one.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard. The string literals used below
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// Each block has its own guards, and they restore the environment at its closing brace, before the
// next block begins.
TEST(DeploymentSettings, PathDefaultsComeFromTheEnvironment) {
  {
    EnvironmentVariable certs("LUMO_CERTS", "/work/certs");
    EnvironmentVariable xdg("XDG_DATA_HOME", "/xdg");
    const auto s = app::defaultDeploymentSettings();
    EXPECT_EQ(s.trustFile, "/work/certs/ca.pem");
    EXPECT_EQ(s.storeSigningKeyFile, "/work/certs/store.key");
    EXPECT_EQ(s.dataDir, "/xdg/lumo-chat");
  }
  {
    EnvironmentVariable certs("LUMO_CERTS", nullptr);
    EnvironmentVariable xdg("XDG_DATA_HOME", nullptr);
    // HOME matters here because XDG_DATA_HOME is absent: the data directory becomes HOME plus
    // .local/share plus lumo-chat. In the block above, the XDG path was used directly.
    EnvironmentVariable home("HOME", "/home/u");
    const auto s = app::defaultDeploymentSettings();
    EXPECT_EQ(s.trustFile, "") << "no test CA named: the system trust store";
    EXPECT_EQ(s.storeSigningKeyFile, "");
    EXPECT_EQ(s.dataDir, "/home/u/.local/share/lumo-chat");
  }
}

// The ports, hosts and paths differ from those in fixedBase, so a key that the parser forgot would
// show up as an old value. futureKey holds an object with an array inside, which checks that an
// unknown key is skipped whole, whatever its shape. stampBonusKey and diamondHost have their own
// test further down.
TEST(DeploymentSettings, EveryKeyOverridesItsDefaultAndUnknownKeysAreIgnored) {
  const auto s = app::parseDeploymentSettings(R"({
    "webHost": "https://web.example:9443", "gatewayUrl": "https://gw.example/pelm/gateway",
    "trustFile": "/etc/ca.pem", "allowPlainRtmp": true, "rtmpsPort": 443, "rtmpPort": 19350,
    "logHost": "https://logs.example", "logCustomerToken": "12345678-9abc-def0-1234-56789abcdef0",
    "pushAppId": "push-1", "pushHost": "wss://push.example:443", "attributionToken": "attr-1",
    "attributionEventMemberRegistration": "reg777", "attributionEventCompletePayment": "pay777", "storePublicKey": "MIIB", "dataDir": "/var/lumo",
    "storeSigningKeyFile": "/keys/store.key", "marketUrl": "https://store.example/app?id=lumo",
    "diamondPeriodSeconds": 20,
    "futureKey": {"nested": [1, 2]}
  })",
                                              fixedBase());
  ASSERT_TRUE(s.ok()) << s.error().describe();
  EXPECT_EQ(s->webHost, "https://web.example:9443");
  EXPECT_EQ(s->gatewayUrl, "https://gw.example/pelm/gateway");
  EXPECT_EQ(s->trustFile, "/etc/ca.pem");
  EXPECT_TRUE(s->allowPlainRtmp);
  EXPECT_EQ(s->rtmpsPort, 443);
  EXPECT_EQ(s->rtmpPort, 19350);
  EXPECT_EQ(s->logHost, "https://logs.example");
  EXPECT_EQ(s->logCustomerToken, "12345678-9abc-def0-1234-56789abcdef0");
  EXPECT_EQ(s->pushAppId, "push-1");
  EXPECT_EQ(s->pushHost, "wss://push.example:443");
  EXPECT_EQ(s->attributionToken, "attr-1");
  EXPECT_EQ(s->attributionEventMemberRegistration, "reg777");
  EXPECT_EQ(s->attributionEventCompletePayment, "pay777");
  EXPECT_EQ(s->marketUrl, "https://store.example/app?id=lumo");
  EXPECT_EQ(s->storePublicKey, "MIIB");
  EXPECT_EQ(s->storeSigningKeyFile, "/keys/store.key");
  EXPECT_EQ(s->dataDir, "/var/lumo");
  EXPECT_EQ(s->diamondPeriodSeconds, 20);
}

// Three sources meet here: the port comes from the JSON, the two paths from fixedBase, and webHost
// from the struct default that fixedBase leaves alone. An empty object is valid and changes
// nothing.
TEST(DeploymentSettings, MissingKeysKeepTheBase) {
  const auto s = app::parseDeploymentSettings(R"({"rtmpsPort": 9444})", fixedBase());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->rtmpsPort, 9444);
  EXPECT_EQ(s->trustFile, "/certs/ca.pem");
  EXPECT_EQ(s->dataDir, "/data");
  EXPECT_EQ(s->webHost, "https://127.0.0.1:8443");
  EXPECT_TRUE(app::parseDeploymentSettings("{}", fixedBase()).ok());
}

TEST(DeploymentSettings, EmptyLogTokenTurnsTheRemoteLogOffAndIsAccepted) {
  const auto s = app::parseDeploymentSettings(R"({"logCustomerToken": ""})", fixedBase());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->logCustomerToken, "");
}

struct BadCase {
  std::string json;
  std::string key;  // the key the error must name
};

// GoogleTest finds this by argument lookup and prints the key for a failing case, so the JSON is
// not dumped as the parameter.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.key; }

class BadSettings : public ::testing::TestWithParam<BadCase> {};

// An error must help the reader find the bad entry without copying its content into a log. The key
// is searched for with its single quotes, so a longer key that merely contains it does not count.
// Rows that carry SECRETVALUE check that the offending text is left out.
TEST_P(BadSettings, AreAnErrorNamingTheKeyButNotTheValue) {
  const auto s = app::parseDeploymentSettings(GetParam().json, fixedBase());
  ASSERT_FALSE(s.ok());
  const std::string message = s.error().describe();
  EXPECT_NE(message.find("'" + GetParam().key + "'"), std::string::npos) << message;
  EXPECT_EQ(message.find("SECRETVALUE"), std::string::npos) << message;
}

// The rows cover wrong types as well as wrong values. A number in quotes is refused even if its
// digits would be valid, and null does not stand for the default. Ports fail at 0 and 65536, one
// step outside 1 to 65535. The period fails at 9 and 86401, and 18446744073709551615 does not fit
// a signed 64-bit integer, so it must not wrap into something acceptable. The log token in capital
// letters is refused, while the same layout in lower case passes in the test above.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(BadCase{R"({"webHost": 8443})", "webHost"}, BadCase{R"({"gatewayUrl": null})", "gatewayUrl"},
                      BadCase{R"({"allowPlainRtmp": "true"})", "allowPlainRtmp"},
                      BadCase{R"({"rtmpsPort": "8444"})", "rtmpsPort"}, BadCase{R"({"rtmpsPort": 0})", "rtmpsPort"},
                      BadCase{R"({"rtmpPort": 65536})", "rtmpPort"}, BadCase{R"({"rtmpPort": 1935.5})", "rtmpPort"},
                      BadCase{R"({"logCustomerToken": "SECRETVALUE"})", "logCustomerToken"},
                      BadCase{R"({"logCustomerToken": "0B7D5F3E-2C41-4A8E-9F60-1D2E3C4B5A69"})", "logCustomerToken"},
                      BadCase{R"({"storePublicKey": ["SECRETVALUE"]})", "storePublicKey"},
                      BadCase{R"({"dataDir": {}})", "dataDir"},
                      BadCase{R"({"storeSigningKeyFile": false})", "storeSigningKeyFile"},
                      BadCase{R"({"stampBonusKey": "SECRETVALUE"})", "stampBonusKey"},
                      BadCase{R"({"stampBonusKey": "secretvalue_1234x"})", "stampBonusKey"},
                      BadCase{R"({"diamondHost": 1})", "diamondHost"},
                      BadCase{R"({"diamondPeriodSeconds": 9})", "diamondPeriodSeconds"},
                      BadCase{R"({"diamondPeriodSeconds": 86401})", "diamondPeriodSeconds"},
                      BadCase{R"({"diamondPeriodSeconds": -1800})", "diamondPeriodSeconds"},
                      BadCase{R"({"diamondPeriodSeconds": 18446744073709551615})", "diamondPeriodSeconds"},
                      BadCase{R"({"diamondPeriodSeconds": "1800"})", "diamondPeriodSeconds"},
                      BadCase{R"({"diamondPeriodSeconds": 20.5})", "diamondPeriodSeconds"},
                      BadCase{R"({"attributionEventMemberRegistration": 1})", "attributionEventMemberRegistration"},
                      BadCase{R"({"attributionEventCompletePayment": ["SECRETVALUE"]})",
                              "attributionEventCompletePayment"}));

// Both accepted bonus keys have 16 characters. The table above has refused ones with 11 and 17.
TEST(DeploymentSettings, StampBonusKeyAndDiamondHostDefaultToWhatTheLocalServiceExpects) {
  const DeploymentSettings defaults;
  EXPECT_EQ(defaults.stampBonusKey, "lumo_stamp_bonus");
  EXPECT_EQ(defaults.diamondHostOrWebHost(), defaults.webHost);

  const auto own = app::parseDeploymentSettings(
      R"({"webHost": "https://web.example", "stampBonusKey": "key_0123456789ab"})", fixedBase());
  ASSERT_TRUE(own.ok()) << own.error().describe();
  EXPECT_EQ(own->stampBonusKey, "key_0123456789ab");
  // The fallback uses the webHost from the JSON, not the default one, so moving the web host moves
  // this one with it.
  EXPECT_EQ(own->diamondHostOrWebHost(), "https://web.example") << "without its own host it follows the web host";

  const auto separate = app::parseDeploymentSettings(R"({"diamondHost": "https://dia.example"})", fixedBase());
  ASSERT_TRUE(separate.ok());
  EXPECT_EQ(separate->diamondHostOrWebHost(), "https://dia.example");
}

TEST(DeploymentSettings, TheDiamondPeriodTakesItsBoundsAndSaysThemWhenOutside) {
  // Both ends of the range are included; the table above tries the values just beyond them.
  for (const int seconds : {10, 86400}) {
    const auto s = app::parseDeploymentSettings(R"({"diamondPeriodSeconds": )" + std::to_string(seconds) + "}", fixedBase());
    ASSERT_TRUE(s.ok()) << s.error().describe();
    EXPECT_EQ(s->diamondPeriodSeconds, seconds);
  }
  const auto tooShort = app::parseDeploymentSettings(R"({"diamondPeriodSeconds": 9})", fixedBase());
  ASSERT_FALSE(tooShort.ok());
  // The full text is compared, so a change to the limits must also reach the message and this
  // line.
  EXPECT_EQ(tooShort.error().describe(), "settings key 'diamondPeriodSeconds' must be a whole number from 10 to 86400");
}

TEST(DeploymentSettings, MalformedJsonNamesTheOffset) {
  const auto s = app::parseDeploymentSettings("{\"webHost\": \"x\",,}", fixedBase());
  ASSERT_FALSE(s.ok());
  // Counting from 0, the first comma is at 15 and the second, which is the error, at 16.
  EXPECT_EQ(s.error().offset, 16u) << s.error().describe();
  // Valid JSON is not enough: the top level must be an object.
  EXPECT_FALSE(app::parseDeploymentSettings("[1]", fixedBase()).ok());
  EXPECT_FALSE(app::parseDeploymentSettings("", fixedBase()).ok());
  // A number beyond a double is refused like any malformed text (it used to throw).
  const auto huge = app::parseDeploymentSettings("{\"rtmpsPort\": 9e999}", fixedBase());
  ASSERT_FALSE(huge.ok());
  // Offset 14 is where the number itself starts, just after the colon and the space.
  EXPECT_EQ(huge.error().describe(), "settings are not JSON: invalid JSON: number too large at offset 14");
}

TEST(DeploymentSettings, LoadsFromAFile) {
  store_test::TempFolder dir;
  const auto file = dir.path() / "settings.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(file) << R"({"logHost": "https://logs.example"})";
  const auto s = app::loadDeploymentSettings(file, fixedBase());
  ASSERT_TRUE(s.ok()) << s.error().describe();
  EXPECT_EQ(s->logHost, "https://logs.example");
  EXPECT_EQ(s->dataDir, "/data");

  const auto missing = app::loadDeploymentSettings(dir.path() / "none.json", fixedBase());
  ASSERT_FALSE(missing.ok());
  // A load error names the file, since the caller may not know which path was tried.
  EXPECT_NE(missing.error().message.find("none.json"), std::string::npos);

  std::ofstream(file, std::ios::trunc) << R"({"rtmpPort": -1})";
  const auto bad = app::loadDeploymentSettings(file, fixedBase());
  ASSERT_FALSE(bad.ok());
  // An error found while parsing the file must carry both the file name and the key.
  EXPECT_NE(bad.error().message.find("settings.json"), std::string::npos) << bad.error().describe();
  EXPECT_NE(bad.error().message.find("'rtmpPort'"), std::string::npos) << bad.error().describe();
}

TEST(PlatformRecords, KeepTheirFields) {
  const app::VersionDefinition version("Android", 21);
  EXPECT_EQ(version.os, "Android");
  EXPECT_EQ(version.version, 21);
  const app::PurchaseItem item("jp.example.point500", 490, 500);
  EXPECT_EQ(item.id, "jp.example.point500");
  EXPECT_EQ(item.price, 490);
  EXPECT_EQ(item.point, 500);
  EXPECT_EQ(item, app::PurchaseItem("jp.example.point500", 490, 500));
  // The items differ only in the last field, so equality has to include the points and not just
  // the id.
  EXPECT_NE(item, app::PurchaseItem("jp.example.point500", 490, 501));
}

// The result ends at the first slash or question mark after the host, and a port is kept. The
// second row has a query but no path, so cutting at a slash alone would fail.
TEST(DeploymentSettingsTest, GatewayHostIsTheGatewaysSchemeAndAuthority) {
  app::DeploymentSettings settings;
  for (const auto& [gateway, host] : std::vector<std::pair<std::string, std::string>>{
           {"https://gw.test:9443/pelm/gateway", "https://gw.test:9443"},
           {"https://gw.test?x=1", "https://gw.test"},
           {"https://gw.test", "https://gw.test"}}) {
    // One object is reused for all rows, so the host must be worked out from the current URL and
    // not remembered from an earlier call.
    settings.gatewayUrl = gateway;
    EXPECT_EQ(settings.gatewayHost(), host) << gateway;
  }
}

}  // namespace
