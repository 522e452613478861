#pragma once
// Diamonds of a two-shot: while the timer runs, once a period (the deployment's
// diamondPeriodSeconds, 30 minutes by default) the service is asked to credit a diamond
// for the pair (a form POST to the diamond host); each credited diamond runs the owner's
// callback with the answer. Steps and outcomes go to the remote log.
// One per two-shot; dropping it cancels a request under way.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "runtime/core/timer.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

class DiaAction {
 public:
  // The period when the deployment does not set one.
  static constexpr rt::TimeMs CHARGE_TERM = rt::TimeMs{kDefaultDiamondPeriodSeconds} * 1000;
  static constexpr std::string_view DIAMOND_PATH = "/account/performer/diamond/add_diamond.php";

  using Credited = std::function<void(const std::string& answer)>;

  // `loop` and `client` must outlive this object.
  DiaAction(rt::EventLoop& loop, rt::http::Client& client, const DeploymentSettings& settings,
            std::int64_t memberCode, std::int64_t performerCode);
  ~DiaAction();
  DiaAction(const DiaAction&) = delete;
  DiaAction& operator=(const DiaAction&) = delete;

  // Restarts the period from zero and keeps `credited`.
  void startDiaTimer(Credited credited);
  // Stops the timer and forgets the period.
  void stopDiaTimer();
  bool running() const { return timer_.running(); }

 private:
  void requestDiamond();
  void onAnswer(rt::Result<rt::http::Response> result);

  rt::http::Client& client_;
  std::string url_;
  std::int64_t memberCode_;
  std::int64_t performerCode_;
  rt::Timer timer_;
  Credited credited_;
  std::set<rt::http::RequestId> open_;
};

}  // namespace app::performer
