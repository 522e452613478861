/*
 * Supplies the functions behind the performer screen's dialog hooks. Sound, quality, filter and
 * confirmation dialogs are reached through their own getInstance, while the editor, stamp card and
 * banner are created on demand and owned here. Creation may yield nothing, so the owned panels are
 * checked before use. Ending the stay closes the shared dialogs and releases the owned panels.
 */
#include "app/view/female/performer_dialogs.h"

namespace app {

using namespace performer;

namespace {
// The event stamp card's switch among her option items.
constexpr int kStampCardOption = 10;
}  // namespace

PerformerDialogs::PerformerDialogs(PerformerPanelHost host, PerformerIntents& stay, rt::http::Client& http,
                                   const DeploymentSettings& settings)
    : host_(host), stay_(stay), http_(http), settings_(settings) {}

// The single-instance dialogs refer to this stay: none outlives it.
PerformerDialogs::~PerformerDialogs() { closePerformerDialogs(); }

// The returned functions capture this, so they must not be called once this object is gone. Every
// hook is filled, which lets the screen call them without testing for empty ones.
PerformerDialogHooks PerformerDialogs::hooks() {
  return {
      .openSound = [this] { SoundAction::getInstance(host_, stay_); },
      .openQuality = [this] { ConfigDialogAction::getInstance(host_, stay_); },
      .openFilter = [this] { FilterDialogAction::getInstance(host_, stay_); },
      .viewChangeCamera =
          [this] {
            // A null confirmation makes the hook do nothing, here and in the three hooks like it.
            if (auto* dialog = confirmation()) dialog->viewChangeCamera();
          },
      .viewLogout =
          [this] {
            if (auto* dialog = confirmation()) dialog->viewLogout();
          },
      .viewShot =
          [this](std::int64_t memberCode, const std::string& name) {
            if (auto* dialog = confirmation()) dialog->viewShot(memberCode, name);
          },
      .viewShotDestory =
          [this] {
            if (auto* dialog = confirmation()) dialog->viewShotDestory();
          },
      .closeShotRequest = [this] { closeShotRequest(); },
      .startGiri = [this](const std::string& message, const std::string& kind) { startGiri(message, kind); },
      .startProfileEditor = [this](const std::string& id, const std::string& pass,
                                   const std::string& character) { startProfileEditor(id, pass, character); },
      .hideProfileEditor =
          [this] {
            if (editor_) editor_->hide();
          },
      .showStampCard = [this](bool first) { showStampCard(first); },
      .hideStampCard = [this] { hideStampCard(); },
      .closeAll = [this] { closeAll(); },
  };
}

MessageCommonPerDialogAction* PerformerDialogs::confirmation() {
  return MessageCommonPerDialogAction::getInstance(host_, stay_);
}

void PerformerDialogs::closeShotRequest() {
  // A withdrawn request closes its question only, not another one she is answering.
  if (!MessageCommonPerDialogAction::isView()) return;
  // The check for an open dialog comes before this call, because getInstance is also how the other
  // hooks bring the dialog up. The panel's frame then tells which question is showing.
  auto* dialog = confirmation();
  if (dialog->panel().currentFrame() == MessageCommonPerDialogAction::SHOT_LOOK)
    MessageCommonPerDialogAction::UnInitialize();
}

void PerformerDialogs::startProfileEditor(const std::string& id, const std::string& pass,
                                          const std::string& character) {
  // The editor is created once and reused; init runs on each call, so a repeated start takes the
  // new login and text.
  if (!editor_) editor_ = WhisperAction::create(host_, http_, settings_);
  if (editor_) editor_->init(stay_.performerCode(), id, pass, character);
}

void PerformerDialogs::showStampCard(bool first) {
  // Only a first call can create the card, and the option is read just then. A call with first
  // false and no card does nothing.
  if (first && !card_)
    card_ = EventStampAction::create(host_, http_, settings_, stay_, stay_.performerCode(),
                                     stay_.getOption(kStampCardOption));
  if (!card_) return;
  card_->eventView(true);
  card_->startCount();
}

void PerformerDialogs::hideStampCard() {
  if (!card_) return;
  // The card is hidden and its count stopped, but it is kept, so a later showStampCard(false) can
  // bring it back.
  card_->eventView(false);
  card_->stopCount();
}

void PerformerDialogs::closeAll() {
  closePerformerDialogs();
  // The editor's copy of her password, the card's countdown and the banner end with the stay.
  editor_.reset();
  // With the pointers empty, the hide hooks do nothing and a later start creates its panel afresh.
  card_.reset();
  banner_.reset();
}

void PerformerDialogs::startGiri(const std::string& message, const std::string& kind) {
  if (!banner_) banner_ = GiriAction::create(host_);
  if (banner_) banner_->startGiri(message, kind);
}

}  // namespace app
