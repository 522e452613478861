#pragma once
// The performer screen's own confirmation (confirm_mc): a question with OK and cancel over
// a shade that takes every tap, asked before a ban (her confirmation dialog has no kind for
// it). One question at a time: a new one replaces the open one.

#include <functional>
#include <string>

#include "runtime/display/element.h"

namespace app {

class PerformerConfirmation {
 public:
  // `view` is pview_mc.
  explicit PerformerConfirmation(rt::display::Element& view);

  void ask(const std::string& question, std::function<void()> ok, std::function<void()> cancel = {});
  void close();
  bool isOpen() const { return panel_.visible(); }

 private:
  void answer(bool ok);

  rt::display::Element& panel_;
  std::function<void()> ok_;
  std::function<void()> cancel_;
};

}  // namespace app
