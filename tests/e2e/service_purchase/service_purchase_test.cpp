// Store purchases end to end: the app's purchase controller over the desktop's local
// stand-in store, settled by the real service, which credits the member's points.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/billing_purchase_controller.h"
#include "app/utils/native_util.h"
#include "desktop/billing/local_store_billing.h"
#include "tests/e2e/service_support/service_fixture.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/test_store_key.h"

namespace {

using app::BillingPurchaseController;

// The product and the member every test here uses; the 356 in the checks below is what one
// purchase of this product credits.
constexpr const char* kProduct = "zoravel_point_356pts";
constexpr std::int64_t kMemberCode = 2001;  // the demo member "taro"

// Hands the app the store's purchases with one signature character changed.
class TamperingBilling final : public rt::billing::BillingService {
 public:
  explicit TamperingBilling(rt::billing::BillingService& real) : real_(real) {}
  void initialise(std::string_view key, std::function<void(rt::Status)> done) override {
    real_.initialise(key, std::move(done));
  }
  void setEvents(rt::billing::BillingEvents events) override { real_.setEvents(std::move(events)); }
  void buyOneTimeProduct(std::string_view id) override { real_.buyOneTimeProduct(id); }
  void restore(std::vector<std::string> ids) override { real_.restore(std::move(ids)); }
  void consume(std::string_view id) override { real_.consume(id); }
  std::optional<rt::billing::PurchaseDetails> purchaseDetails(std::string_view id) const override {
    auto details = real_.purchaseDetails(id);
    // 'A' becomes 'B' and anything else becomes 'A', so the first character always differs from
    // the real one while the length stays the same. An empty signature is passed on as it is,
    // since it has no character to swap.
    if (details && !details->signature.empty()) details->signature[0] = details->signature[0] == 'A' ? 'B' : 'A';
    return details;
  }

 private:
  rt::billing::BillingService& real_;
};

// Store, app and service share one key pair: the billing gets the private key file, the app
// settings and the service get the public half. dir_ is shared as well, holding the key, the
// store's folder and the service's data.
class ServicePurchase : public service_e2e::ServiceTest {
 protected:
  // Replaces the base SetUp instead of calling it, because start() writes the settings file the
  // service is launched with. The key has to be set before that; the base version would start a
  // service without one.
  void SetUp() override {
    key_ = testing_support::makeTestStoreKey((dir_.path() / "store.key").string());
    ASSERT_FALSE(key_.publicKeyBase64.empty());
    service_ = std::make_unique<service_e2e::ServiceProcess>(dir_.path().string());
    service_->setStorePublicKey(key_.publicKeyBase64);
    ASSERT_TRUE(service_->start()) << service_->output();
    http_ = std::make_unique<desk::QtHttpClient>(loop_, service_e2e::trustFile());
    ASSERT_TRUE(app::NativeUtil::init(dialogs_));
    // web() carries the port that start() read back, so these addresses can be built only once the
    // service is up.
    settings_.webHost = service_->web();
    settings_.gatewayUrl = service_->web() + "/pelm/gateway";
    settings_.storePublicKey = key_.publicKeyBase64;
    billing_ =
        std::make_unique<desk::LocalStoreBilling>(loop_, rt::store::StoreFolder(dir_.path()), key_.privateKeyFile);
  }
  void TearDown() override {
    // The controller was built over the HTTP client and reports to this fixture, so it goes first,
    // before the dialogs are shut down and the base class stops the service.
    controller_.reset();
    app::NativeUtil::shutdown();
    ServiceTest::TearDown();
  }

  void startController(rt::billing::BillingService& billing) {
    controller_ = std::make_unique<BillingPurchaseController>(loop_, *http_, billing, settings_);
    controller_->setCallback(
        [this](std::string_view result, const app::PurchaseItem&) { results_.emplace_back(result); });
    // spinUntil gives up silently after 20 s, so returning from here does not prove that the
    // product details arrived.
    spinUntil([&] { return controller_->getItemDetail(kProduct).has_value(); });
  }
  // Buys the product and waits for the callback; the result, or "" without one.
  std::string buy() {
    // results_ keeps growing over several buys; comparing with the earlier size tells this
    // purchase's callback from the last one's, even when both say "OK".
    const auto before = results_.size();
    controller_->purchase(kProduct, kMemberCode);
    spinUntil([&] { return results_.size() > before; });
    return results_.size() > before ? results_.back() : std::string();
  }
  // The member's points as his room list shows them after a login.
  std::optional<long> points() {
    const std::string page = body(service_->web() + "/account/login.do?id=taro&pass=taro-demo-2001");
    const std::string mark = "保有ポイント <strong>";
    const auto at = page.find(mark);
    if (at == std::string::npos) return std::nullopt;
    // stol stops at the first character that is no digit, so "1356</strong>" yields 1356.
    return std::stol(page.substr(at + mark.size()));
  }

  testing_support::TestStoreKey key_;
  testing_support::FakeDialogExtension dialogs_{loop_};
  app::DeploymentSettings settings_;
  std::unique_ptr<desk::LocalStoreBilling> billing_;
  std::unique_ptr<BillingPurchaseController> controller_;
  std::vector<std::string> results_;
};

TEST_F(ServicePurchase, BuyingCreditsTheProductsPointsAndWorksAgainAfterConsume) {
  startController(*billing_);
  ASSERT_EQ(controller_->getItemDetail(kProduct), app::PurchaseItem(kProduct, 1000, 356));
  const auto before = points();
  ASSERT_TRUE(before);

  EXPECT_EQ(buy(), "OK");
  EXPECT_EQ(points(), *before + 356);
  EXPECT_EQ(buy(), "OK");
  EXPECT_EQ(points(), *before + 2 * 356);
  EXPECT_TRUE(dialogs_.alerts().empty());
  EXPECT_EQ(dialogs_.indicators().size(), 2u);
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
}

TEST_F(ServicePurchase, APurchaseLeftUnconsumedByACrashIsSettledByTheNextBuy) {
  {
    // The store took the money, then the app ended before it consumed the product.
    desk::LocalStoreBilling crashed(loop_, rt::store::StoreFolder(dir_.path()), key_.privateKeyFile);
    std::optional<rt::Status> ready;
    bool bought = false;
    crashed.initialise(key_.publicKeyBase64, [&](rt::Status s) { ready = std::move(s); });
    rt::billing::BillingEvents events;
    events.purchaseSucceeded = [&](const std::string&) { bought = true; };
    crashed.setEvents(std::move(events));
    spinUntil([&] { return ready.has_value(); });
    // No consume() follows, and the scope ends with the purchase still recorded in dir_, the same
    // folder billing_ works on.
    crashed.buyOneTimeProduct(kProduct);
    spinUntil([&] { return bought; });
    ASSERT_TRUE(bought);
  }
  startController(*billing_);
  // Read after the controller has started and before buy(), so the credit measured below is the
  // one that buy() brings about.
  const auto before = points();
  ASSERT_TRUE(before);

  EXPECT_EQ(buy(), "OK");
  // 356 and not 712: the call settles the purchase already paid for and does not make a second
  // one.
  EXPECT_EQ(points(), *before + 356);
  EXPECT_TRUE(dialogs_.indicators().empty()) << "an owned product goes straight to restore";
  EXPECT_EQ(buy(), "OK");  // consumed now: a fresh purchase
  EXPECT_EQ(points(), *before + 2 * 356);
}

TEST_F(ServicePurchase, ATamperedSignatureIsRefusedWithThePaymentErrorAlert) {
  TamperingBilling tampering(*billing_);
  startController(tampering);
  const auto before = points();
  ASSERT_TRUE(before);

  EXPECT_EQ(buy(), "ERROR");
  ASSERT_EQ(dialogs_.alerts().size(), 1u);
  EXPECT_EQ(dialogs_.alerts()[0].alert.message, BillingPurchaseController::MESSAGE_PAYMENT_ERROR);
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  // A refused purchase must leave the balance alone, not merely show the alert.
  EXPECT_EQ(points(), *before);
}

}  // namespace
