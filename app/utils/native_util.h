#pragma once
// The device's own dialogs through the platform's dialog extension: simple alerts, a
// confirmation with a cancel button, one busy indicator and a toast.
//
// All operations are class-level. init() binds the extension; until it succeeds every
// dialog operation does nothing, and a confirmation's promise never runs a handler. At
// most one busy indicator is recorded; one the user closed is forgotten, so the next
// showLoadingDialog() shows a new one.

#include <memory>
#include <string_view>

#include "app/utils/simple_promise.h"
#include "runtime/ui/dialog_extension.h"

namespace app {

class NativeUtil {
 public:
  static constexpr std::string_view BUTTON_LABEL_OK = "OK";
  static constexpr std::string_view BUTTON_LABEL_CANCEL = "キャンセル";
  static constexpr std::string_view PROMISE_CONFIRMED = "confirmed";
  // The outcome key of a refusal; no dialog reports it.
  static constexpr std::string_view PROMISE_CANCELLED = "cancel";

  NativeUtil() = delete;

  // Initialises `extension`, which must stay alive until shutdown(); returns whether it is
  // ready. A failure goes to the debug output.
  static bool init(rt::ui::DialogExtension& extension);
  // Back to the state before init(): no extension, no recorded indicator.
  static void shutdown();
  static bool isAvailable();

  static void toast(std::string_view text);
  // The title, the message and one button "OK"; closing it does nothing more.
  static void showSimpleAlert(std::string_view title, std::string_view message);
  // The title, the message, "キャンセル" and one button labelled `buttonText`. Choosing
  // that button runs the promise's PROMISE_CONFIRMED handler; any other close runs nothing.
  static std::shared_ptr<SimplePromise> showConfirmAlert(std::string_view title, std::string_view message,
                                                         std::string_view buttonText);
  static void showLoadingDialog(bool cancelable = true);
  static void finishLoadingDialog();
};

}  // namespace app
