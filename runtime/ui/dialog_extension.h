#pragma once
// The platform's native dialog extension, by role: initialisation, alerts with buttons,
// a busy indicator and a toast. Dialogs never block: an alert's answer arrives later as
// a task on the event loop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace rt::ui {

struct Alert {
  std::string title;
  std::string message;
  // Button labels in order; the answer is the index of the one chosen.
  std::vector<std::string> buttons;
};

// The answer of an alert closed without choosing a button (by the back key, say).
inline constexpr int kAlertDismissed = -1;
using AlertClosed = std::function<void(int answer)>;

// A busy indicator on the screen until dismissed. A cancelable one may also be closed by
// the user; dismissing it after that does nothing.
class ActivityIndicator {
 public:
  virtual ~ActivityIndicator() = default;
  virtual void dismiss() = 0;
  // Still on the screen: neither dismissed nor closed by the user.
  virtual bool shown() const = 0;
};

class DialogExtension {
 public:
  virtual ~DialogExtension() = default;

  // Makes the extension ready (and whatever shared platform core it needs first).
  virtual Status init() = 0;
  // Shows the alert; `closed` runs once on the loop with the button index or
  // kAlertDismissed.
  virtual void showAlert(Alert alert, AlertClosed closed) = 0;
  // Shows a busy indicator in the platform's dark look.
  virtual std::unique_ptr<ActivityIndicator> showActivityIndicator(bool cancelable) = 0;
  // A short message that goes away by itself.
  virtual void toast(std::string_view text) = 0;
};

}  // namespace rt::ui
