/*
 * Keeps stamp pictures in a scrolled list and turns a short press and release on one into a call
 * with its name. The listeners of the pictures share one remembered press point. Adding pictures
 * resets the scrolling, since the content has changed.
 */
#include "app/chat/stamp_scrollbar.h"

#include <cmath>

namespace app {
namespace {
constexpr const char* kKey = "stamp_tap";
}

using rt::display::EventType;

StampScrollbar::StampScrollbar(rt::EventLoop& loop, rt::display::Element& root)
    : list_(loop, root, ScrollList::SliderShown::WhileMoving) {}

StampScrollbar::~StampScrollbar() { removePicture(); }

void StampScrollbar::init(Send send) {
  send_ = std::move(send);
  list_.reset(ScrollList::Place::Top);
}

// The listeners capture this object and a raw picture pointer, so they come off before the
// pictures are let go, in the destructor too. A picture that has since moved to another parent
// stays there.
void StampScrollbar::removePicture() {
  for (auto& p : pictures_) {
    p->unlisten(EventType::PointerDown, kKey);
    p->unlisten(EventType::PointerUp, kKey);
    if (p->parent() == &list_.contentBody()) list_.contentBody().removeChild(*p);
  }
  pictures_.clear();
}

void StampScrollbar::addPicture(rt::display::Element::Ptr picture, bool) {
  wire(std::move(picture));
  list_.reset(ScrollList::Place::Top);
}

void StampScrollbar::addPictures(std::vector<rt::display::Element::Ptr> pictures) {
  if (pictures.empty()) return;
  for (auto& picture : pictures) wire(std::move(picture));
  list_.reset(ScrollList::Place::Top);
}

void StampScrollbar::wire(rt::display::Element::Ptr picture) {
  rt::display::Element* raw = picture.get();
  raw->listen(EventType::PointerDown, kKey, [this, raw](rt::display::Event& e) {
    pressedAt_ = raw->globalToLocal(e.stagePoint);
  });
  raw->listen(EventType::PointerUp, kKey, [this, raw](rt::display::Event& e) {
    // Taking the point also clears it, so one press gives at most one tap.
    const auto from = std::exchange(pressedAt_, std::nullopt);
    if (!from) return;
    const auto at = raw->globalToLocal(e.stagePoint);
    // Pressed at (20, 30), a release at (29, 30) sends the name; one at (30, 30) does not, as the
    // comparison is strict.
    if (std::abs(at.x - from->x) < TAP_SLOP && std::abs(at.y - from->y) < TAP_SLOP && send_) send_(raw->name());
  });
  list_.contentBody().addChild(picture);
  pictures_.push_back(std::move(picture));
}

}  // namespace app
