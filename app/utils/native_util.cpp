/*
 * Forwards dialog calls to the bound extension and owns the single busy indicator, both kept in
 * one process-wide state. A non-null extension pointer marks the dialogs as available: init() sets
 * it only after the extension has initialised, and the dialog operations check it first.
 */
#include "app/utils/native_util.h"

#include <string>

#include "runtime/core/debug_output.h"

namespace app {
namespace {

// The answer index of the confirmation's option button (the cancel button is 0).
constexpr int kConfirmButtonIndex = 1;

struct State {
  rt::ui::DialogExtension* extension = nullptr;  // set only while available
  std::unique_ptr<rt::ui::ActivityIndicator> loadingDialog;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool NativeUtil::init(rt::ui::DialogExtension& extension) {
  // Drops the earlier binding first, so a failed init() leaves the dialogs unavailable instead of
  // tied to the old extension.
  shutdown();
  if (auto status = extension.init(); !status) {
    rt::debugOut("native dialogs unavailable: " + status.error().describe());
    return false;
  }
  state().extension = &extension;
  return true;
}

void NativeUtil::shutdown() {
  auto& s = state();
  s.loadingDialog.reset();
  s.extension = nullptr;
}

bool NativeUtil::isAvailable() { return state().extension != nullptr; }

void NativeUtil::toast(std::string_view text) {
  if (auto* extension = state().extension) extension->toast(text);
}

void NativeUtil::showSimpleAlert(std::string_view title, std::string_view message) {
  auto* extension = state().extension;
  if (extension == nullptr) return;
  extension->showAlert({std::string(title), std::string(message), {std::string(BUTTON_LABEL_OK)}}, [](int) {});
}

std::shared_ptr<SimplePromise> NativeUtil::showConfirmAlert(std::string_view title, std::string_view message,
                                                            std::string_view buttonText) {
  // Made before the check, so the caller gets a promise to attach handlers to even when no dialog
  // can appear.
  auto promise = std::make_shared<SimplePromise>();
  auto* extension = state().extension;
  if (extension == nullptr) return promise;
  // The answer handler shares the promise, which therefore stays alive while the handler does,
  // even if the caller drops its pointer.
  extension->showAlert(
      {std::string(title), std::string(message), {std::string(BUTTON_LABEL_CANCEL), std::string(buttonText)}},
      [promise](int answer) {
        if (answer == kConfirmButtonIndex) promise->exec(PROMISE_CONFIRMED);
      });
  return promise;
}

void NativeUtil::showLoadingDialog(bool cancelable) {
  auto& s = state();
  if (s.extension == nullptr) return;
  // One the user closed is forgotten, or no busy indicator could show again until some
  // caller finished the closed one.
  if (s.loadingDialog && !s.loadingDialog->shown()) s.loadingDialog.reset();
  // Calls are not counted: a second one keeps the indicator on screen, with its first
  // `cancelable`, and one finishLoadingDialog() closes it.
  if (s.loadingDialog) return;
  s.loadingDialog = s.extension->showActivityIndicator(cancelable);
}

void NativeUtil::finishLoadingDialog() {
  auto& s = state();
  if (s.extension == nullptr || !s.loadingDialog) return;
  s.loadingDialog->dismiss();
  s.loadingDialog.reset();
}

}  // namespace app
