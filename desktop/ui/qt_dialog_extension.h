#pragma once
// The dialog extension on Qt: alerts, the busy indicator and toasts are widgets laid over
// the phone screen (marked as screen overlays, so screenshots show them). Nothing blocks:
// an alert covers the screen until a button is pressed (or Esc closes it) and its answer
// is posted to the event loop; no nested event loop ever runs.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/ui/dialog_extension.h"

namespace desk {

class QtDialogExtension final : public rt::ui::DialogExtension {
 public:
  static constexpr int TOAST_MS = 2000;

  // `loop` and `screen` must outlive this object; dialogs open at its end are closed
  // without an answer.
  QtDialogExtension(rt::EventLoop& loop, QWidget& screen);
  ~QtDialogExtension() override;
  QtDialogExtension(const QtDialogExtension&) = delete;
  QtDialogExtension& operator=(const QtDialogExtension&) = delete;

  rt::Status init() override;
  void showAlert(rt::ui::Alert alert, rt::ui::AlertClosed closed) override;
  std::unique_ptr<rt::ui::ActivityIndicator> showActivityIndicator(bool cancelable) override;
  void toast(std::string_view text) override;

 private:
  // Puts `overlay` on top of the screen, covering it.
  void present(QWidget& overlay);

  rt::EventLoop& loop_;
  QWidget& screen_;
  std::vector<QPointer<QWidget>> shown_;
};

}  // namespace desk
