/*
 * Shows and hides an overlay above the video area, with open_ kept in step with its visibility.
 */
#include "app/view/male/record_warn_dialog_action.h"

#include "app/view/male/panel_on_top.h"

namespace app {
namespace {

const rt::display::Requirement kNeeds[] = {{"view_mc.movie_mc.warnDialog", rt::display::ElementKind::Clip}};

}  // namespace

std::span<const rt::display::Requirement> RecordWarnDialogAction::needs() { return kNeeds; }

RecordWarnDialogAction::RecordWarnDialogAction(rt::display::Element& view)
    : movie_(*view.find("movie_mc")), overlay_(*movie_.find("warnDialog")) {
  overlay_.setVisible(false);
}

void RecordWarnDialogAction::view() {
  open_ = true;
  overlay_.setVisible(true);
  // Raised on every call, even when already up, so that children added to the video area since are
  // covered again.
  putOnTop(movie_, overlay_);
}

void RecordWarnDialogAction::remove() {
  open_ = false;
  overlay_.setVisible(false);
}

}  // namespace app
