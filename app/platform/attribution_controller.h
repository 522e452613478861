#pragma once
// Install attribution: starts the attribution SDK once (when the app token is not empty)
// and sends the app's two business events. Class-level single instance, bound once.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/attribution/attribution_sdk.h"

namespace app {

// The events the app can send; each one's token is a deployment setting.
enum class AttributionEventSet { member_registration, complete_payment };

struct AttributionTokens {
  std::string appToken;           // empty: the SDK is never started
  std::string memberRegistration;  // event token of member_registration
  std::string completePayment;     // event token of complete_payment
};

class AttributionController {
 public:
  static constexpr std::string_view CURRENCY_JPY = "JPY";

  // Binds the SDK (must outlive the binding; null unbinds) and the tokens.
  static void configure(rt::attribution::AttributionSdk* sdk, AttributionTokens tokens);
  static AttributionController& getInstance();

  // Configures the SDK (token, production, verbose) and starts it; once per run.
  void start();
  void trackEvent(AttributionEventSet event, const rt::attribution::Parameters& callbackParameters = {},
                  const rt::attribution::Parameters& partnerParameters = {});
  void trackRevenueEvent(AttributionEventSet event, double amount,
                         const rt::attribution::Parameters& callbackParameters = {},
                         const rt::attribution::Parameters& partnerParameters = {});

 private:
  AttributionController() = default;
};

}  // namespace app
