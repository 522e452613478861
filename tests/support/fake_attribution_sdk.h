#pragma once
// An attribution SDK that records what the app starts and tracks.

#include <optional>
#include <vector>

#include "runtime/attribution/attribution_sdk.h"

namespace testing_support {

class FakeAttributionSdk final : public rt::attribution::AttributionSdk {
 public:
  void start(const rt::attribution::SdkConfig& config) override { starts.push_back(config); }
  void trackEvent(const rt::attribution::Event& event) override { events.push_back(event); }

  std::vector<rt::attribution::SdkConfig> starts;
  std::vector<rt::attribution::Event> events;
};

}  // namespace testing_support
