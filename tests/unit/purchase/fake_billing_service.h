/*
 * Keeps the store's side of billing in memory: requests are only recorded, and no event follows
 * until the test calls a member of events or finishInit(). Purchase details come from a map that
 * the test fills, independently of what was bought or consumed.
 */
#pragma once
// A billing service the test drives: it records what the app asks for and lets the test
// raise the store's events.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/billing/billing_service.h"

namespace purchase_test {

class FakeBillingService final : public rt::billing::BillingService {
 public:
  void initialise(std::string_view publicKeyBase64, std::function<void(rt::Status)> done) override {
    publicKey = std::string(publicKeyBase64);
    initDone_ = std::move(done);
  }
  void setEvents(rt::billing::BillingEvents e) override { events = std::move(e); }
  void buyOneTimeProduct(std::string_view productId) override { bought.emplace_back(productId); }
  void restore(std::vector<std::string> productIds) override { restored.push_back(std::move(productIds)); }
  void consume(std::string_view productId) override { consumed.emplace_back(productId); }
  std::optional<rt::billing::PurchaseDetails> purchaseDetails(std::string_view productId) const override {
    // A product without an entry gives nullopt, which is how a test makes the store lose a
    // purchase's details.
    const auto it = details.find(std::string(productId));
    if (it == details.end()) return std::nullopt;
    return it->second;
  }

  // Answers the initialisation.
  void finishInit(rt::Status status) {
    // The callback is moved out before it runs, so it may call initialise() again without
    // replacing the function being executed. If none was stored, nothing happens.
    if (auto done = std::move(initDone_)) done(std::move(status));
  }

  std::string publicKey;
  rt::billing::BillingEvents events;
  std::vector<std::string> bought;
  std::vector<std::vector<std::string>> restored;
  std::vector<std::string> consumed;
  std::map<std::string, rt::billing::PurchaseDetails> details;

 private:
  std::function<void(rt::Status)> initDone_;
};

}  // namespace purchase_test
