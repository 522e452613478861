/*
 * Shows one question at a time and runs the handler of the pressed button. Closing, or asking
 * anew, drops the stored handlers without running them.
 */
#include "app/view/female/performer_confirmation.h"

#include "app/movie_controller.h"
#include "runtime/display/text_field.h"

namespace app {

PerformerConfirmation::PerformerConfirmation(rt::display::Element& view) : panel_(*view.find("confirm_mc")) {
  panel_.setVisible(false);
  for (const char* name : {"ok_bt", "cancel_bt"}) {
    auto& button = *panel_.find(name);
    MovieController::addPressLook(button);
    const bool ok = std::string_view(name) == "ok_bt";
    MovieController::onRelease(button, [this, ok] { answer(ok); });
  }
}

void PerformerConfirmation::ask(const std::string& question, std::function<void()> ok, std::function<void()> cancel) {
  ok_ = std::move(ok);
  cancel_ = std::move(cancel);
  if (auto* message = panel_.find<rt::display::TextField>("message_txt")) message->setText(question);
  panel_.setVisible(true);
}

void PerformerConfirmation::close() {
  panel_.setVisible(false);
  ok_ = {};
  cancel_ = {};
}

void PerformerConfirmation::answer(bool ok) {
  // The chosen handler is taken out before close clears both. It runs last, with the panel already
  // hidden, so it may ask a new question without that being closed again.
  auto action = std::move(ok ? ok_ : cancel_);
  close();
  if (action) action();
}

}  // namespace app
