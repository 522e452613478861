#pragma once
// The device store's in-app billing as the app uses it, by role: initialise with the app's
// public key, buy a product as a one-time in-app product, restore (query the owned
// purchases of some products), consume a product, read a product's purchase details.
// Outcomes arrive as events on the event loop, through the handlers the app installs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace rt::billing {

// A purchase as the store signed it.
struct PurchaseDetails {
  std::string productId;
  // The purchase's JSON text exactly as signed.
  std::string purchaseData;
  // The store's signature of purchaseData, Base64.
  std::string signature;
};

using ProductEvent = std::function<void(const std::string& productId)>;
using FailureEvent = std::function<void(const Error& error)>;

struct BillingEvents {
  ProductEvent purchaseSucceeded;
  // The product is owned already: an earlier purchase was never consumed.
  ProductEvent alreadyOwned;
  FailureEvent purchaseFailed;  // also when the user cancelled
  std::function<void()> restoreSucceeded;
  FailureEvent restoreFailed;
  ProductEvent consumeSucceeded;
  FailureEvent consumeFailed;
};

class BillingService {
 public:
  virtual ~BillingService() = default;

  // `publicKeyBase64` is the app's store key (Base64 X.509 SubjectPublicKeyInfo), with
  // which the service checks what the store signs. `done` runs once on the loop.
  virtual void initialise(std::string_view publicKeyBase64, std::function<void(Status)> done) = 0;
  // Replaces the handlers of the purchase, restore and consume events.
  virtual void setEvents(BillingEvents events) = 0;

  virtual void buyOneTimeProduct(std::string_view productId) = 0;
  virtual void restore(std::vector<std::string> productIds) = 0;
  virtual void consume(std::string_view productId) = 0;
  // The details of the product's latest purchase that a purchase or restore brought in
  // (still readable after it was consumed), or nullopt.
  virtual std::optional<PurchaseDetails> purchaseDetails(std::string_view productId) const = 0;
};

}  // namespace rt::billing
