/*
 * Runs the gift banner as a chain of three timers on the host's loop. startGiri sets the look and
 * text and starts the fade; the last fade tick hands over to the steady beat, whose tick starts
 * the one-shot hide. Each start and each hide first resets all three timers, so only one sequence
 * runs at a time.
 */
#include "app/view/performer/giri_action.h"

#include "app/utils/external_logger.h"
#include "runtime/display/html_text.h"
#include "runtime/display/text_field.h"

namespace app::performer {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"", ElementKind::Clip, 2},
    {"message_txt", ElementKind::Text},
};

}  // namespace

std::span<const Requirement> GiriAction::needs() { return kNeeds; }

std::unique_ptr<GiriAction> GiriAction::create(const PerformerPanelHost& host) {
  auto banner = placePanel(host, DESIGN_FILE, ROOT, needs());
  if (!banner) {
    ExternalLogger::error("gift banner: " + banner.error().describe());
    return nullptr;
  }
  return std::unique_ptr<GiriAction>(new GiriAction(host, std::move(*banner)));
}

GiriAction::GiriAction(const PerformerPanelHost& host, rt::display::Element::Ptr banner)
    : banner_(std::move(banner)),
      message_(*banner_->find("message_txt")),
      fade_(host.loop, FADE_MS),
      steady_(host.loop, STEADY_MS),
      hide_(host.loop, HIDE_MS, 1) {
  banner_->setVisible(false);
  // The banner shows over the video but never takes a tap meant for what lies below.
  banner_->setMouseEnabled(false);
  banner_->setMouseChildren(false);
  fade_.onTick = [this] { fadeStep(); };
  steady_.onTick = [this] { steadyStep(); };
  hide_.onTick = [this] { hide(); };
}

GiriAction::~GiriAction() { takeOff(*banner_); }

// The text is escaped before the bold tags go round it, so a "<" in the message shows as a
// character while the tags still work.
void GiriAction::startGiri(std::string_view message, std::string_view kind) {
  kind_ = std::string(kind);
  if (kind == "0")
    banner_->gotoAndStop(2);
  else if (kind == "1")
    banner_->gotoAndStop(1);
  banner_->setVisible(true);
  static_cast<rt::display::TextField&>(message_).setHtmlText("<b>" + rt::display::escapeHtmlText(message) + "</b>");
  message_.setVisible(true);
  // Without this a running hide would cut the new gift short: with gifts at 0 s and 10 s, the
  // first one's hide would fall at 16 s, 6 s into the second.
  stopAll();
  banner_->setAlpha(0);
  fade_.start();
}

// Ticks at 100 to 400 ms raise the opacity from 0 to 1; the tick at 500 ms finds it full and
// starts the steady beat, so that beat first falls at 1,000 ms.
void GiriAction::fadeStep() {
  if (banner_->alpha() >= 1) {
    fade_.reset();
    steady_.start();
    return;
  }
  banner_->setAlpha(banner_->alpha() + FADE_STEP);
}

void GiriAction::steadyStep() {
  if (!message_.visible()) {
    message_.setVisible(true);
    return;
  }
  // The hide timer counts once, from the first steady beat.
  if (!hide_.running() && hide_.currentCount() == 0) hide_.start();
}

void GiriAction::hide() {
  stopAll();
  banner_->setAlpha(0);
  message_.setVisible(true);
  banner_->setVisible(false);
}

// reset rather than a plain stop: steadyStep starts hide_ only at a count of zero.
void GiriAction::stopAll() {
  fade_.reset();
  steady_.reset();
  hide_.reset();
}

}  // namespace app::performer
