/*
 * Drives one store purchase at a time from the buy call through restore and consume to the
 * settlement with the backend. Store events move the flow on while the lock is held; once the
 * purchase details are read, the settlement state takes over and HTTP answers and a timer drive
 * it. Both phases end in endFlow(), which frees the controller for the next purchase. Billing
 * callbacks reach the object through a weak pointer, while HTTP handlers hold a plain pointer and
 * rely on the destructor's cancels.
 */
#include "app/platform/billing_purchase_controller.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/utils/native_util.h"
#include "runtime/core/debug_output.h"

namespace app {
namespace {

// Lets the answer match whatever line ends or padding surround it: " OK\r\n" becomes "OK". Spaces
// inside the text go too.
std::string withoutWhiteSpace(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

// The product list and the billing start-up run side by side and may finish in either order;
// purchase() checks for both.
BillingPurchaseController::BillingPurchaseController(rt::EventLoop& loop, rt::http::Client& client,
                                                     rt::billing::BillingService& billing,
                                                     const DeploymentSettings& settings)
    : client_(client),
      billing_(billing),
      itemDetailsUrl_(addressOn(settings.webHost, URL_ITEM_DETAILS)),
      receiptUrl_(settings.gatewayHost() + std::string(RECEIPT_PATH)),
      backendTimeout_(loop, BACKEND_TIMEOUT_SECONDS * 1000, 1),
      self_(std::make_shared<BillingPurchaseController*>(this)) {
  backendTimeout_.onTick = [this] { onSettlementTimeout(); };
  itemDetailsRequest_ = client_.send(rt::http::get(itemDetailsUrl_), [this](rt::Result<rt::http::Response> result) {
    // Zero marks the request as finished, so the destructor has nothing to cancel.
    itemDetailsRequest_ = 0;
    onItemDetails(std::move(result));
  });
  // The callback holds only a weak pointer: a strong one would keep the pointer cell alive after
  // the controller is gone, and lock() would then hand out a dangling address.
  std::weak_ptr<BillingPurchaseController*> weak = self_;
  billing_.initialise(settings.storePublicKey, [weak](rt::Status status) {
    if (const auto self = weak.lock()) (*self)->onBillingInitialised(std::move(status));
  });
}

BillingPurchaseController::~BillingPurchaseController() {
  if (itemDetailsRequest_ != 0) client_.cancel(itemDetailsRequest_);
  // The settlement handlers capture this, so each request still open must be cancelled before the
  // members go.
  if (settlement_)
    for (const auto id : settlement_->open) client_.cancel(id);
}

void BillingPurchaseController::init() {}

// On each failure the table stays unset and is not requested again, so this controller goes on
// ignoring purchases and getItemDetail() goes on returning nothing.
void BillingPurchaseController::onItemDetails(rt::Result<rt::http::Response> result) {
  if (!result) {
    rt::debugOut("product list not loaded: " + result.error().describe());
    return;
  }
  if (!result->isSuccess()) {
    rt::debugOut("product list not loaded: HTTP " + std::to_string(result->status));
    return;
  }
  auto table = parsePurchaseItemList(result->body);
  if (!table) {
    rt::debugOut("product list unreadable: " + table.error().describe());
    return;
  }
  itemDetails_ = std::move(*table);
}

void BillingPurchaseController::onBillingInitialised(rt::Status status) {
  if (!status) {
    rt::debugOut("store billing not ready: " + status.error().describe());
    return;
  }
  init_ = true;
  std::weak_ptr<BillingPurchaseController*> weak = self_;
  // Turns a member function into a store event handler that does nothing once the controller is
  // gone.
  auto forProduct = [weak](void (BillingPurchaseController::*handler)(const std::string&)) {
    return [weak, handler](const std::string& productId) {
      if (const auto self = weak.lock()) ((*self)->*handler)(productId);
    };
  };
  // The step is kept as a view, so it must outlive the handlers; the string literals passed below
  // do.
  auto failure = [weak](std::string_view step) {
    return [weak, step](const rt::Error& error) {
      if (const auto self = weak.lock()) (*self)->onStoreFailure(step, error);
    };
  };
  billing_.setEvents({
      .purchaseSucceeded = forProduct(&BillingPurchaseController::onPurchaseSucceeded),
      .alreadyOwned = forProduct(&BillingPurchaseController::onAlreadyOwned),
      .purchaseFailed = failure("purchase"),
      .restoreSucceeded =
          [weak] {
            if (const auto self = weak.lock()) (*self)->onRestoreSucceeded();
          },
      .restoreFailed = failure("restore"),
      .consumeSucceeded = forProduct(&BillingPurchaseController::onConsumeSucceeded),
      .consumeFailed = failure("consume"),
  });
}

void BillingPurchaseController::purchase(std::string_view productId, std::int64_t memberCode) {
  // A settlement still running after initLock() keeps its purchase under way.
  if (!init_ || isLock_ || settlement_ || !itemDetails_) {
    rt::debugOut(std::string("purchase ignored: ") + (!init_                   ? "store billing not ready"
                                                      : isLock_ || settlement_ ? "a purchase is under way"
                                                                               : "no product list"));
    return;
  }
  // The lookup comes before the lock is taken, so an unknown product leaves the controller free.
  const auto item = itemDetails_->find(productId);
  if (item == itemDetails_->end()) {
    rt::debugOut("purchase ignored: unknown product " + std::string(productId));
    return;
  }
  // All of the purchase's state is set before the store is called, because its events are matched
  // against item_ and the lock.
  item_ = std::string(productId);
  code_ = memberCode;
  itemUnderWay_ = item->second;
  isLock_ = true;
  billing_.buyOneTimeProduct(item_);
}

void BillingPurchaseController::setCallback(Callback callback) { func_ = std::move(callback); }

std::optional<PurchaseItem> BillingPurchaseController::getItemDetail(std::string_view productId) const {
  if (!itemDetails_) return std::nullopt;
  const auto item = itemDetails_->find(productId);
  if (item == itemDetails_->end()) return std::nullopt;
  return item->second;
}

// Releases the lock only. Before settlement this makes the store's later events for that purchase
// ignored; a settlement already running goes on to its end.
void BillingPurchaseController::initLock() { isLock_ = false; }

// True only in the store phase: lock held, no settlement yet, same product. A second consume event
// during settlement therefore cannot start another settlement.
bool BillingPurchaseController::isProductUnderWay(const std::string& productId, std::string_view event) const {
  if (isLock_ && !settlement_ && productId == item_) return true;
  rt::debugOut("store event ignored (" + std::string(event) + " of " + productId + "): not the purchase under way");
  return false;
}

void BillingPurchaseController::onPurchaseSucceeded(const std::string& productId) {
  if (!isProductUnderWay(productId, "purchase")) return;
  NativeUtil::showLoadingDialog();
  billing_.restore({item_});
}

void BillingPurchaseController::onAlreadyOwned(const std::string& productId) {
  if (!isProductUnderWay(productId, "already owned")) return;
  billing_.restore({item_});
}

void BillingPurchaseController::onRestoreSucceeded() {
  // The restore event names no product, so item_ is compared with itself and only the lock and
  // settlement tests count.
  if (!isProductUnderWay(item_, "restore")) return;
  billing_.consume(item_);
}

void BillingPurchaseController::onConsumeSucceeded(const std::string& productId) {
  if (!isProductUnderWay(productId, "consume")) return;
  // The details carry the receipt and signature that the settlement posts; without them the flow
  // ends like any other store failure.
  auto details = billing_.purchaseDetails(item_);
  if (!details) {
    onStoreFailure("purchase details", rt::makeError("the store has no details of " + item_));
    return;
  }
  Settlement settlement;
  settlement.details = std::move(*details);
  settlement_ = std::move(settlement);
  settle();
}

// Store errors name no product, so the lock alone ties them to the purchase. Once settlement runs
// they are ignored, as the backend then decides.
void BillingPurchaseController::onStoreFailure(std::string_view step, const rt::Error& error) {
  if (!isLock_ || settlement_) return;
  rt::debugOut("store " + std::string(step) + " failed: " + error.describe());
  endFlow();
}

// Sends the request for the current attempt. Attempts 0 to 3 each post once, four requests in all;
// attempt 4 completes with an error instead. The reference s must not be used after complete(),
// which destroys the settlement.
void BillingPurchaseController::settle() {
  auto& s = *settlement_;
  if (s.attempt > MAX_COUNT_RETRY_BACKEND) {
    complete(RESULT_ERROR);
    return;
  }
  const nlohmann::json body = {{"ownerCode", OWNER_CODE},
                               {"memberCode", code_},
                               {"appCode", APP_CODE},
                               {"receipt", s.details.purchaseData},
                               {"signature", s.details.signature}};
  auto request = rt::http::post(receiptUrl_, "application/json", body.dump());
  request.timeoutMs = 0;  // the settlement's own timer decides
  // The handler needs the request's id, which is known only when send() returns, so both share
  // this cell.
  const auto id = std::make_shared<rt::http::RequestId>(0);
  *id = client_.send(std::move(request),
                     [this, id](rt::Result<rt::http::Response> result) { onSettlementAnswer(*id, std::move(result)); });
  s.current = *id;
  // Earlier requests that timed out stay in the set, so their late answers are still recognised.
  s.open.insert(*id);
  // Each request gets its full 10 seconds, whatever the previous one used up.
  backendTimeout_.reset();
  backendTimeout_.start();
}

void BillingPurchaseController::retry() {
  // Stops the old timer first, so it cannot count against the next attempt.
  backendTimeout_.reset();
  ++settlement_->attempt;
  settle();
}

void BillingPurchaseController::onSettlementTimeout() {
  if (!settlement_) return;
  rt::debugOut("settlement request " + std::to_string(settlement_->attempt + 1) + " timed out");
  // With the current id cleared, a late "NG" from this request cannot trigger a second retry
  // beside the one started here.
  settlement_->current = 0;  // its answer may still come; its errors no longer count
  retry();
}

void BillingPurchaseController::onSettlementAnswer(rt::http::RequestId id, rt::Result<rt::http::Response> result) {
  // Removing the id first lets each request be answered once and keeps endFlow() from cancelling
  // the one that has just answered.
  if (!settlement_ || settlement_->open.erase(id) == 0) return;
  // Example: request A times out and B is sent. "NG" from A is then dropped, but "OK" from A
  // completes the purchase and B is cancelled.
  const bool current = id == settlement_->current;
  if (!result) {
    rt::debugOut("settlement request failed: " + result.error().describe());
    if (current) retry();
    return;
  }
  const std::string answer = withoutWhiteSpace(result->body);
  if (answer == ANSWER_OK) {
    complete(RESULT_OK);
  } else if (answer == ANSWER_INVALID) {
    complete(RESULT_ERROR);
  } else if (!current) {
    // A late answer of a request already retried: the retry speaks for it.
  } else if (answer == ANSWER_RETRY) {
    retry();
  } else if (!result->isSuccess()) {
    // An error page of the server or a proxy on the way: a failed request like any other.
    rt::debugOut("settlement request failed: HTTP " + std::to_string(result->status));
    retry();
  } else {
    rt::debugOut("settlement answered an unknown text");
    complete(RESULT_ERROR);
  }
}

void BillingPurchaseController::complete(std::string_view result) {
  // Both are copied because endFlow() destroys the settlement, and a callback that starts a new
  // purchase overwrites itemUnderWay_.
  const rt::billing::PurchaseDetails details = settlement_->details;
  const PurchaseItem item = *itemUnderWay_;
  // Ending the flow before the callback lets the callback call purchase() straight away.
  endFlow();
  // A signature already recorded stops here, with its first result kept. The record lives in
  // memory, so a new controller starts with none.
  if (paymentResults_.contains(details.signature)) return;
  paymentResults_.emplace(details.signature, std::string(result));
  if (result != RESULT_OK) NativeUtil::showSimpleAlert("", MESSAGE_PAYMENT_ERROR);
  if (func_) func_(result, item);
}

// Also runs where no settlement exists, after a store failure, and where the indicator was not
// shown by this class, as on the already-owned path.
void BillingPurchaseController::endFlow() {
  isLock_ = false;
  NativeUtil::finishLoadingDialog();
  backendTimeout_.reset();
  if (settlement_) {
    for (const auto id : settlement_->open) client_.cancel(id);
    settlement_.reset();
  }
}

}  // namespace app
