#pragma once
// The desktop's in-app billing: a local stand-in of the device store, since a desktop has
// no app store. A purchase makes the store's purchase data (JSON: orderId, packageName,
// productId, purchaseTime, purchaseState, purchaseToken, quantity) and signs it
// SHA1withRSA with the signing key file; the signature is checked against the public key
// billing was initialised with, as the billing service checks what it hands the app.
//
// Owned (bought, not yet consumed) purchases are kept in the named local store
// "lumo.billing", flushed before the purchase is reported, so a product bought before a
// crash is still owned afterwards and buying it again reports "already owned" until it
// is consumed. Every outcome arrives as an event on the loop.
//
// With a dialog extension, each purchase is first confirmed in an alert (cancel -> the
// purchase fails); without one (scripted runs) it is bought at once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "desktop/billing/store_signing_keys.h"
#include "runtime/billing/billing_service.h"
#include "runtime/core/event_loop.h"
#include "runtime/store/store.h"
#include "runtime/ui/dialog_extension.h"

namespace desk {

class LocalStoreBilling final : public rt::billing::BillingService {
 public:
  static constexpr std::string_view STORE_NAME = "lumo.billing";
  static constexpr std::string_view OWNED_KEY = "owned";  // list of product ids
  static constexpr std::string_view DATA_KEY_PREFIX = "data.";
  static constexpr std::string_view SIGNATURE_KEY_PREFIX = "signature.";
  static constexpr std::string_view PACKAGE_NAME = "app.lumo.chat";
  static constexpr std::string_view CONFIRM_TITLE = "購入の確認（ローカルストア）";
  static constexpr std::string_view CONFIRM_BUTTON = "購入する";
  static constexpr std::string_view CANCEL_BUTTON = "キャンセル";

  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch

  // `loop` (and `confirmations`, when given) must outlive this object.
  LocalStoreBilling(rt::EventLoop& loop, rt::store::StoreFolder folder, std::string signingKeyFile,
                    rt::ui::DialogExtension* confirmations = nullptr, Clock clock = {});
  ~LocalStoreBilling() override;
  LocalStoreBilling(const LocalStoreBilling&) = delete;
  LocalStoreBilling& operator=(const LocalStoreBilling&) = delete;

  void initialise(std::string_view publicKeyBase64, std::function<void(rt::Status)> done) override;
  void setEvents(rt::billing::BillingEvents events) override;
  void buyOneTimeProduct(std::string_view productId) override;
  void restore(std::vector<std::string> productIds) override;
  void consume(std::string_view productId) override;
  std::optional<rt::billing::PurchaseDetails> purchaseDetails(std::string_view productId) const override;

 private:
  void buy(const std::string& productId);
  rt::Result<rt::billing::PurchaseDetails> makePurchase(const std::string& productId) const;
  // Runs `event` as a task of the loop (cancelled if this object goes first).
  void emit(std::function<void()> event);
  void fail(rt::billing::FailureEvent rt::billing::BillingEvents::*event, std::string message);

  rt::EventLoop& loop_;
  rt::store::StoreFolder folder_;
  std::string signingKeyFile_;
  rt::ui::DialogExtension* confirmations_;
  Clock clock_;
  std::optional<StoreSigningKeys> keys_;
  rt::billing::BillingEvents events_;
  std::map<std::string, rt::billing::PurchaseDetails, std::less<>> details_;
  std::set<rt::TaskId> pending_;
  // Confirmation answers that arrive after destruction find this expired.
  std::shared_ptr<LocalStoreBilling*> self_;
};

}  // namespace desk
