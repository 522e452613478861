#include "app/room/plain_member_screen.h"

namespace app {

namespace {
// The picture's box on the 1080 x 1920 canvas: 810 wide, 4:3 or 16:9, centred at the top.
constexpr double kWidth = 810;
constexpr double kTop = 160;
}  // namespace

PlainMemberScreen::PlainMemberScreen(rt::display::Element& main)
    : main_(main), surface_(rt::display::VideoSurface::create(SURFACE_NAME, kWidth, kWidth * 3 / 4)) {
  surface_->setPosition((1080 - kWidth) / 2, kTop);
  main_.addChild(surface_, {2});
}

PlainMemberScreen::~PlainMemberScreen() {
  surface_->attach(nullptr);
  main_.removeChild(*surface_);
}

void PlainMemberScreen::showChatScreen(const RoomEntryInfo& info) {
  videoSizeChanged(kWidth, info.widePicture ? kWidth * 9 / 16 : kWidth * 3 / 4);
}

void PlainMemberScreen::videoSizeChanged(double width, double height) {
  surface_->setWidth(width);
  surface_->setHeight(height);
}

}  // namespace app
