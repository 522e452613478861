#pragma once
// The recording-warning overlay: warnDialog inside view_mc.movie_mc
// (design/record_warn.json), laid over the video area. One overlay exists at most: view()
// puts it on top of the video area, remove() takes it away, isView says whether it is up.
// The platform's screen-capture hook is what shows it; the chat's end always takes it away.

#include <span>

#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

class RecordWarnDialogAction {
 public:
  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs().
  explicit RecordWarnDialogAction(rt::display::Element& view);

  void view();
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

 private:
  rt::display::Element& movie_;
  rt::display::Element& overlay_;
  bool open_ = false;
};

}  // namespace app
