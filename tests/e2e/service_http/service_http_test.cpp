// The real service on free loopback ports, fetched with the app's own HTTP client (TLS
// verified against the local test CA) and gateway client, checked as the app reads it.

#include "runtime/net/remoting/gateway_client.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/json.h"
#include "runtime/text/xml.h"
#include "service_fixture.h"

namespace {

class ServiceHttp : public service_e2e::ServiceTest {};

TEST_F(ServiceHttp, DocumentsParseAsTheAppReadsThem) {
  // The update document names the URL set the app loads next.
  auto update = rt::text::parseXml(body(service_->web() + "/apk/updateQuon.xml?d=512.25"));
  ASSERT_TRUE(update) << update.error().describe();
  const auto root = update->document().document_element();
  EXPECT_EQ(rt::text::xmlInt(root, "versionNumber"), 21);
  EXPECT_EQ(rt::text::xmlInt(root, "versionURLSet"), 1);
  EXPECT_EQ(rt::text::xmlText(root, "performerURLType"), "nira");
  const std::string urlSetAddress = rt::text::xmlText(root, "urlSet");
  EXPECT_EQ(urlSetAddress, service_->web() + "/apk/QuonURLSet.json");

  auto urlSet = rt::text::parseJson(body(urlSetAddress));
  ASSERT_TRUE(urlSet) << urlSet.error().describe();
  for (const char* section : {"nira", "tavi"}) {
    const auto* s = rt::text::jsonMember(*urlSet, section);
    ASSERT_NE(s, nullptr) << section;
    EXPECT_EQ(rt::text::jsonString(*s, "_call_topPage"), service_->web() + "/");
    EXPECT_FALSE(rt::text::jsonString(*s, "_notify_chatLoginMem").empty());
  }
  // The pages the URL set names are there.
  const auto* nira = rt::text::jsonMember(*urlSet, "nira");
  EXPECT_NE(body(rt::text::jsonString(*nira, "_call_topPage") + "?webview=android").find("<!DOCTYPE html>"),
            std::string::npos);

  auto products = rt::text::parseJson(body(service_->web() + "/apk/iap_items_android.json"));
  ASSERT_TRUE(products);
  const auto* android = rt::text::jsonMember(*products, "android");
  ASSERT_NE(android, nullptr);
  ASSERT_EQ(android->size(), 4u);
  EXPECT_EQ(rt::text::jsonString((*android)[0], "itemId"), "zoravel_point_356pts");
  EXPECT_EQ(rt::text::jsonInt((*android)[0], "Point"), 356);
  EXPECT_GT(rt::text::jsonInt((*android)[0], "Money"), 0);

  // Stamp catalogue: form variables; a picture is domain + name + ".png" + a cache breaker.
  auto catalogue = rt::text::decodeForm(body(service_->web() + "/pelm/fss/16605/asStampInfo?d=1.5"));
  ASSERT_TRUE(catalogue) << catalogue.error().describe();
  const std::string* domain = rt::text::findFormValue(*catalogue, "domain");
  const std::string* category = rt::text::findFormValue(*catalogue, "category");
  ASSERT_TRUE(domain && category);
  EXPECT_EQ(category->substr(0, 3), "01:");
  const std::string png = body(*domain + "ct01_1.png?d=42.5");
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(body(service_->web() + "/performer/images/p3-101").substr(1, 3), "PNG");
}

TEST_F(ServiceHttp, GatewayAnswersTheAppsGatewayClient) {
  rt::remoting::GatewayClient gateway(loop_, *http_);
  ASSERT_TRUE(gateway.connect(service_->web() + "/pelm/gateway"));
  std::optional<rt::amf0::Value> status, fault;
  gateway.call("jp.rivu.pelm.gateway.FlashWrapper.getPerformerStatus",
               {[&](const rt::amf0::Value& v) { status = v; }, {}}, {rt::amf0::Value(16605), rt::amf0::Value(101)});
  gateway.call("jp.rivu.pelm.gateway.FlashWrapper.noSuchOperation", {{}, [&](const rt::amf0::Value& v) { fault = v; }},
               {rt::amf0::Value(16605)});
  spinUntil([&] { return status && fault; });
  ASSERT_TRUE(status && fault);
  EXPECT_EQ((*status)["performerHandle"].asString(), "はな");
  EXPECT_EQ((*status)["fcs"].asString(), "127.0.0.1:" + std::to_string(service_->rtmpsPort()));
  EXPECT_TRUE((*status)["useSSL"].asBool());
  EXPECT_EQ((*fault)["code"].asString(), "Server.ResourceNotFound");
}

TEST_F(ServiceHttp, StateSurvivesARestart) {
  const auto registered = fetch(rt::http::get(service_->web() +
                                              "/account/login.do?registered=1&handle=%E6%96%B0&id=e2e_member&pass=e2e-pass-123"));
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->status, 200);  // the redirect to the room list is followed
  EXPECT_NE(registered->body.find("新 さん"), std::string::npos);
  const std::string save = service_->web() +
                           "/account/performer/profile_utf8.save?id=hana&pass=hana-demo-101&character=%E5%86%8D%E8%B5%B7%E5%8B%95&d=1";
  EXPECT_EQ(body(save), "true");

  ASSERT_EQ(service_->stop(), 0);
  ASSERT_TRUE(service_->start()) << service_->output();
  http_ = std::make_unique<desk::QtHttpClient>(loop_, service_e2e::trustFile());

  const auto login = fetch(rt::http::get(service_->web() + "/account/login.do?id=e2e_member&pass=e2e-pass-123"));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
  const auto wrong = fetch(rt::http::get(service_->web() + "/account/login.do?id=e2e_member&pass=wrong-pass"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_NE(body(service_->web() + "/").find("再起動"), std::string::npos);
}

TEST_F(ServiceHttp, OversizedRequestIsRefusedWithAnAnswer) {
  auto big = fetch(rt::http::post(service_->web() + "/account/push_regist", "application/x-www-form-urlencoded",
                                  std::string(5 * 1024 * 1024, 'a')));
  ASSERT_TRUE(big) << big.error().describe();
  EXPECT_EQ(big->status, 413);
  // The service still answers afterwards.
  EXPECT_FALSE(body(service_->web() + "/apk/updateQuon.xml").empty());
}

}  // namespace
