// The plan of injected faults: the words an operator types, where a fault acts, and what
// an HTTP stage answers under one.

#include "service/faults/fault_plan.h"

#include <gtest/gtest.h>

#include "runtime/net/remoting/packet.h"
#include "runtime/text/json.h"
#include "runtime/text/xml.h"
#include "service/faults/http_fault.h"
#include "service/faults/media_faults.h"

namespace {

using svc::Fault;
using svc::FaultKind;
using svc::FaultStage;

// Feeds pairs of words to parseFault and compares the whole Fault, then turns it back into words.
// A pair without an expected value must be refused.
TEST(FaultPlan, ReadsEachStageAndKindAndRefusesWhatHasNoMeaning) {
  struct Case {
    const char* stage;
    const char* kind;
    std::optional<Fault> expected;
  };
  // In a Fault the text between stage and kind is filled for gateway operations alone, and the
  // trailing true marks the performer- prefix. That prefix works here for connect and midstay but
  // not for registration, play or update. The kind 500 depends on the stage: connect and play take
  // it, while handshake, registration and midstay refuse it.
  const Case cases[] = {
      {"update", "silent", Fault{FaultStage::UpdateDocument, "", FaultKind::Silent}},
      {"urlset", "garbage", Fault{FaultStage::UrlSet, "", FaultKind::Garbage}},
      {"pages", "500", Fault{FaultStage::SitePages, "", FaultKind::ServerError}},
      {"getPerformerStatus", "close", Fault{FaultStage::GatewayOperation, "getPerformerStatus", FaultKind::Close}},
      {"handshake", "garbage", Fault{FaultStage::Handshake, "", FaultKind::Garbage}},
      {"connect", "500", Fault{FaultStage::Connect, "", FaultKind::ServerError}},
      {"registration", "silent", Fault{FaultStage::Registration, "", FaultKind::Silent}},
      {"join", "close", Fault{FaultStage::SharedObjectJoin, "", FaultKind::Close}},
      {"play", "500", Fault{FaultStage::Play, "", FaultKind::ServerError}},
      {"publish", "garbage", Fault{FaultStage::Publish, "", FaultKind::Garbage}},
      {"midstay", "close", Fault{FaultStage::MidStay, "", FaultKind::Close}},
      {"settlement", "garbage", Fault{FaultStage::Settlement, "", FaultKind::Garbage}},
      {"performer-connect", "500", Fault{FaultStage::Connect, "", FaultKind::ServerError, true}},
      {"performer-midstay", "close", Fault{FaultStage::MidStay, "", FaultKind::Close, true}},
      {"performer-registration", "500", std::nullopt},
      {"performer-play", "close", std::nullopt},  // she plays no stage of a member's alone
      {"performer-update", "500", std::nullopt},
      {"handshake", "500", std::nullopt},  // a handshake has no error answer
      {"registration", "500", std::nullopt},
      {"midstay", "500", std::nullopt},
      {"getPerformerStatuses", "500", std::nullopt},  // no such operation
      {"update", "slow", std::nullopt},
      {"", "close", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto fault = svc::parseFault(c.stage, c.kind);
    if (!c.expected) {
      EXPECT_FALSE(fault) << c.stage << " " << c.kind;
      // A refused pair has no fault to dereference, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(fault) << c.stage << " " << c.kind << ": " << fault.error().message;
    EXPECT_EQ(*fault, *c.expected) << c.stage << " " << c.kind;
    // The description must give back the very words typed, prefix included: "performer-connect"
    // and "500" return as "performer-connect 500".
    EXPECT_EQ(svc::describeFault(*fault), std::string(c.stage) + " " + c.kind);
  }
  // For a stage without an error answer the message lists the kinds that do work.
  EXPECT_NE(svc::parseFault("handshake", "500").error().message.find("silent, close or garbage"), std::string::npos);
}

TEST(FaultPlan, HoldsOneFaultAStageEachOperationApartUntilCleared) {
  svc::FaultPlan plan;
  ASSERT_TRUE(plan.set(*svc::parseFault("update", "silent")));
  // Replaces the silent fault just set on the same stage, so three calls to set() leave two
  // faults.
  ASSERT_TRUE(plan.set(*svc::parseFault("update", "500")));
  ASSERT_TRUE(plan.set(*svc::parseFault("getPerformerStatus", "close")));
  EXPECT_EQ(plan.faults().size(), 2u);
  EXPECT_EQ(plan.at(FaultStage::UpdateDocument), FaultKind::ServerError);
  EXPECT_EQ(plan.at(FaultStage::GatewayOperation, "getPerformerStatus"), FaultKind::Close);
  // A fault on one operation must not spill over to another, though both share the
  // GatewayOperation stage.
  EXPECT_FALSE(plan.at(FaultStage::GatewayOperation, "getPerformerOptionItems"));
  EXPECT_FALSE(plan.at(FaultStage::UrlSet));
  // set() reports false for a fault it will not hold, even though parseFault accepted the words.
  EXPECT_FALSE(plan.set(*svc::parseFault("midstay", "close"))) << "a mid-stay fault acts at once";
  plan.clear();
  EXPECT_TRUE(plan.faults().empty());
  EXPECT_FALSE(plan.at(FaultStage::UpdateDocument));
}

TEST(FaultPlan, HttpRequestsBelongToTheirStageAndTheAdminEndpointToNone) {
  // The stage follows from method and path together. Pages count whether they end in .html or .do,
  // as with a GET of login.do, while the POST of a photo, the stylesheet and the stamp image
  // belong to no stage. The admin path must have none, or a planned fault could block the request
  // that clears it.
  const std::tuple<const char*, const char*, std::optional<FaultStage>> cases[] = {
      {"GET", "/apk/updateQuon.xml", FaultStage::UpdateDocument},
      {"GET", "/apk/QuonURLSet.json", FaultStage::UrlSet},
      {"POST", "/pelm/_app/AndroidSettlement.do", FaultStage::Settlement},
      {"GET", "/", FaultStage::SitePages},
      {"GET", "/account/login.html", FaultStage::SitePages},
      {"GET", "/account/login.do", FaultStage::SitePages},
      {"POST", "/account/photo.do", std::nullopt},
      {"POST", "/pelm/gateway", std::nullopt},  // asked by operation
      {"POST", "/admin/fault/clear", std::nullopt},
      {"GET", "/site.css", std::nullopt},
      {"GET", "/pelm/stamp/ct01_1.png", std::nullopt},
  };
  for (const auto& [method, path, stage] : cases) EXPECT_EQ(svc::httpStageOf(method, path), stage) << path;
}

TEST(FaultPlan, GarbageIsNoFormatTheServiceSpeaks) {
  const std::string bytes = svc::garbageBytes(512);
  // Fatal, because the next line reads the first byte.
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // no RTMP version, no AMF0 type
  // All three parsers must reject the bytes, so a client expecting XML, JSON or a remoting packet
  // gets something it can't read.
  EXPECT_FALSE(rt::text::parseXml(bytes));
  EXPECT_FALSE(rt::text::parseJson(bytes));
  EXPECT_FALSE(rt::remoting::decodePacket(bytes));
  // A second call gives the same bytes, so a run under this fault can be repeated.
  EXPECT_EQ(bytes, svc::garbageBytes(512)) << "the same bytes each time";
}

TEST(FaultPlan, HttpStagesAnswerByKind) {
  svc::FaultPlan plan;
  svc::http::Request update;
  update.method = "GET";
  update.path = "/apk/updateQuon.xml";
  EXPECT_FALSE(svc::plannedHttpFault(plan, update)) << "no fault, the site answers";
  // Silent holds the request and close drops it, while 500 and garbage are both sent as ordinary
  // answers and differ in status and body.
  const std::pair<const char*, svc::http::Response::Delivery> deliveries[] = {
      {"silent", svc::http::Response::Delivery::Hold},
      {"close", svc::http::Response::Delivery::Close},
      {"500", svc::http::Response::Delivery::Answer},
      {"garbage", svc::http::Response::Delivery::Answer}};
  for (const auto& [kind, delivery] : deliveries) {
    // No clear() is needed between rounds, since setting a stage again replaces its fault.
    ASSERT_TRUE(plan.set(*svc::parseFault("update", kind)));
    const auto answer = svc::plannedHttpFault(plan, update);
    ASSERT_TRUE(answer) << kind;
    EXPECT_EQ(answer->delivery, delivery) << kind;
    // Wrapped in a string_view to compare the text; two const char* would be compared by address.
    if (std::string_view(kind) == "500") {
      EXPECT_EQ(answer->status, 500);
    }
    if (std::string_view(kind) == "garbage") {
      // Garbage arrives with status 200 and the document's usual content type, so nothing but the
      // body gives it away.
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->contentType, "application/xml; charset=utf-8");
      EXPECT_FALSE(rt::text::parseXml(answer->body));
    }
  }
}

// strike() looks up the stage's fault and returns its kind. For silent and close it also acts on
// the given connection; for 500 and garbage it leaves the acting to the caller.
TEST(MediaFaults, SilentAndCloseActOnTheConnectionsSocketTheOthersAreTheStagesOwn) {
  svc::FaultPlan plan;
  svc::MediaFaults faults(plan);
  // Journal of what reached the sockets, in order. The callbacks hold it by reference and must not
  // run after the test ends.
  std::vector<std::string> done;
  // The id is captured by value, because the loop variable is gone by the time the callbacks run.
  for (std::uint64_t id : {1u, 2u})
    faults.attach(id, {.hold = [&done, id] { done.push_back("hold " + std::to_string(id)); },
                       .close = [&done, id] { done.push_back("close " + std::to_string(id)); },
                       .writeRaw = [&done, id](std::string_view b) {
                         done.push_back("raw " + std::to_string(id) + " " + std::to_string(b.size()));
                       }});
  EXPECT_FALSE(faults.strike(FaultStage::Play, 1));
  // The plan is changed after faults was built, and the next strike already sees it.
  ASSERT_TRUE(plan.set(*svc::parseFault("play", "silent")));
  EXPECT_EQ(faults.strike(FaultStage::Play, 2), FaultKind::Silent);
  ASSERT_TRUE(plan.set(*svc::parseFault("play", "close")));
  EXPECT_EQ(faults.strike(FaultStage::Play, 1), FaultKind::Close);
  ASSERT_TRUE(plan.set(*svc::parseFault("play", "500")));
  EXPECT_EQ(faults.strike(FaultStage::Play, 1), FaultKind::ServerError);
  ASSERT_TRUE(plan.set(*svc::parseFault("play", "garbage")));
  EXPECT_EQ(faults.strike(FaultStage::Play, 1), FaultKind::Garbage);
  // Unlike strike(), act() carries out the kind it is given without asking the plan, and for
  // garbage it writes raw bytes.
  faults.act(FaultKind::Garbage, 2);
  faults.detach(2);
  faults.act(FaultKind::Close, 2);  // gone: nothing
  // Three entries from six calls with a kind: the silent strike on 2, the close on 1 and the
  // direct garbage on 2, which wrote 4096 bytes. The strikes for 500 and garbage left no trace,
  // nor did the close after detach.
  EXPECT_EQ(done, (std::vector<std::string>{"hold 2", "close 1", "raw 2 4096"}));
}

}  // namespace
