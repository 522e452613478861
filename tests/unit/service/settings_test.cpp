/*
 * Checks how JSON text becomes the service's settings: defaults for what is left out, given values
 * taken over, and the whole text refused on a single mistake. Paths come from a certificate folder
 * and a source root passed in by the caller, and nothing here opens them. Planned faults go
 * through the same parser.
 */
#include "service/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Settings, DefaultsBindLoopbackAndTakeTheLocalCertificate) {
  // An empty object leaves every value at its default; the first path leads to the certificate
  // files, the second to the site folder.
  auto s = svc::parseSettings("{}", svc::sourceTreePaths("/certs", "/src"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bindAddress, "127.0.0.1");
  EXPECT_EQ(s->httpsPort, 8443);
  EXPECT_EQ(s->rtmpsPort, 8444);
  EXPECT_EQ(s->pushPort, 8445);
  EXPECT_FALSE(s->allowPlainRtmp);
  EXPECT_EQ(s->certFile, "/certs/server.pem");
  EXPECT_EQ(s->keyFile, "/certs/server.key");
  EXPECT_EQ(s->siteDir, "/src/service/site");
  EXPECT_FALSE(s->lowPasswordCost);
  EXPECT_EQ(s->idleUploadIntervalSeconds, 60);
  EXPECT_EQ(s->maxRoomMembers, 20);
  EXPECT_EQ(s->attributionAppToken, "lumodemoapp1");
}

TEST(Settings, TakesValuesAndRefusesMistakes) {
  auto s = svc::parseSettings(R"({"httpsPort": 0, "pushPort": 0, "allowPlainRtmp": true, "performerUrlType": "tavi", "idleUploadIntervalSeconds": 3, "attributionAppToken": "abc123def456", "maxRoomMembers": 60})",
                              svc::sourceTreePaths("/c", "/s"));
  ASSERT_TRUE(s) << s.error().describe();
  // Zero is a valid port, while -1 and 70000 are refused below.
  EXPECT_EQ(s->httpsPort, 0);
  EXPECT_EQ(s->pushPort, 0);
  EXPECT_TRUE(s->allowPlainRtmp);
  EXPECT_EQ(s->performerUrlType, "tavi");
  EXPECT_EQ(s->idleUploadIntervalSeconds, 3);
  EXPECT_EQ(s->attributionAppToken, "abc123def456");
  EXPECT_EQ(s->maxRoomMembers, 60);
  // An unknown key such as "httpPort" is an error too, so a misspelt setting cannot pass
  // unnoticed. A token one character short, or in capitals, fails as well.
  for (const char* bad : {R"({"httpPort": 1})", R"({"httpsPort": 70000})", R"({"httpsPort": "8443"})",
                          R"({"pushPort": -1})",
                          R"({"performerUrlType": "other"})", R"({"logCustomerToken": "not-a-uuid"})",
                          R"({"stampBonusKey": "short"})", R"({"idleUploadIntervalSeconds": 0})",
                          R"({"maxRoomMembers": 0})",
                          R"({"attributionAppToken": "abc123def45"})", R"({"attributionAppToken": "ABC123DEF456"})",
                          R"({"attributionAppToken": ""})", "[1]", "{"})
    EXPECT_FALSE(svc::parseSettings(bad, svc::sourceTreePaths("/c", "/s"))) << bad;
}

}  // namespace

namespace {

TEST(Settings, FaultsPlannedFromTheStartAreReadLikeTheAdminsWords) {
  const auto paths = svc::sourceTreePaths("/c", "/s");
  auto s = svc::parseSettings(R"({"faults": ["update 500", "getPerformerStatus silent"]})", paths);
  ASSERT_TRUE(s) << s.error().describe();
  ASSERT_EQ(s->faults.size(), 2u);
  // Describing a parsed fault gives back the words it was written in.
  EXPECT_EQ(svc::describeFault(s->faults[0]), "update 500");
  EXPECT_EQ(s->faults[1].operation, "getPerformerStatus");
  // One bad entry refuses the settings as a whole, as does a plain string where a list is
  // expected.
  for (const char* bad : {R"({"faults": ["update"]})", R"({"faults": ["nowhere close"]})",
                          R"({"faults": ["midstay close"]})", R"({"faults": "update 500"})"})
    EXPECT_FALSE(svc::parseSettings(bad, paths)) << bad;
}

}  // namespace
