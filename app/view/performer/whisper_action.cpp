/*
 * Runs the editor for the performer's one-line profile text: loads the panel, fills in the current
 * line, sends an edited one to the web host and shows how that went. create yields the object, and
 * init has to follow before the editor is placed and its button works. A press runs save; the
 * request's callback goes through answered to showOutcome, and the timer's tick ends in
 * outcomeShown, which brings the field back. open_ holds the id of the request under way, if there
 * is one.
 */
#include "app/view/performer/whisper_action.h"

#include "app/movie_controller.h"
#include "app/performer/profile_line_save.h"
#include "app/performer/site_address.h"
#include "app/utils/external_logger.h"
#include "runtime/display/stage.h"

namespace app::performer {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

// The constructor dereferences what it finds by these paths, so a part it looks up has to be
// covered here. whisper_mc needs no row of its own, since the path to whisper_tx runs through it.
const Requirement kNeeds[] = {
    {"whisper_mc.whisper_tx", ElementKind::Text},
    {"whisper_bt", ElementKind::Clip, 2},
    {"whisper_info_mc", ElementKind::Clip, WhisperAction::LOOK_NOT_SAVED},
};

}  // namespace

std::span<const Requirement> WhisperAction::needs() { return kNeeds; }

std::unique_ptr<WhisperAction> WhisperAction::create(const PerformerPanelHost& host, rt::http::Client& client,
                                                     const DeploymentSettings& settings) {
  auto editor = loadPanel(host, DESIGN_FILE, ROOT, needs());
  if (!editor) {
    ExternalLogger::error("profile line editor: " + editor.error().describe());
    return nullptr;
  }
  return std::unique_ptr<WhisperAction>(new WhisperAction(host, client, settings, std::move(*editor)));
}

// The element references point into the tree that editor_ owns, so editor_ has to be declared
// before them in the class. The timer is built for a single tick per display.
WhisperAction::WhisperAction(const PerformerPanelHost& host, rt::http::Client& client,
                             const DeploymentSettings& settings, rt::display::Element::Ptr editor)
    : view_(host.view),
      client_(client),
      settings_(settings),
      editor_(std::move(editor)),
      box_(*editor_->find("whisper_mc")),
      field_(*editor_->find<rt::display::TextField>("whisper_mc.whisper_tx")),
      button_(*editor_->find("whisper_bt")),
      hint_(*editor_->find("whisper_info_mc")),
      displayTimer_(host.loop, DISPLAY_MS, 1) {
  displayTimer_.onTick = [this] { outcomeShown(); };
}

// The request's callback captures this, so an open request is cancelled before the members go.
WhisperAction::~WhisperAction() {
  if (open_) client_.cancel(*open_);
  takeOff(*editor_);
}

void WhisperAction::init(std::int64_t performerCode, std::string id, std::string pass, std::string_view character) {
  performerCode_ = performerCode;
  id_ = std::move(id);
  pass_ = std::move(pass);
  bringToTop(view_, editor_);
  wireButton(button_, [this] { save(); });
  hint_.gotoAndStop(LOOK_INVITE);
  if (character.empty()) {
    hint_.setVisible(true);
    field_.setText("");
    hint_.setButtonMode(true);
    hint_.listen(rt::display::EventType::PointerUp, "WhisperAction.invite", [this](rt::display::Event&) {
      // The same listener stays on the hint while it shows looks 2 and 3; a tap then must not hide
      // the outcome before its time is up.
      if (hint_.currentFrame() != LOOK_INVITE) return;
      hint_.setVisible(false);
      if (auto* stage = field_.stage()) stage->setFocus(&field_);
    });
  } else {
    hint_.setVisible(false);
    field_.setText(character);
  }
}

void WhisperAction::hide() {
  editor_->setVisible(false);
  // Focus is dropped only when this field holds it, so another field she is typing in keeps its
  // own.
  if (auto* stage = field_.stage(); stage && stage->focus() == &field_) stage->setFocus(nullptr);
}

void WhisperAction::save() {
  // Text that trims to nothing returns before anything changes: the field stays on screen and an
  // earlier request goes on.
  const std::string text = profileLineToSave(field_.text());
  if (text.empty()) return;
  box_.setVisible(false);
  // An earlier save gives way to this one, so its answer can't show an outcome for text that has
  // been replaced.
  if (open_) client_.cancel(*open_);
  open_ = client_.send(profileLineSaveRequest(settings_, id_, pass_, text, cacheBreaker(PROFILE_LINE_SAVE_D_BOUND)),
                       [this](rt::Result<rt::http::Response> result) {
                         // Cleared before the answer is handled, so that neither a later save nor
                         // the destructor cancels a request that is already finished.
                         open_.reset();
                         answered(std::move(result));
                       });
  if (auto* stage = field_.stage(); stage && stage->focus() == &field_) stage->setFocus(nullptr);
}

void WhisperAction::answered(rt::Result<rt::http::Response> result) {
  // Without an answer she would be left with no field at all: a failed request or an
  // empty answer shows the failure look, then the field with her text again.
  if (!result) {
    ExternalLogger::log("profile line not saved: " + result.error().describe());
    return showOutcome(LOOK_NOT_SAVED);
  }
  const auto answer = readProfileLineAnswer(*result);
  ExternalLogger::log(std::string("profile line ") + (answer == ProfileLineAnswer::Saved ? "saved" : "not saved"),
                      result->status);
  showOutcome(answer == ProfileLineAnswer::Saved ? LOOK_SAVED : LOOK_NOT_SAVED);
}

void WhisperAction::showOutcome(int look) {
  hint_.gotoAndStop(look);
  hint_.setVisible(true);
  // Reset first, so each outcome gets the full display time even when an earlier one was still
  // showing.
  displayTimer_.reset();
  displayTimer_.start();
}

void WhisperAction::outcomeShown() {
  displayTimer_.reset();
  hint_.setVisible(false);
  box_.setVisible(true);
}

}  // namespace app::performer
