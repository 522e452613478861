#pragma once
// The performer's profile line editor (design/performer_whisper.json, root profileLine_mc,
// placed on her view by init): the field whisper_tx inside whisper_mc, the save button
// whisper_bt and the hint whisper_info_mc (look 1 invites her to type, 2 saved, 3 not
// saved). Saving sends the field's text (without leading and trailing line breaks, then
// leading spaces and ideographic spaces; nothing when that leaves it empty) with her
// login to the web host; the answer's look shows for 2,000 ms, then the field again.
// Her password stays in this object's memory for the requests and reaches no log line.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/platform/deployment_settings.h"
#include "app/view/performer/performer_panel_host.h"
#include "runtime/core/timer.h"
#include "runtime/display/text_field.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

class WhisperAction {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_whisper.json";
  static constexpr std::string_view ROOT = "profileLine_mc";
  static constexpr rt::TimeMs DISPLAY_MS = 2000;
  static constexpr int LOOK_INVITE = 1;
  static constexpr int LOOK_SAVED = 2;
  static constexpr int LOOK_NOT_SAVED = 3;
  static std::span<const rt::display::Requirement> needs();

  // Null only when the design file is broken (an error line names what it lacks).
  // `client` and `settings` must outlive the editor.
  static std::unique_ptr<WhisperAction> create(const PerformerPanelHost& host, rt::http::Client& client,
                                               const DeploymentSettings& settings);
  ~WhisperAction();
  WhisperAction(const WhisperAction&) = delete;
  WhisperAction& operator=(const WhisperAction&) = delete;

  // Places and wires the editor with the current profile line (empty: the invitation).
  void init(std::int64_t performerCode, std::string id, std::string pass, std::string_view character);
  // Members are in the room: the editor goes away for the rest of the stay.
  void hide();

  rt::display::Element& editor() { return *editor_; }

 private:
  WhisperAction(const PerformerPanelHost& host, rt::http::Client& client, const DeploymentSettings& settings,
                rt::display::Element::Ptr editor);
  void save();
  void answered(rt::Result<rt::http::Response> result);
  void showOutcome(int look);
  void outcomeShown();

  rt::display::Element& view_;
  rt::http::Client& client_;
  const DeploymentSettings& settings_;
  rt::display::Element::Ptr editor_;
  rt::display::Element& box_;
  rt::display::TextField& field_;
  rt::display::Element& button_;
  rt::display::Element& hint_;
  rt::Timer displayTimer_;
  std::int64_t performerCode_ = 0;
  std::string id_;
  std::string pass_;
  std::optional<rt::http::RequestId> open_;
};

}  // namespace app::performer
