#pragma once
// One instance at most of a performer dialog: getInstance (in the dialog) builds it into
// the slot when it is empty, isView says whether one is open, UnInitialize closes it when
// open. Closing takes the panel off the view and forgets the instance, so that the next
// getInstance builds a fresh one.

#include <memory>

#include "runtime/core/event_loop.h"

namespace app::performer {

template <class Dialog>
class SingleInstance {
 public:
  static bool isView() { return slot() != nullptr; }
  static void UnInitialize() {
    if (slot()) slot()->close();
  }

 protected:
  static std::unique_ptr<Dialog>& slot() {
    static std::unique_ptr<Dialog> instance;
    return instance;
  }
  // Forgets this instance (when it is still the open one). A dialog closes while one of
  // its own listeners runs, so the object goes on the loop's next turn, when none does.
  void retire(rt::EventLoop& loop) {
    if (slot().get() != this) return;
    loop.post([gone = std::shared_ptr<Dialog>(std::move(slot()))] {});
  }
};

}  // namespace app::performer
