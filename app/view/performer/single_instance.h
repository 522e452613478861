#pragma once
// One instance at most of a performer dialog: open (behind the dialog's getInstance)
// builds it into the slot when it is empty, isView says whether one is open, UnInitialize
// closes it when open. Closing takes the panel off the view and forgets the instance, so
// that the next getInstance builds a fresh one.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/utils/external_logger.h"
#include "app/view/performer/performer_panel_host.h"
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

  // The open dialog, or a new one on its own design file (Dialog::DESIGN_FILE, ROOT and
  // needs()), built with `args` and the placed panel. A broken design file leaves no
  // dialog: an error line names what it lacks (`what` says which dialog).
  template <class... Args>
  static Dialog* open(const PerformerPanelHost& host, std::string_view what, Args&... args) {
    if (slot()) return slot().get();
    auto panel = placePanel(host, Dialog::DESIGN_FILE, Dialog::ROOT, Dialog::needs());
    if (!panel) {
      ExternalLogger::error(std::string(what) + ": " + panel.error().describe());
      return nullptr;
    }
    slot().reset(new Dialog(host, args..., std::move(*panel)));
    return slot().get();
  }

  // Forgets this instance (when it is still the open one). A dialog closes while one of
  // its own listeners runs, so the object goes on the loop's next turn, when none does.
  void retire(rt::EventLoop& loop) {
    if (slot().get() != this) return;
    loop.post([gone = std::shared_ptr<Dialog>(std::move(slot()))] {});
  }
};

}  // namespace app::performer
