/*
 * Passes install-attribution events to an SDK that is bound from outside. The SDK pointer, the
 * tokens and the started flag sit in one shared binding, which configure() fills, start() marks as
 * started and send() checks. The order is configure(), start(), then events; an event that comes
 * too early is dropped, not queued.
 */
#include "app/platform/attribution_controller.h"

#include "runtime/core/debug_output.h"

namespace app {
namespace {

struct Binding {
  rt::attribution::AttributionSdk* sdk = nullptr;
  AttributionTokens tokens;
  bool started = false;
};

// Built on first use, so it exists whenever configure() is called.
Binding& binding() {
  static Binding b;
  return b;
}

// Anything but member_registration gets the payment token, so a new enumerator needs its own
// branch here. The reference points into the binding and holds until the next configure().
const std::string& tokenOf(AttributionEventSet event) {
  const auto& t = binding().tokens;
  return event == AttributionEventSet::member_registration ? t.memberRegistration : t.completePayment;
}

// Entries a=1 and b=2 give "{a=1, b=2}"; no entries give "{}".
std::string describe(const rt::attribution::Parameters& parameters) {
  std::string out;
  for (const auto& [name, value] : parameters) out += (out.empty() ? "" : ", ") + name + "=" + value;
  return "{" + out + "}";
}

void send(rt::attribution::Event event) {
  auto& b = binding();
  // Events before start (an empty app token never starts the SDK) are not sent.
  if (!b.sdk || !b.started) return;
  rt::debugOut("attribution event " + event.token + " callback " + describe(event.callbackParameters) + " partner " +
               describe(event.partnerParameters) +
               (event.revenue ? " revenue " + std::to_string(event.revenue->amount) + " " + event.revenue->currency : ""));
  b.sdk->trackEvent(event);
}

}  // namespace

void AttributionController::configure(rt::attribution::AttributionSdk* sdk, AttributionTokens tokens) {
  auto& b = binding();
  b.sdk = sdk;
  b.tokens = std::move(tokens);
  // Without this reset, start() would skip a newly bound SDK.
  b.started = false;
}

AttributionController& AttributionController::getInstance() {
  static AttributionController instance;
  return instance;
}

void AttributionController::start() {
  auto& b = binding();
  // Returning early leaves the flag unset, so start() can be called again after configure().
  if (!b.sdk || b.started || b.tokens.appToken.empty()) return;
  b.sdk->start({b.tokens.appToken, rt::attribution::Environment::Production, rt::attribution::LogLevel::Verbose});
  b.started = true;
}

void AttributionController::trackEvent(AttributionEventSet event, const rt::attribution::Parameters& callbackParameters,
                                       const rt::attribution::Parameters& partnerParameters) {
  send({tokenOf(event), callbackParameters, partnerParameters, std::nullopt});
}

void AttributionController::trackRevenueEvent(AttributionEventSet event, double amount,
                                              const rt::attribution::Parameters& callbackParameters,
                                              const rt::attribution::Parameters& partnerParameters) {
  // The amount is passed on unchanged and is always labelled as yen.
  send({tokenOf(event), callbackParameters, partnerParameters,
        rt::attribution::Revenue{amount, std::string(CURRENCY_JPY)}});
}

}  // namespace app
