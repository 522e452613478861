// The app's gateway connection and its operations against a small AMF0 remoting endpoint
// over TLS on 127.0.0.1, through the desktop HTTP client with certificate verification.

#include <gtest/gtest.h>

#include <QDir>

#include "app/gateway_operations.h"
#include "app/remoting_service.h"
#include "desktop/runtime/qt_event_loop.h"
#include "desktop/runtime/qt_http_client.h"
#include "runtime/core/debug_output.h"
#include "runtime/net/remoting/packet.h"
#include "tests/unit/desktop/loopback_http_server.h"
#include "tests/support/qt_test_support.h"

namespace {

using desk_test::LoopbackHttpServer;
using desk_test::Reaction;
using desk_test::ReceivedRequest;
using rt::amf0::Value;

constexpr int kFaultingPerformer = 404;

// What the endpoint answers for each operation; a performer code of 404 gets a fault.
Value answerFor(const std::string& operation, const Value& args, bool& fault) {
  // The prefix is cut off by its length alone and is not compared, so the operation has to be a
  // full name: "jp.rivu.pelm.gateway.FlashWrapper.getFCS" leaves "getFCS".
  const std::string name = operation.substr(std::string("jp.rivu.pelm.gateway.FlashWrapper.").size());
  if (name == "getPerformerStatus") {
    // The performer code is the second argument; index 0 holds the argument that the operations
    // put in front of it.
    if (args[1].asInt() == kFaultingPerformer) {
      fault = true;
      return Value::object({{"code", Value("Server.Processing")}, {"description", Value("no such performer")}});
    }
    return Value::object({{"performerHandle", Value("みか")}, {"status", Value(2)}, {"fcs", Value("127.0.0.1")},
                          {"useDomain", Value(false)}, {"suffixId", Value("_r1")}, {"useSSL", Value(true)}});
  }
  if (name == "getPerformerOptionItems") {
    Value values = Value::array();
    // Gives one text per requested id in the order of the request, since OptionList finds an
    // option by that position. Only id 34 gets a value, so the client reads "w" only if request
    // and answer line up.
    for (const Value& id : args[2].items()) values.push(Value(id.asInt() == 34 ? "w" : ""));
    return values;
  }
  if (name == "getFCS") return Value::object({{"fcs", Value("127.0.0.1:8444")}, {"suffixId", Value("_p")}});
  if (name == "getIllegalWord") return Value::array({Value("ばか"), Value("死ね")});
  if (name == "isShowOneClickDialogue") return Value(true);
  // The null id reaches the client as an offer without an id, which the test below reports as "
  // card".
  if (name == "getBuyPointList")
    return Value::array({Value::object({{"price", Value(1000)}, {"point", Value(100)}, {"id", Value::null()}})});
  // Index 3 is the last argument of the request, 500 in the test below. Anything up to 1000 is
  // bought, more is refused.
  if (name == "doOneClickRequest") return Value(args[3].asInt() <= 1000);
  fault = true;
  return Value::object({{"description", Value("unknown operation " + name)}});
}

// Acts as the remoting server: it checks method, path and content type, decodes the packet,
// answers each message and encodes the answers into one packet. A request that fails a check gets
// a plain 400 and never reaches answerFor.
Reaction gatewayEndpoint(const ReceivedRequest& request) {
  if (request.method != "POST" || request.target != "/pelm/gateway" ||
      request.headers.count("content-type") == 0 || request.headers.at("content-type") != "application/x-amf")
    return Reaction::answer(400, "bad request");
  auto packet = rt::remoting::decodePacket(std::string_view(request.body.constData(), request.body.size()));
  if (!packet.ok()) return Reaction::answer(400, "bad packet");
  rt::remoting::Packet answer;
  for (const auto& message : packet->messages) {
    bool fault = false;
    Value body = answerFor(message.target, message.body, fault);
    // In AMF remoting the answer is addressed to the response name the caller chose, with a suffix
    // that selects the handler: a call with the response name "/1" is answered to "/1/onResult",
    // or to "/1/onStatus" for a fault.
    answer.messages.push_back({message.response + (fault ? "/onStatus" : "/onResult"), "null", std::move(body)});
  }
  const std::string bytes = rt::remoting::encodePacket(answer).value();
  // The length is passed explicitly because AMF bytes contain zeros, which would end a C string
  // early.
  return Reaction::answer(200, QByteArray(bytes.data(), static_cast<int>(bytes.size())), "application/x-amf");
}

// Runs each test with its own TLS server, HTTP client and service on one Qt event loop. Members
// are destroyed in reverse order, so the service goes before the client it uses, and the loop goes
// last.
class GatewayOverHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application object has to exist before the server and the sockets can work with
    // events.
    desk_test::application();
    // Installed before the first assertion, because TearDown runs even when SetUp fails and puts
    // previousSink_ back.
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debugLines_.emplace_back(line); });
    const QDir certs(desk_test::certificateDir());
    auto tls = LoopbackHttpServer::tlsFrom(certs.filePath("server.pem"), certs.filePath("server.key"));
    ASSERT_TRUE(tls.has_value()) << "no local test certificates; run ./dev setup";
    server_ = std::make_unique<LoopbackHttpServer>(gatewayEndpoint, tls);
    ASSERT_TRUE(server_->listening());
    // The client is given the local CA file, so the server's certificate can pass verification
    // without turning verification off.
    http_ = std::make_unique<desk::QtHttpClient>(loop_, certs.filePath("ca.pem").toStdString());
    service_ = std::make_unique<app::RemotingService>(loop_, *http_, server_->url("/pelm/gateway").toStdString());
  }
  // The sink refers to debugLines_, so it is replaced while that member still exists.
  void TearDown() override { rt::setDebugSink(std::move(previousSink_)); }

  desk::QtEventLoop loop_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<desk::QtHttpClient> http_;
  std::unique_ptr<app::RemotingService> service_;
  std::vector<std::string> debugLines_;
  rt::DebugSink previousSink_;
};

TEST_F(GatewayOverHttps, EveryOperationGetsItsResult) {
  namespace gw = app::gateway;
  // Each callback writes its own key, so seven entries mean that all seven calls were answered, in
  // whatever order the answers came.
  std::map<std::string, std::string> seen;
  gw::getPerformerStatus(*service_, 7, [&](auto s) { seen["status"] = s ? s->performerHandle + "@" + s->fcs : "none"; });
  gw::getPerformerOptionItems(*service_, 7, gw::OptionList::memberIds(),
                              [&](gw::OptionList o) { seen["options"] = "34=" + o.getOption(34); });
  gw::getFCS(*service_, [&](auto a) { seen["fcs"] = a ? a->fcs + a->suffixId : "none"; });
  gw::getIllegalWord(*service_, [&](std::vector<std::string> w) { seen["words"] = std::to_string(w.size()); });
  gw::isShowOneClickDialogue(*service_, 55, [&](bool b) { seen["oneClick"] = b ? "shown" : "hidden"; });
  gw::getBuyPointList(*service_, 55, [&](auto offers) {
    seen["offers"] = std::to_string(offers.size()) + (offers.empty() || offers[0].id ? "" : " card");
  });
  gw::doOneClickRequest(*service_, 55, 7, 500, [&](bool b) { seen["buy"] = b ? "bought" : "refused"; });

  // The callbacks run only while waitUntil processes events; nothing has been answered before this
  // line.
  ASSERT_TRUE(desk_test::waitUntil([&] { return seen.size() == 7; }, 10'000)) << seen.size() << " of 7 answered";
  EXPECT_EQ(seen["status"], "みか@127.0.0.1");
  EXPECT_EQ(seen["options"], "34=w");
  EXPECT_EQ(seen["fcs"], "127.0.0.1:8444_p");
  EXPECT_EQ(seen["words"], "2");
  EXPECT_EQ(seen["oneClick"], "shown");
  EXPECT_EQ(seen["offers"], "1 card");
  EXPECT_EQ(seen["buy"], "bought");
  // Calls made in the same turn are not gathered into one packet, although the format and the
  // endpoint would allow several messages.
  EXPECT_EQ(server_->received().size(), 7u) << "one POST per call";
  EXPECT_TRUE(debugLines_.empty());
}

TEST_F(GatewayOverHttps, FaultReachesTheFaultHandler) {
  std::string description;
  // The result handler also sets the text, so the wait ends whichever handler runs and the
  // comparison tells which one it was.
  app::gateway::getPerformerStatus(
      *service_, kFaultingPerformer, [&](auto) { description = "result"; },
      [&](const Value& fault) { description = fault["description"].asString(); });
  ASSERT_TRUE(desk_test::waitUntil([&] { return !description.empty(); }));
  EXPECT_EQ(description, "no such performer");
}

TEST_F(GatewayOverHttps, FaultWithoutHandlerIsDroppedSilently) {
  bool resultSeen = false, laterSeen = false;
  app::gateway::getPerformerStatus(*service_, kFaultingPerformer, [&](auto) { resultSeen = true; });
  // A call sent after it on the same connection shows the fault's answer was handled by then.
  ASSERT_TRUE(desk_test::waitUntil([&] { return server_->received().size() == 1; }));
  // Sent only after the server has received the first request, so the two calls cannot overtake
  // each other on the way.
  app::gateway::getFCS(*service_, [&](auto) { laterSeen = true; });
  ASSERT_TRUE(desk_test::waitUntil([&] { return laterSeen; }));
  // Leaves time for a late callback or debug line to show up before the test claims there was
  // none.
  desk_test::runEventsFor(200);
  EXPECT_FALSE(resultSeen);
  EXPECT_TRUE(debugLines_.empty());
}

TEST_F(GatewayOverHttps, DeadServerEndsInFailedRs) {
  // The address has to be read while the server still exists.
  const std::string address = server_->url("/pelm/gateway").toStdString();
  server_.reset();  // nothing listens on that port any more
  app::RemotingService service(loop_, *http_, address);
  bool answered = false;
  app::gateway::getFCS(service, [&](auto) { answered = true; }, [&](const Value&) { answered = true; });
  ASSERT_TRUE(desk_test::waitUntil([&] { return !debugLines_.empty(); }, 10'000));
  EXPECT_EQ(debugLines_, std::vector<std::string>{"FAILED RS"});
  // A transport failure is not a remoting fault, so even a call with a fault handler hears nothing
  // and only the debug line tells of it.
  EXPECT_FALSE(answered);
}

TEST_F(GatewayOverHttps, HttpErrorStatusEndsInFailedRs) {
  // The endpoint answers any path other than "/pelm/gateway" with 400, so this call fails at the
  // HTTP level before any AMF is read.
  app::RemotingService wrongPath(loop_, *http_, server_->url("/elsewhere").toStdString());
  wrongPath.call(app::gateway::operationName("getFCS"), {}, 16605);
  ASSERT_TRUE(desk_test::waitUntil([&] { return !debugLines_.empty(); }));
  EXPECT_EQ(debugLines_, std::vector<std::string>{"FAILED RS"});
}

}  // namespace
