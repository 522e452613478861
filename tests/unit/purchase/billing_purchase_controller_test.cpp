/*
 * Plays the store, the web host and the settlement gateway against the purchase controller. A
 * purchase passes through buy, restore and consume, driven by store events, and then a POST whose
 * answer ends the flow or causes a retry. The fixture owns the fakes and the virtual loop that the
 * controller works with, so time-outs happen only when a test advances the loop. Parameterised
 * suites cover gateway answers, ignored purchases and store failures. Several tests finish with
 * another purchase, because its arrival at the store shows that the lock was released.
 */
#include "app/platform/billing_purchase_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/utils/native_util.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/fake_http_client.h"
#include "tests/unit/purchase/fake_billing_service.h"

namespace {

using app::BillingPurchaseController;
using app::PurchaseItem;

constexpr const char* kProduct = "zoravel_point_356pts";
constexpr const char* kOtherProduct = "zoravel_point_712pts";
constexpr const char* kProductList = R"({"android": [
  {"itemId": "zoravel_point_356pts", "Point": 356, "Money": 1000},
  {"itemId": "zoravel_point_712pts", "Point": 712, "Money": 2000},
]})";
// Taken from the controller's own limit, so the time-out tests follow when that limit changes.
constexpr rt::TimeMs kTimeoutMs = BillingPurchaseController::BACKEND_TIMEOUT_SECONDS * 1000;

// One call of the controller's callback. The result text is copied into a string because the
// callback only receives a view of it.
struct Result {
  std::string result;
  PurchaseItem item;
};

class PurchaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs must be in place before start() creates a controller, since alerts and
    // indicators are checked through them.
    ASSERT_TRUE(app::NativeUtil::init(dialogs_));
    settings_.webHost = "https://web.example:8443/";
    // Only part of this address survives in the settlement URL: the last segment "gateway" gives
    // way to "_app/AndroidSettlement.do", while host, port and "/pelm/" stay.
    settings_.gatewayUrl = "https://gateway.example:9443/pelm/gateway";
    settings_.storePublicKey = "PUBLICKEY";
    // What the store will return for the product once it is consumed. Each product has its own
    // signature, which matters because a completed signature is not reported twice.
    billing_.details[kProduct] = {kProduct, R"({"orderId":"A-1","productId":"zoravel_point_356pts"})", "SIG-1"};
    billing_.details[kOtherProduct] = {kOtherProduct, R"({"orderId":"A-2","productId":"zoravel_point_712pts"})",
                                       "SIG-2"};
  }
  void TearDown() override {
    // The controller goes first, while the dialogs it may still use are set up. Leaving it to the
    // fixture's destructor would destroy it after the shutdown.
    controller_.reset();
    app::NativeUtil::shutdown();
  }

  // Creates the controller; answers its product list and billing's start when asked to.
  void start(bool answerList = true, rt::Status billingStatus = {}) {
    // Construction already sends the product list request, which is why the list can be answered
    // as the first request sent.
    controller_ = std::make_unique<BillingPurchaseController>(loop_, http_, billing_, settings_);
    controller_->setCallback([this](std::string_view result, const PurchaseItem& item) {
      results_.push_back({std::string(result), item});
    });
    if (answerList) http_.answer(http_.sent().at(0).id, 200, kProductList);
    // An error status here leaves the controller with billing that never became ready, which the
    // ignored purchases rely on.
    billing_.finishInit(std::move(billingStatus));
    loop_.runPending();
  }

  // Runs the store's side of a purchase up to the first settlement request.
  void buyUntilSettlement(const char* product = kProduct) {
    // The order of these events matters: consume is reported only after the restore, and the
    // restore only after the purchase. Details for the product must exist by the consume event, or
    // no settlement is sent.
    controller_->purchase(product, 2001);
    billing_.events.purchaseSucceeded(product);
    billing_.events.restoreSucceeded();
    billing_.events.consumeSucceeded(product);
    loop_.runPending();
  }

  // Picks out the POSTs, which leaves out the GET for the product list. Requests that were
  // answered or timed out stay in the result, so its size counts every attempt and back() is the
  // newest one.
  std::vector<testing_support::FakeHttpClient::Sent> settlementRequests() const {
    std::vector<testing_support::FakeHttpClient::Sent> out;
    for (const auto& s : http_.sent())
      if (s.request.method == "POST") out.push_back(s);
    return out;
  }
  void answerLastSettlement(std::string body, int status = 200) {
    // A failed ASSERT returns from this helper only, not from the test that called it; the test is
    // still marked as failed.
    ASSERT_FALSE(settlementRequests().empty());
    ASSERT_TRUE(http_.answer(settlementRequests().back().id, status, std::move(body)));
    loop_.runPending();
  }

  rt::VirtualLoop loop_;
  // The loop is declared before the fakes built on it, and the controller after everything it is
  // given, so destruction runs in a safe order even without TearDown().
  testing_support::FakeHttpClient http_{loop_};
  testing_support::FakeDialogExtension dialogs_{loop_};
  purchase_test::FakeBillingService billing_;
  app::DeploymentSettings settings_;
  std::unique_ptr<BillingPurchaseController> controller_;
  std::vector<Result> results_;
};

TEST_F(PurchaseTest, LoadsTheListFromTheWebHostAndStartsBillingWithTheStoreKey) {
  start();
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.method, "GET");
  EXPECT_EQ(http_.sent()[0].request.url, "https://web.example:8443/apk/iap_items_android.json");
  EXPECT_EQ(billing_.publicKey, "PUBLICKEY");
  // PurchaseItem takes the money before the points, the reverse of the list's JSON: 1000 is
  // "Money" and 356 is "Point".
  EXPECT_EQ(controller_->getItemDetail(kProduct), PurchaseItem(kProduct, 1000, 356));
  EXPECT_EQ(controller_->getItemDetail("zoravel_point_9pts"), std::nullopt);
}

TEST_F(PurchaseTest, ASuccessfulPurchaseRunsTheStoreChainAndSettlesOnTheGatewayHost) {
  start();
  controller_->purchase(kProduct, 2001);
  EXPECT_EQ(billing_.bought, std::vector<std::string>{kProduct});
  // The indicator is not shown while the store is still handling the purchase; it appears with the
  // purchaseSucceeded event below.
  EXPECT_EQ(dialogs_.indicators().size(), 0u);

  billing_.events.purchaseSucceeded(kProduct);
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 1);
  ASSERT_EQ(billing_.restored.size(), 1u);
  EXPECT_EQ(billing_.restored[0], std::vector<std::string>{kProduct});
  billing_.events.restoreSucceeded();
  EXPECT_EQ(billing_.consumed, std::vector<std::string>{kProduct});
  billing_.events.consumeSucceeded(kProduct);

  // Read without running the loop, so the settlement must be sent from within the consume event
  // itself.
  const auto requests = settlementRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request.url, "https://gateway.example:9443/pelm/_app/AndroidSettlement.do");
  EXPECT_EQ(requests[0].request.contentType, "application/json");
  const auto body = nlohmann::json::parse(requests[0].request.body);
  // The two codes differ in type: ownerCode is a JSON string, while memberCode must be a JSON
  // number.
  EXPECT_EQ(body["ownerCode"], "16605");
  EXPECT_EQ(body["memberCode"], 2001);
  EXPECT_TRUE(body["memberCode"].is_number());
  EXPECT_EQ(body["appCode"], "GppAndroid");
  // The receipt is the store's purchase data as one unchanged string, not a nested object, so it
  // remains the same text that the signature belongs to.
  EXPECT_EQ(body["receipt"], billing_.details[kProduct].purchaseData);
  EXPECT_EQ(body["signature"], "SIG-1");

  answerLastSettlement("OK\r\n");
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].result, "OK");
  EXPECT_EQ(results_[0].item, PurchaseItem(kProduct, 1000, 356));
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  EXPECT_TRUE(dialogs_.alerts().empty());
  controller_->purchase(kOtherProduct, 2001);  // the lock is released
  EXPECT_EQ(billing_.bought.back(), kOtherProduct);
}

TEST_F(PurchaseTest, AnOwnedProductIsRestoredWithoutTheIndicator) {
  start();
  controller_->purchase(kProduct, 2001);
  // An owned product joins the chain at the restore step without a purchaseSucceeded event. The
  // rest of the path is the same, but the indicator stays hidden throughout.
  billing_.events.alreadyOwned(kProduct);
  ASSERT_EQ(billing_.restored.size(), 1u);
  billing_.events.restoreSucceeded();
  billing_.events.consumeSucceeded(kProduct);
  answerLastSettlement("OK");
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].result, "OK");
  EXPECT_TRUE(dialogs_.indicators().empty());
}

// One step of the service's side: an answer text, a transport error or a time-out.
struct Step {
  // The text and status are used for Text alone; the other two kinds ignore them.
  enum Kind { Text, TransportError, Timeout } kind;
  const char* text = "";
  int status = 200;
};

struct SettlementCase {
  const char* name;
  std::vector<Step> steps;
  // Counts all settlement POSTs, the first one included, so a single retry gives 2.
  std::size_t requests;
  const char* result;
};

class Settlements : public PurchaseTest, public ::testing::WithParamInterface<SettlementCase> {};

TEST_P(Settlements, EndWithTheirResultAfterTheirRequests) {
  start();
  buyUntilSettlement();
  // Each step acts on the newest request, so every step after the first depends on the one before
  // it having caused a retry.
  for (const auto& step : GetParam().steps) {
    switch (step.kind) {
      case Step::Text:
        answerLastSettlement(step.text, step.status);
        break;
      case Step::TransportError:
        ASSERT_TRUE(http_.answer(settlementRequests().back().id, rt::makeError("connection reset")));
        loop_.runPending();
        break;
      case Step::Timeout:
        // Advancing by the whole limit lets the newest request expire. It is not answered here, so
        // it can still be open when its retry is sent.
        loop_.advance(kTimeoutMs);
        break;
    }
  }
  loop_.advance(10 * kTimeoutMs);  // nothing more is sent once it has ended
  EXPECT_EQ(settlementRequests().size(), GetParam().requests);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].result, GetParam().result);
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  // Requests that timed out earlier in the flow must be closed as well, not just the one that
  // decided the result.
  EXPECT_EQ(http_.openCount(), 0u);
  if (results_[0].result == "OK") {
    EXPECT_TRUE(dialogs_.alerts().empty());
  } else {
    // However many attempts failed, the member sees one alert, raised when the flow ends.
    ASSERT_EQ(dialogs_.alerts().size(), 1u);
    EXPECT_EQ(dialogs_.alerts()[0].alert.title, "");
    EXPECT_EQ(dialogs_.alerts()[0].alert.message, BillingPurchaseController::MESSAGE_PAYMENT_ERROR);
    EXPECT_EQ(dialogs_.alerts()[0].alert.buttons, std::vector<std::string>{"OK"});
  }
  controller_->purchase(kOtherProduct, 2001);  // the flow ended: the lock is free
  EXPECT_EQ(billing_.bought.back(), kOtherProduct);
}

// Four requests are the most one flow sends: a fourth "NG" or time-out gives "ERROR", and
// different kinds of failure share that count. Whitespace is dropped even inside the text, so " O
// K\t" counts as "OK". Known words outrank the HTTP status: "INVALID" ends the flow under 403 and
// "NG" is retried under 503. For other text the status decides: the page under 502 is retried,
// while the one under 200 ends the flow.
INSTANTIATE_TEST_SUITE_P(
    Answers, Settlements,
    ::testing::Values(
        SettlementCase{"okWithLineBreak", {{Step::Text, "OK\r\n"}}, 1, "OK"},
        SettlementCase{"okWithSpaces", {{Step::Text, " O K\t"}}, 1, "OK"},
        SettlementCase{"invalidAtOnce", {{Step::Text, "INVALID\n"}}, 1, "ERROR"},
        SettlementCase{"invalidAsRefusal", {{Step::Text, "INVALID"}}, 1, "ERROR"},
        SettlementCase{"ngThenOk", {{Step::Text, "NG"}, {Step::Text, "OK"}}, 2, "OK"},
        SettlementCase{"ngFourTimes",
                       {{Step::Text, "NG"}, {Step::Text, "NG\n"}, {Step::Text, "NG"}, {Step::Text, "NG"}},
                       4,
                       "ERROR"},
        SettlementCase{"transportErrorThenOk", {{Step::TransportError}, {Step::Text, "OK"}}, 2, "OK"},
        SettlementCase{"mixedFailuresThenOk",
                       {{Step::TransportError}, {Step::Timeout}, {Step::Text, "NG"}, {Step::Text, "OK"}},
                       4,
                       "OK"},
        SettlementCase{
            "fourTimeOuts", {{Step::Timeout}, {Step::Timeout}, {Step::Timeout}, {Step::Timeout}}, 4, "ERROR"},
        SettlementCase{"refusalUnderAnErrorStatus", {{Step::Text, "INVALID", 403}}, 1, "ERROR"},
        SettlementCase{"retryUnderAnErrorStatus", {{Step::Text, "NG", 503}, {Step::Text, "OK"}}, 2, "OK"},
        SettlementCase{
            "errorPageIsRetried", {{Step::Text, "<html>Bad Gateway</html>", 502}, {Step::Text, "OK"}}, 2, "OK"},
        SettlementCase{"unknownAnswerEndsTheFlow", {{Step::Text, "<html>busy</html>"}}, 1, "ERROR"},
        SettlementCase{"emptyAnswerEndsTheFlow", {{Step::Text, "\r\n"}}, 1, "ERROR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseTest, AnAnswerBeforeTheTimeLimitIsNotRetried) {
  start();
  buyUntilSettlement();
  // One millisecond short of the limit, so the request is still the first and only one.
  loop_.advance(kTimeoutMs - 1);
  EXPECT_EQ(settlementRequests().size(), 1u);
  answerLastSettlement("OK");
  // Passes the moment when the limit would have expired; the answer must have disarmed it, or a
  // second request would appear.
  loop_.advance(10 * kTimeoutMs);
  EXPECT_EQ(settlementRequests().size(), 1u);
  EXPECT_EQ(results_.size(), 1u);
}

TEST_F(PurchaseTest, ALateOkOfATimedOutRequestCompletesOnceAndEndsTheRetry) {
  start();
  buyUntilSettlement();
  // The id is kept because after the time-out the newest request is the retry, and
  // answerLastSettlement() would reach that one instead.
  const auto first = settlementRequests()[0].id;
  loop_.advance(kTimeoutMs);
  ASSERT_EQ(settlementRequests().size(), 2u);
  // The answer is accepted, which shows that a time-out leaves the old request open beside its
  // retry.
  ASSERT_TRUE(http_.answer(first, 200, "OK"));
  loop_.runPending();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].result, "OK");
  EXPECT_EQ(http_.openCount(), 0u) << "the retry under way is cancelled";
  loop_.advance(10 * kTimeoutMs);
  EXPECT_EQ(settlementRequests().size(), 2u);
  EXPECT_EQ(results_.size(), 1u);
  EXPECT_TRUE(dialogs_.alerts().empty());
}

TEST_F(PurchaseTest, LateFailuresOfATimedOutRequestDoNotStartAnotherRetry) {
  start();
  buyUntilSettlement();
  const auto first = settlementRequests()[0].id;
  loop_.advance(kTimeoutMs);
  ASSERT_TRUE(http_.answer(first, 200, "NG"));
  loop_.runPending();
  // The time-out has already started the retry for this attempt, so the late "NG" must not start a
  // third request or end the flow. The result still depends on the second request.
  EXPECT_EQ(settlementRequests().size(), 2u);
  EXPECT_TRUE(results_.empty());
  answerLastSettlement("OK");
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].result, "OK");
}

TEST_F(PurchaseTest, ThePurchaseOfAnAlreadyCompletedSignatureReportsNothingAgain) {
  start();
  buyUntilSettlement();
  answerLastSettlement("OK");
  // The details are unchanged, so this settlement carries "SIG-1" again, the signature that "OK"
  // has just completed.
  buyUntilSettlement();  // the store hands back the same signed purchase
  answerLastSettlement("INVALID");
  // "INVALID" would normally report "ERROR" and raise an alert. For a completed signature both are
  // left out, so the one result is the earlier "OK".
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_TRUE(dialogs_.alerts().empty());
  controller_->purchase(kOtherProduct, 2001);  // but its flow ended
  EXPECT_EQ(billing_.bought.back(), kOtherProduct);
}

// The first two flags are the conditions for buying at all: a loaded list and billing that is
// ready. The last one starts a purchase of kOtherProduct beforehand, so that the lock is held.
struct IgnoredPurchase {
  const char* name;
  bool answerList;
  bool billingReady;
  const char* product;
  bool oneUnderWay;
};

class IgnoredPurchases : public PurchaseTest, public ::testing::WithParamInterface<IgnoredPurchase> {};

TEST_P(IgnoredPurchases, StartNothing) {
  const auto& c = GetParam();
  start(c.answerList, c.billingReady ? rt::Status() : rt::Status(rt::makeError("no store")));
  if (c.oneUnderWay) {
    controller_->purchase(kOtherProduct, 2001);
    // Forgets the purchase that took the lock, so the check below sees only what the second call
    // did.
    billing_.bought.clear();
  }
  controller_->purchase(c.product, 2001);
  EXPECT_TRUE(billing_.bought.empty());
}

// In "sameUnderWay" the product is kOtherProduct because that is the one the test starts first;
// asking again for the same product is ignored just like asking for a different one.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredPurchases,
                         ::testing::Values(IgnoredPurchase{"beforeTheListLoaded", false, true, kProduct, false},
                                           IgnoredPurchase{"billingFailed", true, false, kProduct, false},
                                           IgnoredPurchase{"unknownProduct", true, true, "zoravel_point_1pts", false},
                                           IgnoredPurchase{"anotherUnderWay", true, true, kProduct, true},
                                           IgnoredPurchase{"sameUnderWay", true, true, kOtherProduct, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseTest, AFailedProductListIsNotRetried) {
  // Set up by hand because start() can only answer the list successfully or not at all. Billing
  // does become ready here, so the missing list alone must stop the purchase.
  controller_ = std::make_unique<BillingPurchaseController>(loop_, http_, billing_, settings_);
  http_.answer(http_.sent().at(0).id, 500, "oops");
  billing_.finishInit({});
  loop_.advance(60'000);
  EXPECT_EQ(http_.sent().size(), 1u);
  controller_->purchase(kProduct, 2001);
  EXPECT_TRUE(billing_.bought.empty());
}

// The steps in the order the flow reaches them. Details stands for a consume that succeeds
// although the store has no purchase data to settle with.
enum class FailingStep { Purchase, Restore, Consume, Details };

struct StoreFailure {
  const char* name;
  FailingStep step;
};

class StoreFailures : public PurchaseTest, public ::testing::WithParamInterface<StoreFailure> {};

TEST_P(StoreFailures, ReleaseTheLockAndHideTheIndicatorSilently) {
  start();
  controller_->purchase(kProduct, 2001);
  const auto failed = rt::makeError("store said no");
  // Each later failure first needs the earlier steps to succeed, hence the nesting: a failed
  // consume, for instance, follows a successful purchase and restore.
  if (GetParam().step == FailingStep::Purchase) {
    billing_.events.purchaseFailed(failed);
  } else {
    billing_.events.purchaseSucceeded(kProduct);
    if (GetParam().step == FailingStep::Restore) {
      billing_.events.restoreFailed(failed);
    } else {
      billing_.events.restoreSucceeded();
      if (GetParam().step == FailingStep::Consume) {
        billing_.events.consumeFailed(failed);
      } else {
        // Emptied before the consume event, because the controller asks for the details in
        // response to it. Without them there is no receipt or signature to send.
        billing_.details.clear();
        billing_.events.consumeSucceeded(kProduct);
      }
    }
  }
  loop_.runPending();
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  EXPECT_TRUE(dialogs_.alerts().empty());
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(settlementRequests().empty());
  controller_->purchase(kProduct, 2001);  // the member can start again
  // Two entries for the same product: the first attempt and the one made after the failure.
  EXPECT_EQ(billing_.bought.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreFailures,
                         ::testing::Values(StoreFailure{"purchase", FailingStep::Purchase},
                                           StoreFailure{"restore", FailingStep::Restore},
                                           StoreFailure{"consume", FailingStep::Consume},
                                           StoreFailure{"noDetails", FailingStep::Details}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseTest, EventsOfAnotherProductAreIgnored) {
  start();
  controller_->purchase(kProduct, 2001);
  // The purchase under way is for kProduct, so neither event may move it on: no restore, no
  // settlement and no indicator.
  billing_.events.purchaseSucceeded(kOtherProduct);
  billing_.events.consumeSucceeded(kOtherProduct);
  EXPECT_TRUE(billing_.restored.empty());
  EXPECT_TRUE(settlementRequests().empty());
  EXPECT_TRUE(dialogs_.indicators().empty());
}

TEST_F(PurchaseTest, InitLockReleasesTheLock) {
  start();
  controller_->purchase(kProduct, 2001);
  // The store has not answered the first purchase yet; the lock is released without any event from
  // it.
  controller_->initLock();
  controller_->purchase(kOtherProduct, 2001);
  EXPECT_EQ(billing_.bought, (std::vector<std::string>{kProduct, kOtherProduct}));
}

TEST_F(PurchaseTest, ASettlementUnderWayKeepsItsPurchaseAfterInitLock) {
  start();
  buyUntilSettlement();
  controller_->initLock();
  controller_->purchase(kOtherProduct, 2001);
  // Unlike a purchase still waiting for the store, a settlement under way keeps blocking new ones
  // after initLock(). Otherwise its answer could be reported for the wrong product.
  EXPECT_EQ(billing_.bought, std::vector<std::string>{kProduct});
  answerLastSettlement("OK");
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].item.id, kProduct);
}

TEST_F(PurchaseTest, DestructionCancelsTheSettlementUnderWay) {
  start();
  buyUntilSettlement();
  ASSERT_EQ(http_.openCount(), 1u);
  controller_.reset();
  EXPECT_EQ(http_.openCount(), 0u);
  // Runs past the time limits of the settlement that was under way, so a timer outliving the
  // controller would show up here.
  loop_.advance(10 * kTimeoutMs);
  EXPECT_TRUE(results_.empty());
}

}  // namespace
