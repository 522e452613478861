/*
 * Runs svc::Gateway on real AMF packets: a test encodes a call, hands it to handle() as an HTTP
 * request and decodes the reply. The fixture seeds one performer and two members, and the gateway
 * works on that same state, so tests read it directly to see what a purchase credited. Operation
 * errors come back as a fault inside a 200 response, which the parameterized suite covers. Packets
 * that cannot be answered, and faults set in the shared plan, show in the HTTP status or in an
 * undecodable body.
 */
#include "service/gateway/gateway.h"

#include <gtest/gtest.h>

#include "runtime/net/remoting/call.h"
#include "service/faults/fault_plan.h"
#include "service/state/seed.h"
#include "seeded_state.h"
#include "tests/support/temp_folder.h"

namespace {

using rt::amf0::Value;

// Members are destroyed in reverse order, so the gateway goes before the plan and the state it was
// built on, and the folder goes last.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The gaps in the seed matter: option 1 is absent, taro has no oneClick entry while saburo's
    // is false, and taro's 10 points are the base of the credit sum.
    state_ = service_test::seededState(dir_, R"({
      "performers": [{"code": 101, "id": "hana", "password": "p", "handle": "はな", "status": 2, "character": "よろしく",
                      "options": {"10": "X", "34": "w"}}],
      "members": [{"code": 2001, "id": "taro", "password": "p", "handle": "たろう", "points": 10},
                  {"code": 2003, "id": "saburo", "password": "p", "handle": "さぶろう", "oneClick": false}],
      "illegalWords": ["電話番号", "LINE"]})");
    ASSERT_TRUE(state_);
    svc::MediaServerAddress media;
    // The two ports differ so that the address in a reply shows which one was used; the tests
    // expect 18444.
    media.rtmpsPort = 18444;
    media.rtmpPort = 11935;
    gateway_ = std::make_unique<svc::Gateway>(*state_, media, [] { return 1000; }, &faults_);
  }

  // One call over the wire format, as the app's gateway client sends it.
  rt::remoting::Answer call(const std::string& operation, std::vector<Value> args) {
    svc::http::Request request;
    request.method = "POST";
    request.path = "/pelm/gateway";
    request.body = *rt::remoting::encodePacket(rt::remoting::makeRequest(operation, 7, std::move(args)));
    const auto response = gateway_->handle(request);
    EXPECT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(response.contentType, "application/x-amf");
    auto packet = rt::remoting::decodePacket(response.body);
    EXPECT_TRUE(packet);
    // The answer is found by the same 7 the request was made with.
    auto answer = rt::remoting::findAnswer(*packet, 7);
    EXPECT_TRUE(answer) << answer.error().describe();
    // ASSERT macros need a void function, so failures here are only recorded and the caller goes
    // on with an empty answer.
    return answer ? *answer : rt::remoting::Answer{};
  }
  static std::string op(const char* name) { return std::string(svc::Gateway::kPrefix) + name; }

  testing_support::TempFolder dir_;
  std::unique_ptr<svc::ServiceState> state_;
  svc::FaultPlan faults_;
  std::unique_ptr<svc::Gateway> gateway_;
};

TEST_F(GatewayTest, PerformerStatusCarriesTheFieldsTheAppReads) {
  auto a = call(op("getPerformerStatus"), {Value(16605), Value(101)});
  ASSERT_EQ(a.kind, rt::remoting::Answer::Kind::Result);
  EXPECT_EQ(a.body["performerHandle"].asString(), "はな");
  EXPECT_EQ(a.body["status"].asInt(), 2);
  EXPECT_EQ(a.body["fcs"].asString(), "127.0.0.1:18444");
  // The fallback is the opposite of the expected value, so a missing field fails the check instead
  // of passing by default.
  EXPECT_FALSE(a.body["useDomain"].asBool(true));
  EXPECT_EQ(a.body["domain"].asString(), "127.0.0.1:18444");
  EXPECT_TRUE(a.body["suffixId"].isString());
  EXPECT_TRUE(a.body["useSSL"].asBool());
  EXPECT_EQ(a.body["character"].asString(), "よろしく");
  // An unknown performer gives a null body, unlike an unknown member, who gets the
  // Server.UnknownMember fault.
  EXPECT_TRUE(call(op("getPerformerStatus"), {Value(16605), Value(999)}).body.isNull());
}

TEST_F(GatewayTest, OptionsFcsWordsAndPurchases) {
  auto options = call(op("getPerformerOptionItems"),
                      {Value(16605), Value(101), Value::array({Value(1), Value(10), Value(34)})});
  ASSERT_EQ(options.kind, rt::remoting::Answer::Kind::Result);
  // Values come back in the order asked, with an empty string for an unset option, so positions
  // still match: 1, 10, 34 gives "", "X", "w".
  EXPECT_EQ(options.body, Value::array({Value(""), Value("X"), Value("w")}));
  auto fcs = call(op("getFCS"), {Value(16605)});
  EXPECT_EQ(fcs.body["fcs"].asString(), "127.0.0.1:18444");
  // LINE was seeded second but is answered first, which is byte order: 0x4C sorts before 0xE9.
  EXPECT_EQ(call(op("getIllegalWord"), {Value(16605)}).body, Value::array({Value("LINE"), Value("電話番号")}));
  EXPECT_TRUE(call(op("isShowOneClickDialogue"), {Value(16605), Value(2001)}).body.asBool());
  EXPECT_FALSE(call(op("isShowOneClickDialogue"), {Value(16605), Value(2003)}).body.asBool(true));

  auto offers = call(op("getBuyPointList"), {Value(16605), Value(2001)}).body;
  ASSERT_TRUE(offers.isArray());
  ASSERT_GE(offers.size(), 1u);
  EXPECT_TRUE(offers[0]["id"].isNull());
  // Points and bonus are read from the offer itself, so the test holds whatever amounts the list
  // contains.
  const auto points = offers[0]["point"].asInt();
  const auto bonus = offers[0]["bonus"].asInt(0);
  EXPECT_TRUE(call(op("doOneClickRequest"), {Value(16605), Value(2001), Value(101), Value(points)}).body.asBool());
  EXPECT_EQ(state_->member(2001)->points, 10 + points + bonus);
  // Amounts that are not offered, and members who may not buy, get false.
  EXPECT_FALSE(call(op("doOneClickRequest"), {Value(16605), Value(2001), Value(101), Value(1)}).body.asBool(true));
  // This amount was just accepted for taro, so only saburo's own setting can cause the refusal.
  EXPECT_FALSE(call(op("doOneClickRequest"), {Value(16605), Value(2003), Value(101), Value(points)}).body.asBool(true));
}

// A card purchase credits nothing unless it is made from a known performer's room for an
// amount on offer.
TEST_F(GatewayTest, ACardPurchaseForAnUnknownPerformerOrAnAmountNotOfferedIsRefusedAndCreditsNothing) {
  const auto before = state_->member(2001)->points;
  const auto offered = call(op("getBuyPointList"), {Value(16605), Value(2001)}).body[1];
  const auto points = offered["point"].asInt(), bonus = offered["bonus"].asInt(0);
  // Without a bonus, points + bonus would equal the offered amount, and that case below would be a
  // valid purchase.
  ASSERT_GT(bonus, 0);
  // The first three pairs combine an offered amount with a wrong performer, the last three
  // performer 101 with a wrong amount, so each pair has a single reason to be refused.
  const std::pair<std::int64_t, std::int64_t> refused[] = {
      {999999, points}, {0, points}, {-101, points}, {101, points + bonus}, {101, points - 1}, {101, 0}};
  for (const auto& [performer, amount] : refused) {
    const auto a = call(op("doOneClickRequest"), {Value(16605), Value(2001), Value(performer), Value(amount)});
    // A refused purchase is an ordinary result holding false, not a fault.
    EXPECT_EQ(a.kind, rt::remoting::Answer::Kind::Result) << performer << " " << amount;
    EXPECT_FALSE(a.body.asBool(true)) << performer << " " << amount;
  }
  EXPECT_EQ(state_->member(2001)->points, before);
}

struct FaultCase {
  const char* name;
  std::string operation;
  std::vector<Value> args;
  const char* code;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class GatewayFaults : public GatewayTest, public ::testing::WithParamInterface<FaultCase> {};

// call() also expects status 200, so each case shows that the fault travels inside a successful
// HTTP response.
TEST_P(GatewayFaults, AnswerOnStatusWithACode) {
  auto a = call(GetParam().operation, GetParam().args);
  EXPECT_EQ(a.kind, rt::remoting::Answer::Kind::Fault);
  EXPECT_EQ(a.body["code"].asString(), GetParam().code);
  EXPECT_FALSE(a.body["description"].asString().empty());
}

const std::string kOp = std::string(svc::Gateway::kPrefix);
// OwnerAsText and OtherOwner separate a wrong type from a wrong value: "16605" as text is a bad
// argument, the number 1 an unknown owner. AMF0 numbers are doubles, so 1.5 can arrive where a
// code is expected and must be refused. The names become test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayFaults,
    ::testing::Values(
        FaultCase{"UnknownOperation", kOp + "dropTables", {Value(16605)}, "Server.ResourceNotFound"},
        FaultCase{"OtherService", "jp.rivu.pelm.gateway.RoomWrapper.getFCS", {Value(16605)}, "Server.ResourceNotFound"},
        FaultCase{"OwnerAsText", kOp + "getFCS", {Value("16605")}, "Server.BadArguments"},
        FaultCase{"OtherOwner", kOp + "getFCS", {Value(1)}, "Server.UnknownOwner"},
        FaultCase{"TooFewArguments", kOp + "getPerformerStatus", {Value(16605)}, "Server.BadArguments"},
        FaultCase{"FractionalCode", kOp + "getPerformerStatus", {Value(16605), Value(1.5)}, "Server.BadArguments"},
        FaultCase{"PerformerCodeAsArray", kOp + "getPerformerStatus", {Value(16605), Value::array({Value(101)})},
                  "Server.BadArguments"},
        FaultCase{"PointsAsArray", kOp + "doOneClickRequest",
                  {Value(16605), Value(2001), Value(101), Value::array({Value(350)})}, "Server.BadArguments"},
        FaultCase{"IdsNotAnArray", kOp + "getPerformerOptionItems", {Value(16605), Value(101), Value(1)},
                  "Server.BadArguments"},
        FaultCase{"UnknownMember", kOp + "getBuyPointList", {Value(16605), Value(5)}, "Server.UnknownMember"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, RefusesPacketsItCannotAnswer) {
  svc::http::Request request;
  request.method = "POST";
  request.body = "\x00\x00\x00\x01garbage";
  EXPECT_EQ(gateway_->handle(request).status, 400);
  // This packet is well formed but holds no request, so there is nothing to answer.
  rt::remoting::Packet empty;
  request.body = *rt::remoting::encodePacket(empty);
  EXPECT_EQ(gateway_->handle(request).status, 400);
}

}  // namespace

namespace {

TEST_F(GatewayTest, AFaultedOperationFailsTheWholeRequestAndOnlyThatOperation) {
  ASSERT_TRUE(faults_.set(*svc::parseFault("getPerformerStatus", "500")));
  // The request is built by hand because call() expects status 200; the same object is sent again
  // for the second fault.
  svc::http::Request request;
  request.method = "POST";
  request.path = "/pelm/gateway";
  request.body = *rt::remoting::encodePacket(rt::remoting::makeRequest(op("getPerformerStatus"), 7, {Value(16605), Value(101)}));
  EXPECT_EQ(gateway_->handle(request).status, 500);
  EXPECT_TRUE(call(op("getFCS"), {Value(16605)}).body.hasProperties()) << "other operations answer";
  // Setting a fault for the same operation replaces the earlier one: the status is 200 again, and
  // now the body is what fails.
  ASSERT_TRUE(faults_.set(*svc::parseFault("getPerformerStatus", "garbage")));
  const auto garbage = gateway_->handle(request);
  EXPECT_EQ(garbage.status, 200);
  EXPECT_FALSE(rt::remoting::decodePacket(garbage.body));
  faults_.clear();
  EXPECT_EQ(call(op("getPerformerStatus"), {Value(16605), Value(101)}).body["performerHandle"].asString(), "はな");
}

}  // namespace
