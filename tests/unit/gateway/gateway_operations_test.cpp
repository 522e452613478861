// Each gateway operation: the call that goes out and the typed reading of its result.

#include "app/gateway_operations.h"

#include <sstream>

#include "tests/unit/gateway/gateway_fixture.h"

namespace {

using app::gateway::BuyPointOffer;
using app::gateway::OptionList;
using app::gateway::PerformerStatus;
using rt::amf0::Value;

// Joins the fields in a fixed order with bars between them, so one string comparison covers the
// whole struct and an empty field shows as two bars in a row. Booleans print as 1 or 0, and an
// absent status as "none".
std::string describe(const std::optional<PerformerStatus>& s) {
  if (!s) return "none";
  std::ostringstream out;
  out << s->performerHandle << '|' << s->status << '|' << s->fcs << '|' << s->useDomain << '|' << s->domain << '|'
      << s->suffixId << '|' << s->useSSL << '|' << s->character;
  return out.str();
}

// An offer without an id reads "card" and one without a bonus "-", which keeps an absent value
// apart from an empty or zero one.
std::string describe(const std::vector<BuyPointOffer>& offers) {
  std::ostringstream out;
  for (const auto& o : offers)
    out << o.price << '/' << o.point << '/' << (o.id ? *o.id : "card") << '/'
        << (o.bonus ? std::to_string(static_cast<int>(*o.bonus)) : "-") << ';';
  return out.str();
}

// One row of the table: how to send a call, what must go out, what comes back and how the typed
// result must read. The result types differ between operations, so each send function turns its
// own into text and the test body can stay the same.
struct OperationCase {
  // The part before the first underscore must be the exact operation name, because the test
  // derives the call's target from it; the rest tells variants apart.
  const char* name;
  // Sends the operation; its result handler writes a summary of the typed result.
  std::function<void(app::RemotingService&, std::string& summary)> send;
  Value expectedArguments;
  Value answer;
  std::string expectedSummary;
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of the
// raw bytes of the struct.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

std::vector<OperationCase> operationCases() {
  namespace gw = app::gateway;
  // Every expected argument list starts with 16605, which the send functions do not pass: the
  // operations put it in front themselves. The other arguments follow in the order of the call.
  return {
      {"getPerformerStatus",
       [](auto& rs, std::string& out) {
         // The handler runs later, when the answer is delivered, and writes through this
         // reference, so the summary must live until then; it is a local of the test body.
         gw::getPerformerStatus(rs, 4242, [&out](auto s) { out = describe(s); });
       },
       Value::array({Value(16605), Value(4242)}),
       Value::object({{"performerHandle", Value("みか")},
                      {"status", Value(2)},
                      {"fcs", Value("fcs1.example")},
                      {"useDomain", Value(true)},
                      {"domain", Value("media.example")},
                      {"suffixId", Value("_a")},
                      {"useSSL", Value(true)},
                      {"character", Value("元気")}}),
       "みか|2|fcs1.example|1|media.example|_a|1|元気"},
      {"getPerformerStatus_null",
       [](auto& rs, std::string& out) {
         gw::getPerformerStatus(rs, 1, [&out](auto s) { out = describe(s); });
       },
       Value::array({Value(16605), Value(1)}), Value::null(), "none"},
      {"getPerformerStatus_mistyped_fields",
       [](auto& rs, std::string& out) {
         // Fields of the wrong type are not converted: the string "2" reads as status 0 and the
         // number 1 as false. Missing fields get the same empty defaults, and the result is still
         // a status, not "none".
         gw::getPerformerStatus(rs, 1, [&out](auto s) { out = describe(s); });
       },
       Value::array({Value(16605), Value(1)}), Value::object({{"status", Value("2")}, {"useSSL", Value(1)}}),
       "|0||0|||0|"},
      {"getPerformerOptionItems",
       [](auto& rs, std::string& out) {
         // The answer carries no ids, only values in the order of the ids sent. Id 1 is first and
         // id 34 last of the ten, so they get "a" and "w".
         gw::getPerformerOptionItems(rs, 77, OptionList::memberIds(),
                                     [&out](OptionList o) { out = o.getOption(1) + "," + o.getOption(34); });
       },
       Value::array({Value(16605), Value(77),
                     Value::array({Value(1), Value(2), Value(4), Value(5), Value(9), Value(10), Value(15), Value(19),
                                   Value(21), Value(34)})}),
       Value::array({Value("a"), Value(""), Value(""), Value(""), Value(""), Value(""), Value(""), Value(""), Value(""),
                     Value("w")}),
       "a,w"},
      {"getFCS",
       [](auto& rs, std::string& out) {
         gw::getFCS(rs, [&out](auto a) { out = a ? a->fcs + "|" + a->suffixId : "none"; });
       },
       Value::array({Value(16605)}), Value::object({{"fcs", Value("10.0.0.1")}, {"suffixId", Value("/x")}}),
       "10.0.0.1|/x"},
      {"getIllegalWord",
       [](auto& rs, std::string& out) {
         gw::getIllegalWord(rs, [&out](std::vector<std::string> words) {
           // The summary starts as "not called" and the loop only appends, so it has to be emptied
           // first. The number 3 and the empty word are left out of the list.
           out.clear();
           for (const auto& w : words) out += w + ";";
         });
       },
       Value::array({Value(16605)}), Value::array({Value("ばか"), Value(3), Value(""), Value("line")}), "ばか;line;"},
      {"isShowOneClickDialogue",
       [](auto& rs, std::string& out) {
         gw::isShowOneClickDialogue(rs, 555, [&out](bool b) { out = b ? "yes" : "no"; });
       },
       Value::array({Value(16605), Value(555)}), Value(true), "yes"},
      {"isShowOneClickDialogue_not_boolean",
       [](auto& rs, std::string& out) {
         // The string "true" is not a boolean and counts as no.
         gw::isShowOneClickDialogue(rs, 555, [&out](bool b) { out = b ? "yes" : "no"; });
       },
       Value::array({Value(16605), Value(555)}), Value("true"), "no"},
      {"getBuyPointList",
       [](auto& rs, std::string& out) {
         // The entry that is not an object is skipped and the offers around it keep their order. A
         // null id is read as absent, just like the missing bonus of the first offer.
         gw::getBuyPointList(rs, 555, [&out](auto offers) { out = describe(offers); });
       },
       Value::array({Value(16605), Value(555)}),
       Value::array({Value::object({{"price", Value(1000)}, {"point", Value(100)}, {"id", Value::null()}}),
                     Value("junk"),
                     Value::object({{"price", Value(3000)},
                                    {"point", Value(330)},
                                    {"id", Value("jp.p.330")},
                                    {"bonus", Value(30)}})}),
       "1000/100/card/-;3000/330/jp.p.330/30;"},
      {"doOneClickRequest",
       [](auto& rs, std::string& out) {
         gw::doOneClickRequest(rs, 555, 4242, 300, [&out](bool b) { out = b ? "bought" : "refused"; });
       },
       Value::array({Value(16605), Value(555), Value(4242), Value(300)}), Value(false), "refused"},
  };
}

class GatewayOperation : public gateway_test::GatewayFixture, public ::testing::WithParamInterface<OperationCase> {};

// Runs one case from call to result: send, compare the message that went out, answer it, compare
// the summary. Any debug output on this path is a failure.
TEST_P(GatewayOperation, SendsItsArgumentsAndReadsItsResult) {
  const auto& c = GetParam();
  app::RemotingService service(loop_, http_, kAddress);
  // Stays in place if the handler never runs, so a lost result cannot pass for an empty one.
  std::string summary = "not called";
  c.send(service, summary);

  const auto message = sentMessage();
  // Without an underscore find() returns npos and substr() keeps the whole name;
  // "getPerformerStatus_null" becomes "getPerformerStatus".
  const std::string operation = std::string(c.name).substr(0, std::string(c.name).find('_'));
  EXPECT_EQ(message.target, "jp.rivu.pelm.gateway.FlashWrapper." + operation);
  EXPECT_EQ(message.body, c.expectedArguments) << message.body.debugString();

  answer(0, c.answer);
  EXPECT_EQ(summary, c.expectedSummary);
  EXPECT_TRUE(debugLines_.empty());
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Gateway, GatewayOperation, ::testing::ValuesIn(operationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using GatewayFaults = gateway_test::GatewayFixture;

// The two handlers write different text into one variable, so the final value shows which of them
// ran last. The fault arrives as a plain value whose description can be read by key.
TEST_F(GatewayFaults, FaultReachesTheFaultHandler) {
  app::RemotingService service(loop_, http_, kAddress);
  std::string seen;
  app::gateway::getPerformerStatus(
      service, 1, [&seen](auto) { seen = "result"; },
      [&seen](const Value& fault) { seen = "getPerformerStatusErr=" + fault["description"].asString(); });
  answer(0, Value::object({{"code", Value("Server.Processing")}, {"description", Value("no such performer")}}),
         /*fault=*/true);
  EXPECT_EQ(seen, "getPerformerStatusErr=no such performer");
  EXPECT_TRUE(debugLines_.empty());
}

// Without a fault handler the fault is dropped: the result handler must not run with an empty list
// in its place, and nothing goes to the debug output.
TEST_F(GatewayFaults, FaultWithoutHandlerEndsSilently) {
  app::RemotingService service(loop_, http_, kAddress);
  bool called = false;
  app::gateway::getPerformerOptionItems(service, 1, OptionList::memberIds(), [&called](OptionList) { called = true; });
  answer(0, Value::object({{"description", Value("down")}}), /*fault=*/true);
  EXPECT_FALSE(called);
  EXPECT_TRUE(debugLines_.empty());
}

}  // namespace
