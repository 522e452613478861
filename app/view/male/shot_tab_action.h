#pragma once
// The two-person panel on the member's chat screen, shotTab inside view_mc
// (design/shot_panel.json), and the member's own camera view movie_mc.maleVideo_mc.
//
// Pages by kind: TAB_SHOT frame 1 (the offer), TAB_PARTY 2, TAB_WAITING 3 (no buttons: it
// cannot be closed while the answer is awaited), TAB_SHOT_GUIDE 4 (the invitation),
// TAB_SHOT_RETRY 5 (no answer came). ok_bt: a peeping member asks to join the party; during
// a two-shot it asks to end it; otherwise it asks for a two-shot, "guide" when the request
// began on the invitation (a retry keeps that). batu_bt and cancel_bt close.
//
// One panel at most. While a two-shot is established closing only hides it: isView stays
// true, as the layout and the back key count it; the stay's end of the two-shot closes it.
//
// His own camera's picture (showOwnCamera) fills maleVideo, mirrored as a mirror shows
// him: 240 x 320 in portrait, 320 x 240 in landscape (videoRotate, which also turns the
// camera's capture); a press on the view drags it until the release.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"
#include "runtime/display/video_surface.h"

namespace app {

struct ShotTabOutcomes {
  std::function<bool()> peeping;
  std::function<bool()> established;
  std::function<void(bool fromGuide)> ask2shot;
  std::function<void()> changeChatStatus;  // a peeping member joins the party
  std::function<void()> endTwoShot;
  // The menu, point and present panels make way when a page opens.
  std::function<void()> closeOtherPanels;
  std::function<void(bool portrait)> turnCamera;
};

class ShotTabAction {
 public:
  static constexpr std::string_view TAB_SHOT = "shot";
  static constexpr std::string_view TAB_SHOT_GUIDE = "shot_guide";
  static constexpr std::string_view TAB_SHOT_RETRY = "shot_retry";
  static constexpr std::string_view TAB_PARTY = "party";
  static constexpr std::string_view TAB_WAITING = "waiting";
  static constexpr std::string_view ROT_PORTRAIT = "portrait";
  static constexpr std::string_view ROT_LANDSCAPE = "landscape";

  static constexpr int OFFER_FRAME = 1, PARTY_FRAME = 2, WAITING_FRAME = 3, GUIDE_FRAME = 4, RETRY_FRAME = 5;
  // His own view's place on the picture (movie_mc's coordinates).
  static constexpr double PORTRAIT_X = 211, PORTRAIT_Y = 475;
  static constexpr double LANDSCAPE_X = 520, LANDSCAPE_Y = 520;
  static constexpr double SHORT_SIDE = 240, LONG_SIDE = 320;

  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs().
  ShotTabAction(rt::display::Element& view, ShotTabOutcomes outcomes);
  ~ShotTabAction();
  ShotTabAction(const ShotTabAction&) = delete;
  ShotTabAction& operator=(const ShotTabAction&) = delete;

  void addTab(std::string_view kind);
  bool isView() const { return exists_; }
  void UnInitialize() {
    if (exists_) remove();
  }
  // Established: hides. Otherwise closes the panel and forgets the request's origin.
  void remove();
  // The two-shot runs: the panel hides; his view is turned for the screen.
  void showEstablished(bool portrait);
  // His camera's picture; null empties the view and puts it back in its party place.
  void showOwnCamera(std::shared_ptr<rt::display::FrameSource> preview);
  void videoRotate(std::string_view rotation);

 private:
  void showPage(int frame);
  void ok();
  void grabOwnView(rt::display::Point stagePoint);
  void stopDrag();

  rt::display::Element& view_;
  rt::display::Element& panel_;
  rt::display::Element& own_;
  rt::display::VideoSurface& ownVideo_;
  ShotTabOutcomes outcomes_;
  bool exists_ = false;
  std::string origin_;  // "" or "guide"
  rt::display::Point dragOffset_;
};

}  // namespace app
