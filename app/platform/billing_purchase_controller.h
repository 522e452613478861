#pragma once
// IPurchaseController over the platform's in-app billing service (rt::billing): buys a
// store product, consumes it so it can be bought again, and hands the store's signed
// purchase record to the service's settlement, which credits the points.
//
// At construction it requests the product list (<webHost>/apk/iap_items_android.json)
// and initialises billing with the settings' storePublicKey; until both have succeeded
// every purchase is ignored. One purchase runs at a time.
//
// The store's events for the product under way: purchase succeeded -> busy indicator,
// restore; already owned -> restore; restored -> consume; consumed -> read the purchase
// details and settle. A failure of any of them releases the lock and hides the
// indicator, without a message or a callback.
//
// Settlement: a JSON POST to <gateway's scheme://host:port>/pelm/_app/AndroidSettlement.do,
// at most 1 + MAX_COUNT_RETRY_BACKEND requests, each with a one-shot timer of
// BACKEND_TIMEOUT_SECONDS. The answer, with all white space removed (whatever the HTTP
// status): "OK" completes with "OK"; "NG" sends the next request, as do a transport error,
// the time-out and any other text under an error status (an error page); "INVALID", or
// any other text under a success status (which has no agreed meaning), completes with
// "ERROR". A timed-out request may still answer: a late "OK" or "INVALID" completes the
// purchase, its other answers and errors are ignored. Completing ends the flow (lock
// released, indicator hidden, the requests still open cancelled), then, once per purchase
// signature, shows MESSAGE_PAYMENT_ERROR for "ERROR" and calls the callback.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "app/platform/ipurchase_controller.h"
#include "app/platform/purchase_item_list.h"
#include "runtime/billing/billing_service.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/net/http/http_client.h"

namespace app {

class BillingPurchaseController final : public IPurchaseController {
 public:
  static constexpr std::string_view URL_ITEM_DETAILS = "/apk/iap_items_android.json";
  static constexpr std::string_view RECEIPT_PATH = "/pelm/_app/AndroidSettlement.do";
  static constexpr std::string_view OWNER_CODE = "16605";
  static constexpr std::string_view APP_CODE = "GppAndroid";
  static constexpr int MAX_COUNT_RETRY_BACKEND = 3;
  static constexpr int BACKEND_TIMEOUT_SECONDS = 10;
  static constexpr std::string_view MESSAGE_PAYMENT_ERROR =
      "決済が正常に完了しなかった可能性があります。ポイントが反映されない場合、お手数ですが事務局にお問い合わせください"
      "。";

  // Settlement answers, compared after white space is removed.
  static constexpr std::string_view ANSWER_OK = "OK";
  static constexpr std::string_view ANSWER_RETRY = "NG";
  static constexpr std::string_view ANSWER_INVALID = "INVALID";

  // `loop`, `client` and `billing` must outlive this object.
  BillingPurchaseController(rt::EventLoop& loop, rt::http::Client& client, rt::billing::BillingService& billing,
                            const DeploymentSettings& settings);
  ~BillingPurchaseController() override;
  BillingPurchaseController(const BillingPurchaseController&) = delete;
  BillingPurchaseController& operator=(const BillingPurchaseController&) = delete;

  void init() override;
  void purchase(std::string_view productId, std::int64_t memberCode) override;
  void setCallback(Callback callback) override;
  std::optional<PurchaseItem> getItemDetail(std::string_view productId) const override;
  void initLock() override;

  const std::string& itemDetailsUrl() const { return itemDetailsUrl_; }
  const std::string& receiptUrl() const { return receiptUrl_; }

 private:
  struct Settlement {
    rt::billing::PurchaseDetails details;
    int attempt = 0;
    rt::http::RequestId current = 0;  // 0 after its time-out
    std::set<rt::http::RequestId> open;
  };

  void onItemDetails(rt::Result<rt::http::Response> result);
  void onBillingInitialised(rt::Status status);
  bool isProductUnderWay(const std::string& productId, std::string_view event) const;
  void onPurchaseSucceeded(const std::string& productId);
  void onAlreadyOwned(const std::string& productId);
  void onRestoreSucceeded();
  void onConsumeSucceeded(const std::string& productId);
  void onStoreFailure(std::string_view step, const rt::Error& error);

  void settle();
  void retry();
  void onSettlementAnswer(rt::http::RequestId id, rt::Result<rt::http::Response> result);
  void onSettlementTimeout();
  void complete(std::string_view result);
  // Releases the lock, hides the busy indicator and drops the settlement under way.
  void endFlow();

  rt::http::Client& client_;
  rt::billing::BillingService& billing_;
  std::string itemDetailsUrl_;
  std::string receiptUrl_;
  rt::http::RequestId itemDetailsRequest_ = 0;

  bool init_ = false;
  bool isLock_ = false;
  std::string item_;
  std::int64_t code_ = 0;
  std::optional<PurchaseItem> itemUnderWay_;
  Callback func_;
  std::optional<PurchaseItemTable> itemDetails_;
  std::map<std::string, std::string> paymentResults_;  // signature -> result

  std::optional<Settlement> settlement_;
  rt::Timer backendTimeout_;
  // Billing events that arrive after destruction find this expired.
  std::shared_ptr<BillingPurchaseController*> self_;
};

}  // namespace app
