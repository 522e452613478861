#pragma once
// Screen 2 until the member's chat screen takes over: the performer's picture in a plain
// video surface on main_mc's second frame, and nothing else. The chat screen replaces
// this as the stay's MemberRoomView (WMain::setMemberRoomView).

#include <memory>

#include "app/room/member_room_view.h"
#include "runtime/display/element.h"
#include "runtime/display/video_surface.h"

namespace app {

class PlainMemberScreen final : public MemberRoomView {
 public:
  static constexpr const char* SURFACE_NAME = "plain_video_mc";

  // `main` is main_mc; the surface lives in its frame 2 only.
  explicit PlainMemberScreen(rt::display::Element& main);
  ~PlainMemberScreen() override;

  rt::display::VideoSurface& surface() { return *surface_; }

  void showChatScreen(const RoomEntryInfo& info) override;
  void showVideo(std::shared_ptr<rt::display::FrameSource> source) override { surface_->attach(std::move(source)); }
  void videoSizeChanged(double width, double height) override;
  void chatLogChanged(const ChatLog&) override {}
  void pointsChanged(long long, long long) override {}
  void peepingChanged(bool) override {}
  void twoShotChanged(TwoShotState) override {}
  void showPhoneMark() override {}
  void endStay(const std::string&, int) override { surface_->attach(nullptr); }

 private:
  rt::display::Element& main_;
  std::shared_ptr<rt::display::VideoSurface> surface_;
};

}  // namespace app
