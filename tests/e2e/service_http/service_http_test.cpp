// The real service on free loopback ports, fetched with the app's own HTTP client (TLS
// verified against the local test CA) and the app's gateway operations, checked as the app
// reads them.

#include "app/gateway_operations.h"
#include "app/remoting_service.h"
#include "app/utils/external_logger.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/json.h"
#include "runtime/text/xml.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

class ServiceHttp : public service_e2e::ServiceTest {};

// Passes requests on and keeps the status of every answer, so a test sees when the
// logger's batch has been taken.
class AnswerRecorder final : public rt::http::Client {
 public:
  explicit AnswerRecorder(rt::http::Client& next) : next_(next) {}
  rt::http::RequestId send(rt::http::Request request, rt::http::Completion done) override {
    return next_.send(std::move(request), [this, done = std::move(done)](rt::Result<rt::http::Response> r) {
      // A request that got no answer is kept as -1, so it also ends a wait on statuses and cannot
      // be mistaken for an HTTP status. It is noted before r is moved into the completion.
      statuses.push_back(r ? r->status : -1);
      done(std::move(r));
    });
  }
  void cancel(rt::http::RequestId id) override { next_.cancel(id); }
  std::vector<int> statuses;

 private:
  rt::http::Client& next_;
};

TEST_F(ServiceHttp, DocumentsParseAsTheAppReadsThem) {
  // The update document names the URL set the app loads next.
  auto update = rt::text::parseXml(body(service_->web() + "/apk/updateQuon.xml?d=512.25"));
  ASSERT_TRUE(update) << update.error().describe();
  const auto root = update->document().document_element();
  EXPECT_EQ(rt::text::xmlInt(root, "versionNumber"), 21);
  EXPECT_EQ(rt::text::xmlInt(root, "versionURLSet"), 1);
  EXPECT_EQ(rt::text::xmlText(root, "performerURLType"), "nira");
  // The address is taken from the document and used for the next fetch, so the test follows the
  // same chain as the app instead of a fixed path.
  const std::string urlSetAddress = rt::text::xmlText(root, "urlSet");
  EXPECT_EQ(urlSetAddress, service_->web() + "/apk/QuonURLSet.json");

  auto urlSet = rt::text::parseJson(body(urlSetAddress));
  ASSERT_TRUE(urlSet) << urlSet.error().describe();
  for (const char* section : {"nira", "tavi"}) {
    const auto* s = rt::text::jsonMember(*urlSet, section);
    // Fatal, since s is dereferenced on the next lines.
    ASSERT_NE(s, nullptr) << section;
    EXPECT_EQ(rt::text::jsonString(*s, "_call_topPage"), service_->web() + "/");
    EXPECT_FALSE(rt::text::jsonString(*s, "_notify_chatLoginMem").empty());
  }
  // The pages the URL set names are there.
  const auto* nira = rt::text::jsonMember(*urlSet, "nira");
  // nira needs no null check of its own: the loop above has already stopped the test if the
  // section were absent.
  EXPECT_NE(body(rt::text::jsonString(*nira, "_call_topPage") + "?webview=android").find("<!DOCTYPE html>"),
            std::string::npos);

  auto products = rt::text::parseJson(body(service_->web() + "/apk/iap_items_android.json"));
  ASSERT_TRUE(products);
  const auto* android = rt::text::jsonMember(*products, "android");
  ASSERT_NE(android, nullptr);
  // Guards the indexing of the first item below.
  ASSERT_EQ(android->size(), 4u);
  EXPECT_EQ(rt::text::jsonString((*android)[0], "itemId"), "zoravel_point_356pts");
  EXPECT_EQ(rt::text::jsonInt((*android)[0], "Point"), 356);
  EXPECT_GT(rt::text::jsonInt((*android)[0], "Money"), 0);

  // Stamp catalogue: form variables; a picture is domain + name + ".png" + a cache breaker.
  auto catalogue = rt::text::decodeForm(body(service_->web() + "/pelm/fss/16605/asStampInfo?d=1.5"));
  ASSERT_TRUE(catalogue) << catalogue.error().describe();
  // These point into the decoded catalogue, which has to stay alive while they are used.
  const std::string* domain = rt::text::findFormValue(*catalogue, "domain");
  const std::string* category = rt::text::findFormValue(*catalogue, "category");
  ASSERT_TRUE(domain && category);
  EXPECT_EQ(category->substr(0, 3), "01:");
  // The picture name joins "ct", the category's "01" and the stamp number 1, giving ct01_1.png
  // directly behind the domain.
  const std::string png = body(*domain + "ct01_1.png?d=42.5");
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Starts at the second byte because a PNG begins with 0x89 before the letters.
  EXPECT_EQ(body(service_->web() + "/performer/images/p3-101").substr(1, 3), "PNG");
}

TEST_F(ServiceHttp, GatewayAnswersTheAppsOwnOperations) {
  app::RemotingService gateway(loop_, *http_, service_->web() + "/pelm/gateway");
  // The outer optional tells whether the callback has run, the inner one whether the answer held a
  // status. With a single level, "no such performer" would look like "still waiting".
  std::optional<std::optional<app::gateway::PerformerStatus>> status;
  std::optional<app::gateway::OptionList> options;
  std::optional<std::optional<app::gateway::FcsAddress>> fcs;
  std::optional<std::vector<std::string>> words;
  std::optional<bool> oneClick;
  std::optional<std::vector<app::gateway::BuyPointOffer>> offers;
  std::optional<rt::amf0::Value> fault;
  // All seven calls are sent before any wait and each answer has its own variable, so the order in
  // which they arrive does not matter.
  app::gateway::getPerformerStatus(gateway, 101, [&](auto s) { status = s; });
  app::gateway::getPerformerOptionItems(gateway, 103, app::gateway::OptionList::performerIds(),
                                        [&](auto o) { options = o; });
  app::gateway::getFCS(gateway, [&](auto f) { fcs = f; });
  app::gateway::getIllegalWord(gateway, [&](auto w) { words = w; });
  app::gateway::isShowOneClickDialogue(gateway, 2001, [&](bool b) { oneClick = b; });
  app::gateway::getBuyPointList(gateway, 2001, [&](auto o) { offers = o; });
  // Only the second handler, the one for faults, is given: this operation must end there.
  gateway.call(app::gateway::operationName("noSuchOperation"), {{}, [&](const rt::amf0::Value& v) { fault = v; }},
               16605);
  spinUntil([&] { return status && options && fcs && words && oneClick && offers && fault; });

  // The port is chosen when the service starts, so the expected server is put together at run
  // time.
  const std::string server = "127.0.0.1:" + std::to_string(service_->rtmpsPort());
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((*status)->performerHandle, "はな");
  EXPECT_EQ((*status)->status, 0);  // nobody is on air until a performer connects
  EXPECT_EQ((*status)->fcs, server);
  EXPECT_TRUE((*status)->useSSL);
  EXPECT_EQ((*status)->character, "のんびりお話ししましょう♪");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->getOption(10), "X");  // the demo performer 103 has her stamp card off
  ASSERT_TRUE(fcs && *fcs);
  EXPECT_EQ((*fcs)->fcs, server);
  ASSERT_TRUE(words);
  EXPECT_FALSE(words->empty());
  // value_or turns a missing answer into a plain test failure.
  EXPECT_TRUE(oneClick.value_or(false));
  ASSERT_TRUE(offers);
  ASSERT_FALSE(offers->empty());
  EXPECT_FALSE((*offers)[0].id.has_value());  // card purchases

  std::optional<bool> bought;
  // Sent in a second round because the amount comes from the first offer, which is known to exist
  // only after the checks above.
  app::gateway::doOneClickRequest(gateway, 2001, 101, static_cast<int>((*offers)[0].point), [&](bool b) { bought = b; });
  spinUntil([&] { return bought.has_value(); });
  EXPECT_TRUE(bought.value_or(false));
  ASSERT_TRUE(fault);
  EXPECT_EQ((*fault)["code"].asString(), "Server.ResourceNotFound");
}

// Writes through two different paths, a registration and a profile save, then restarts the service
// and reads both back.
TEST_F(ServiceHttp, StateSurvivesARestart) {
  const auto registered = fetch(rt::http::get(service_->web() +
                                              "/account/login.do?registered=1&handle=%E6%96%B0&id=e2e_member&pass=e2e-pass-123"));
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->status, 200);  // the redirect to the room list is followed
  // The handle was sent percent-encoded as UTF-8: %E6%96%B0 is 新, and the room list greets the
  // member with it.
  EXPECT_NE(registered->body.find("新 さん"), std::string::npos);
  const std::string save = service_->web() +
                           "/account/performer/profile_utf8.save?id=hana&pass=hana-demo-101&character=%E5%86%8D%E8%B5%B7%E5%8B%95&d=1";
  EXPECT_EQ(body(save), "true");

  ASSERT_EQ(service_->stop(), 0);
  ASSERT_TRUE(service_->start()) << service_->output();
  // A new client takes nothing over from before the restart, such as a session, so the login below
  // has to succeed from the stored account alone.
  http_ = std::make_unique<desk::QtHttpClient>(loop_, service_e2e::trustFile());

  const auto login = fetch(rt::http::get(service_->web() + "/account/login.do?id=e2e_member&pass=e2e-pass-123"));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
  // Shows that the 200 above depends on the password and is not given to every login for this id.
  const auto wrong = fetch(rt::http::get(service_->web() + "/account/login.do?id=e2e_member&pass=wrong-pass"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  // The top page must show 再起動, the profile text saved before the restart in its percent-encoded
  // form.
  EXPECT_NE(body(service_->web() + "/").find("再起動"), std::string::npos);
}

TEST_F(ServiceHttp, OversizedRequestIsRefusedWithAnAnswer) {
  auto big = fetch(rt::http::post(service_->web() + "/account/push_regist", "application/x-www-form-urlencoded",
                                  std::string(5 * 1024 * 1024, 'a')));
  // A connection dropped during the upload would be an error here; the test wants a real HTTP
  // answer to the 5,242,880-byte body.
  ASSERT_TRUE(big) << big.error().describe();
  EXPECT_EQ(big->status, 413);
  // The service still answers afterwards.
  EXPECT_FALSE(body(service_->web() + "/apk/updateQuon.xml").empty());
}

TEST_F(ServiceHttp, RemoteLogBatchReachesTheLogInput) {
  AnswerRecorder http(*http_);
  app::DeploymentSettings settings;
  settings.logHost = service_->web();
  app::ExternalLogger::configure(loop_, http, settings, "jp.lumo.e2e");
  // The three calls differ on purpose: a tagged line, a line with a break in it and a warning.
  // Only the first two should be stored, so a split at the break or a collected warning would both
  // make the final count 3.
  app::ExternalLogger::error("page", "https://h/login?id=m1&pass=secret");
  app::ExternalLogger::error("second line\nwith a break");
  app::ExternalLogger::warn("not collected with the default filter");
  // Waits for the service's answer before anything is shut down, so the batch has arrived when the
  // stored state is read.
  spinUntil([&] { return !http.statuses.empty(); });
  // The logger is static and was configured with the local recorder, so it is shut down before
  // that goes out of scope.
  app::ExternalLogger::shutdown();
  // Comparing the whole list also catches a second batch or a failed request, which would add an
  // entry of its own.
  ASSERT_EQ(http.statuses, std::vector<int>{200}) << "one batch, taken by the service";

  auto state = stoppedState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->logLineCount("jp.lumo.e2e"), 2) << "each error line stored as one line";
}

}  // namespace
