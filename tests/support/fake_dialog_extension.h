#pragma once
// An in-memory dialog extension for unit tests: records what is shown and lets the test
// answer alerts; answers arrive through the event loop like a real extension's.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/ui/dialog_extension.h"

namespace testing_support {

class FakeDialogExtension final : public rt::ui::DialogExtension {
 public:
  explicit FakeDialogExtension(rt::EventLoop& loop) : loop_(loop) {}

  struct ShownAlert {
    rt::ui::Alert alert;
    rt::ui::AlertClosed closed;
    bool answered = false;
  };
  struct Indicator {
    bool cancelable = false;
    int dismissals = 0;
    bool closedByUser = false;  // the user closed it (a cancelable one only)
  };

  rt::Status initResult;  // what init() answers
  int initCalls = 0;

  rt::Status init() override {
    ++initCalls;
    return initResult;
  }
  void showAlert(rt::ui::Alert alert, rt::ui::AlertClosed closed) override {
    alerts_.push_back({std::move(alert), std::move(closed)});
  }
  std::unique_ptr<rt::ui::ActivityIndicator> showActivityIndicator(bool cancelable) override {
    indicators_.push_back(std::make_shared<Indicator>(Indicator{cancelable, 0}));
    return std::make_unique<Handle>(indicators_.back());
  }
  void toast(std::string_view text) override { toasts_.emplace_back(text); }

  const std::vector<ShownAlert>& alerts() const { return alerts_; }
  const std::vector<std::shared_ptr<Indicator>>& indicators() const { return indicators_; }
  const std::vector<std::string>& toasts() const { return toasts_; }
  // Indicators shown and not dismissed.
  int indicatorsOnScreen() const {
    int n = 0;
    for (const auto& i : indicators_) n += i->dismissals == 0 && !i->closedByUser ? 1 : 0;
    return n;
  }
  // The user closes indicator `index`, as a tap beside a cancelable one does; false when it
  // cannot be closed so.
  bool closeByUser(std::size_t index) {
    if (index >= indicators_.size() || !indicators_[index]->cancelable) return false;
    indicators_[index]->closedByUser = true;
    return true;
  }

  // Closes alert `index` with `answer` (a button index or rt::ui::kAlertDismissed), on the
  // loop; false when there is no such alert or it was answered already.
  bool answer(std::size_t index, int answer) {
    if (index >= alerts_.size() || alerts_[index].answered) return false;
    alerts_[index].answered = true;
    loop_.post([closed = alerts_[index].closed, answer] {
      if (closed) closed(answer);
    });
    return true;
  }

 private:
  struct Handle final : rt::ui::ActivityIndicator {
    explicit Handle(std::shared_ptr<Indicator> indicator) : indicator(std::move(indicator)) {}
    void dismiss() override { ++indicator->dismissals; }
    bool shown() const override { return indicator->dismissals == 0 && !indicator->closedByUser; }
    std::shared_ptr<Indicator> indicator;
  };

  rt::EventLoop& loop_;
  std::vector<ShownAlert> alerts_;
  std::vector<std::shared_ptr<Indicator>> indicators_;
  std::vector<std::string> toasts_;
};

}  // namespace testing_support
