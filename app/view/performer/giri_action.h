#pragma once
// The gift banner over the performer's video (design/performer_giri.json, root giri_mc,
// hidden until a gift comes): look 1 for gift kind "1", look 2 for kind "0", any other
// kind keeps the look; the message shows in bold in message_txt. A gift fades the banner
// in (opacity +0.25 every 100 ms: fully opaque 0.4 s after it), holds it (a 500 ms steady
// beat, whose first tick starts the 15,000 ms hide) and hides it 16 s after the gift.
// A new gift starts the whole sequence again.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/view/performer/performer_panel_host.h"
#include "runtime/core/timer.h"

namespace app::performer {

class GiriAction {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_giri.json";
  static constexpr std::string_view ROOT = "giri_mc";
  static constexpr rt::TimeMs FADE_MS = 100;
  static constexpr double FADE_STEP = 0.25;
  static constexpr rt::TimeMs STEADY_MS = 500;
  static constexpr rt::TimeMs HIDE_MS = 15000;
  static std::span<const rt::display::Requirement> needs();

  // The banner goes on the view hidden. Null only when the design file is broken.
  static std::unique_ptr<GiriAction> create(const PerformerPanelHost& host);
  ~GiriAction();
  GiriAction(const GiriAction&) = delete;
  GiriAction& operator=(const GiriAction&) = delete;

  // `message` is the member's text: it is shown as text, never read as markup.
  void startGiri(std::string_view message, std::string_view kind);
  const std::string& kind() const { return kind_; }

  rt::display::Element& banner() { return *banner_; }

 private:
  GiriAction(const PerformerPanelHost& host, rt::display::Element::Ptr banner);
  void fadeStep();
  void steadyStep();
  void hide();
  void stopAll();

  rt::display::Element::Ptr banner_;
  rt::display::Element& message_;
  std::string kind_;
  rt::Timer fade_;
  rt::Timer steady_;
  rt::Timer hide_;
};

}  // namespace app::performer
