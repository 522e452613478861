/*
 * Plays the part of a billing service on the desktop: it signs purchases with a local key and
 * keeps them in a named local store. initialise() must load the keys before anything can be bought
 * or restored. A purchase runs from buyOneTimeProduct(), through a confirmation dialog if there is
 * one, to buy(), which signs it, writes it to disk and only then reports it. Outcomes reach the
 * app as callbacks posted to the event loop. buy() and restore() also fill the in-memory details
 * that purchaseDetails() reads.
 */
#include "desktop/billing/local_store_billing.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "runtime/core/debug_output.h"

namespace desk {
namespace {

// Gives two digits per byte, high half first, so 0xA7 becomes "a7" and 32 bytes become 64
// characters. An empty result means the random generator failed, and makePurchase() turns that
// into an error.
std::string randomHex(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return {};
  std::string text;
  // Read as unsigned char because a plain char may be signed, and a byte above 0x7F would then
  // give a negative index into the digits.
  for (unsigned char c : raw) {
    text += kDigits[c >> 4];
    text += kDigits[c & 0xF];
  }
  return text;
}

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The signed text and its signature sit under separate keys for each product. buy() writes the
// pair, restore() reads it and consume() removes it.
std::string dataKey(std::string_view productId) {
  return std::string(LocalStoreBilling::DATA_KEY_PREFIX) + std::string(productId);
}
std::string signatureKey(std::string_view productId) {
  return std::string(LocalStoreBilling::SIGNATURE_KEY_PREFIX) + std::string(productId);
}

}  // namespace

// Without a confirmations dialog purchases go through unasked, and an empty clock is replaced by
// the system's. self_ is a shared pointer to this object's address; dialog callbacks keep a weak
// copy of it to find out whether the object still exists.
LocalStoreBilling::LocalStoreBilling(rt::EventLoop& loop, rt::store::StoreFolder folder, std::string signingKeyFile,
                                     rt::ui::DialogExtension* confirmations, Clock clock)
    : loop_(loop),
      folder_(std::move(folder)),
      signingKeyFile_(std::move(signingKeyFile)),
      confirmations_(confirmations),
      clock_(clock ? std::move(clock) : Clock(wallClockMs)),
      self_(std::make_shared<LocalStoreBilling*>(this)) {}

LocalStoreBilling::~LocalStoreBilling() {
  // Posted tasks hold a plain this, so those that have not run are cancelled here.
  for (const auto id : pending_) loop_.cancel(id);
}

// Runs an event later on the loop and keeps its task id until then. The id sits in shared memory
// because the task has to erase it, yet post() returns it only after the task has been built.
void LocalStoreBilling::emit(std::function<void()> event) {
  const auto id = std::make_shared<rt::TaskId>(0);
  *id = loop_.post([this, id, event = std::move(event)] {
    pending_.erase(*id);
    event();
  });
  pending_.insert(*id);
}

// The member pointer picks which failure callback to use, so purchases, restores and consumes
// share this path. The message is logged at once, but the callback is looked up when the task
// runs, so a setEvents() call in between takes effect, and an unset callback is skipped.
void LocalStoreBilling::fail(rt::billing::FailureEvent rt::billing::BillingEvents::*event, std::string message) {
  rt::debugOut("local store: " + message);
  emit([this, event, message = std::move(message)] {
    if (events_.*event) (events_.*event)(rt::makeError(message));
  });
}

void LocalStoreBilling::initialise(std::string_view publicKeyBase64, std::function<void(rt::Status)> done) {
  auto keys = StoreSigningKeys::load(signingKeyFile_, publicKeyBase64);
  // Stays a success unless loading fails. A failed load leaves keys_ untouched, so keys from an
  // earlier successful call remain in use.
  rt::Status status;
  if (keys)
    keys_ = std::move(*keys);
  else
    status = keys.error();
  emit([done = std::move(done), status = std::move(status)] {
    if (done) done(status);
  });
}

void LocalStoreBilling::setEvents(rt::billing::BillingEvents events) { events_ = std::move(events); }

void LocalStoreBilling::buyOneTimeProduct(std::string_view productId) {
  if (!keys_) {
    fail(&rt::billing::BillingEvents::purchaseFailed, "billing is not initialised");
    return;
  }
  auto store = folder_.open(STORE_NAME);
  if (!store) {
    fail(&rt::billing::BillingEvents::purchaseFailed, "store unavailable: " + store.error().describe());
    return;
  }
  const auto owned = store->textList(OWNED_KEY).value_or(rt::store::TextList{});
  // A product already in the list ends in alreadyOwned, not in purchaseFailed, and no dialog is
  // shown.
  if (std::find(owned.begin(), owned.end(), productId) != owned.end()) {
    emit([this, id = std::string(productId)] {
      if (events_.alreadyOwned) events_.alreadyOwned(id);
    });
    return;
  }
  if (confirmations_ == nullptr) {
    buy(std::string(productId));
    return;
  }
  // The dialog may be answered after this object is gone. The weak pointer then no longer locks
  // and the answer is dropped.
  std::weak_ptr<LocalStoreBilling*> weak = self_;
  confirmations_->showAlert(
      {std::string(CONFIRM_TITLE), std::string(productId), {std::string(CANCEL_BUTTON), std::string(CONFIRM_BUTTON)}},
      [weak, id = std::string(productId)](int answer) {
        const auto self = weak.lock();
        if (!self) return;
        // The answer is the button's position in the list above: 0 is cancel and 1 is confirm.
        // Anything but 1 counts as cancelled.
        if (answer == 1)
          (*self)->buy(id);
        else
          (*self)->fail(&rt::billing::BillingEvents::purchaseFailed, "purchase of " + id + " cancelled");
      });
}

// Builds the purchase as JSON text and signs exactly that text. The same string is verified,
// stored and handed to the app; writing the JSON out again could change its bytes and break the
// signature. It dereferences keys_, so callers must have made sure the keys are loaded.
rt::Result<rt::billing::PurchaseDetails> LocalStoreBilling::makePurchase(const std::string& productId) const {
  const std::string token = randomHex(32);
  const std::string order = randomHex(10);
  if (token.empty() || order.empty()) return rt::makeError("no random bytes for the purchase token");
  // The ordered variant keeps the fields in the order written here, where the plain json type
  // would sort them by name.
  const nlohmann::ordered_json purchase = {
      {"orderId", "LUMO." + order}, {"packageName", PACKAGE_NAME}, {"productId", productId}, {"purchaseTime", clock_()},
      {"purchaseState", 0},         {"purchaseToken", token},      {"quantity", 1}};
  rt::billing::PurchaseDetails details{productId, purchase.dump(), {}};
  auto signature = keys_->sign(details.purchaseData);
  if (!signature) return signature.error();
  details.signature = std::move(*signature);
  // The billing service's own check: a purchase whose signature does not verify against
  // the app's key never reaches the app.
  if (!keys_->verify(details.purchaseData, details.signature))
    return rt::makeError("the purchase signature does not verify against the store public key");
  return details;
}

void LocalStoreBilling::buy(const std::string& productId) {
  // Made before the store is opened, so a signing failure changes nothing on disk.
  auto details = makePurchase(productId);
  if (!details) {
    fail(&rt::billing::BillingEvents::purchaseFailed, details.error().describe());
    return;
  }
  auto store = folder_.open(STORE_NAME);
  if (!store) {
    fail(&rt::billing::BillingEvents::purchaseFailed, "store unavailable: " + store.error().describe());
    return;
  }
  auto owned = store->textList(OWNED_KEY).value_or(rt::store::TextList{});
  owned.push_back(productId);
  store->setTextList(std::string(OWNED_KEY), std::move(owned));
  store->setText(dataKey(productId), details->purchaseData);
  store->setText(signatureKey(productId), details->signature);
  // Owned only once it is on disk, so a crash cannot lose a purchase the app was told of.
  if (auto flushed = store->flush(); !flushed) {
    fail(&rt::billing::BillingEvents::purchaseFailed, "purchase not kept: " + flushed.error().describe());
    return;
  }
  // Reached only after a successful flush, so purchaseDetails() does not learn of a purchase whose
  // flush failed.
  details_.insert_or_assign(productId, std::move(*details));
  emit([this, productId] {
    if (events_.purchaseSucceeded) events_.purchaseSucceeded(productId);
  });
}

// Loads the kept purchases for the requested products. Products that are not owned, or whose
// signature does not verify, are left out without failing the call, so restoreSucceeded can arrive
// with nothing restored; the app has to ask purchaseDetails() for each product.
void LocalStoreBilling::restore(std::vector<std::string> productIds) {
  auto store = folder_.open(STORE_NAME);
  if (!store || !keys_) {
    // The missing keys are tested first, so store.error() is read only when the store is what
    // failed.
    fail(&rt::billing::BillingEvents::restoreFailed,
         !keys_ ? "billing is not initialised" : "store unavailable: " + store.error().describe());
    return;
  }
  const auto owned = store->textList(OWNED_KEY).value_or(rt::store::TextList{});
  for (const auto& id : productIds) {
    if (std::find(owned.begin(), owned.end(), id) == owned.end()) continue;
    rt::billing::PurchaseDetails details{id, store->text(dataKey(id)).value_or(""),
                                         store->text(signatureKey(id)).value_or("")};
    if (!keys_->verify(details.purchaseData, details.signature)) {
      rt::debugOut("local store: the kept purchase of " + id + " does not verify; left out");
      continue;
    }
    details_.insert_or_assign(id, std::move(details));
  }
  emit([this] {
    if (events_.restoreSucceeded) events_.restoreSucceeded();
  });
}

// Gives up ownership so that the product can be bought again. It needs no keys, because nothing is
// signed or verified here.
void LocalStoreBilling::consume(std::string_view productId) {
  auto store = folder_.open(STORE_NAME);
  if (!store) {
    fail(&rt::billing::BillingEvents::consumeFailed, "store unavailable: " + store.error().describe());
    return;
  }
  auto owned = store->textList(OWNED_KEY).value_or(rt::store::TextList{});
  const auto it = std::find(owned.begin(), owned.end(), productId);
  if (it == owned.end()) {
    fail(&rt::billing::BillingEvents::consumeFailed, std::string(productId) + " is not owned");
    return;
  }
  owned.erase(it);
  store->setTextList(std::string(OWNED_KEY), std::move(owned));
  store->remove(dataKey(productId));
  store->remove(signatureKey(productId));
  // Success is reported only once the removal is on disk; a failed flush ends in consumeFailed.
  if (auto flushed = store->flush(); !flushed) {
    fail(&rt::billing::BillingEvents::consumeFailed, "consume not kept: " + flushed.error().describe());
    return;
  }
  emit([this, id = std::string(productId)] {
    if (events_.consumeSucceeded) events_.consumeSucceeded(id);
  });
}

// Looks only in memory: a product owned on disk gives nothing until this object has bought or
// restored it.
std::optional<rt::billing::PurchaseDetails> LocalStoreBilling::purchaseDetails(std::string_view productId) const {
  const auto it = details_.find(productId);
  if (it == details_.end()) return std::nullopt;
  return it->second;
}

}  // namespace desk
