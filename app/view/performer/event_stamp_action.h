#pragma once
// The event stamp card on the performer view (design/performer_event_stamp.json, root
// EventStamp): every interval of on-air time earns a stamp, ten of them a 100-point bonus.
// The site keeps the count; the card asks for it once (state), adds a stamp when the
// countdown ends (add), claims the bonus when full (bonus) and then empties (clear).
//
// Elements: the marks _on1.._on10, _pts (stamps still missing), _mm and _ss (time to the
// next stamp), _rule (opens the rule panel _info, with interval_tx and its close area
// _back) and the badge _comp (look 1 invites the claim, look 2 confirms it, with _back).
// The card goes on the view only once a valid state answer came; option item 10 "X"
// switches it off altogether (no request, no card, every call does nothing).
//
// The countdown ticks every second while she is on air on her screen and her connection
// is up; a tick while not on air, off her screen or at ten stamps stops it; a tick while
// disconnected is skipped. A stamp added by the site shows through a short press of its
// mark (scale down to 1 every 24 ms). A refused claim goes only to the debug output and
// keeps the card unclaimable for the stay.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "app/performer/performer_stay_state.h"
#include "app/platform/deployment_settings.h"
#include "app/view/performer/performer_panel_host.h"
#include "runtime/core/timer.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

class EventStampAction {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_event_stamp.json";
  static constexpr std::string_view ROOT = "EventStamp";
  static constexpr std::string_view OPTION_OFF = "X";
  static constexpr rt::TimeMs COUNT_MS = 1000;
  static constexpr rt::TimeMs MARK_FRAME_MS = 24;
  // A new mark is pressed from this scale (tilted) down to 1, one step a frame.
  static constexpr double MARK_START_SCALE = 4;
  static constexpr double MARK_START_ROTATION = -20;
  static constexpr int LOOK_CLAIM = 1;
  static constexpr int LOOK_CLAIMED = 2;
  static std::span<const rt::display::Requirement> needs();

  // Null only when the design file is broken (an error line names what it lacks).
  // Everything handed in must outlive the card.
  static std::unique_ptr<EventStampAction> create(const PerformerPanelHost& host, rt::http::Client& client,
                                                  const DeploymentSettings& settings, const PerformerStayState& stay,
                                                  std::int64_t performerCode, std::string_view option10);
  ~EventStampAction();
  EventStampAction(const EventStampAction&) = delete;
  EventStampAction& operator=(const EventStampAction&) = delete;

  void eventView(bool visible);
  // Start or stop the countdown, keeping the time already counted.
  void startCount();
  void stopCount();
  bool isView() const;

  rt::display::Element& card() { return *card_; }

 private:
  EventStampAction(const PerformerPanelHost& host, rt::http::Client& client, const DeploymentSettings& settings,
                   const PerformerStayState& stay, std::int64_t performerCode, bool enabled,
                   rt::display::Element::Ptr card);
  using Answer = void (EventStampAction::*)(rt::Result<rt::http::Response>);
  void request(rt::http::Request request, Answer answer);
  void stateAnswered(rt::Result<rt::http::Response> result);
  void addAnswered(rt::Result<rt::http::Response> result);
  void bonusAnswered(rt::Result<rt::http::Response> result);
  void clearAnswered(rt::Result<rt::http::Response> result);
  void tick();
  void restartCount();
  void showCount(std::int64_t elapsedMs);
  void showStamps(bool animate);
  void animateMark(int n);
  void markFrame(int n);
  void cardFull();
  void enableClaim();
  void claim();
  void closeClaimed();
  rt::display::Element& mark(int n);
  void setText(std::string_view path, const std::string& text);

  rt::display::Element& view_;
  rt::EventLoop& loop_;
  rt::http::Client& client_;
  const DeploymentSettings& settings_;
  const PerformerStayState& stay_;
  const std::int64_t performerCode_;
  const bool enabled_;
  rt::display::Element::Ptr card_;
  rt::display::Element& badge_;
  rt::display::Element& rules_;
  bool placed_ = false;
  int stamp_ = 0;
  int intervalMinutes_ = 0;
  std::int64_t aftTime_ = 0;
  bool prosessing_ = false;
  bool claimable_ = false;
  rt::Timer countdown_;
  std::map<int, std::unique_ptr<rt::Timer>> animations_;
  std::set<rt::http::RequestId> open_;
};

}  // namespace app::performer
