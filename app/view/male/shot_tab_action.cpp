/*
 * Drives the two-shot panel and places the member's own camera view, which can be dragged. exists_
 * is kept apart from the panel's visibility, because an established two-shot counts as open while
 * the panel is hidden. origin_ carries the request's start from page to page until ok passes it
 * on. Turning, replacing or emptying the camera view first ends a running drag, so the old drag
 * cannot move it afterwards.
 */
#include "app/view/male/shot_tab_action.h"

#include <algorithm>

#include "app/movie_controller.h"
#include "app/view/male/panel_on_top.h"
#include "app/view/male/pop_up_place.h"
#include "runtime/display/stage.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Event;
using rt::display::EventType;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"view_mc.shotTab", ElementKind::Clip, ShotTabAction::RETRY_FRAME},
    {"view_mc.shotTab.ok_bt", ElementKind::Clip, 2},
    {"view_mc.shotTab.cancel_bt", ElementKind::Clip, 2},
    {"view_mc.shotTab.batu_bt", ElementKind::Clip, 2},
    {"view_mc.movie_mc.maleVideo_mc", ElementKind::Clip},
    {"view_mc.movie_mc.maleVideo_mc.frame", ElementKind::Clip, 2},
    {"view_mc.movie_mc.maleVideo_mc.maleVideo", ElementKind::Video},
};

// One name serves both the move and the release listener, so stopDrag can take them off again.
constexpr const char* kDragListener = "ShotTabAction.drag";
constexpr double kScreenMargin = 24;  // between his view and the screen's edge in landscape

void wire(Element& panel, const char* name, std::function<void()> action) {
  auto& button = *panel.find(name);
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action));
}

}  // namespace

std::span<const Requirement> ShotTabAction::needs() { return kNeeds; }

ShotTabAction::ShotTabAction(Element& view, ShotTabOutcomes outcomes)
    : view_(view),
      panel_(*view.find("shotTab")),
      own_(*view.find("movie_mc.maleVideo_mc")),
      ownVideo_(*view.find<rt::display::VideoSurface>("movie_mc.maleVideo_mc.maleVideo")),
      outcomes_(std::move(outcomes)) {
  panel_.setVisible(false);
  wire(panel_, "batu_bt", [this] { remove(); });
  wire(panel_, "cancel_bt", [this] { remove(); });
  wire(panel_, "ok_bt", [this] { ok(); });
  own_.listen(EventType::PointerDown, "ShotTabAction.own", [this](Event& e) {
    // Keeps the press on his view from travelling on to the elements around it.
    e.stopPropagation();
    grabOwnView(e.stagePoint);
  });
}

// The drag listeners sit on view_ and capture this, so they must be gone before the object is.
ShotTabAction::~ShotTabAction() {
  stopDrag();
  ownVideo_.attach(nullptr);
}

// Only the offer and the invitation set origin_; the other pages keep it. A request from the
// invitation that goes through waiting to retry therefore still asks with fromGuide true. An
// unknown kind closes the other panels but shows no page.
void ShotTabAction::addTab(std::string_view kind) {
  if (outcomes_.closeOtherPanels) outcomes_.closeOtherPanels();
  if (kind == TAB_SHOT) {
    origin_.clear();
    showPage(OFFER_FRAME);
  } else if (kind == TAB_SHOT_GUIDE) {
    origin_ = "guide";
    showPage(GUIDE_FRAME);
  } else if (kind == TAB_SHOT_RETRY) {
    showPage(RETRY_FRAME);
  } else if (kind == TAB_PARTY) {
    showPage(PARTY_FRAME);
  } else if (kind == TAB_WAITING) {
    showPage(WAITING_FRAME);
  }
}

void ShotTabAction::showPage(int frame) {
  exists_ = true;
  panel_.gotoAndStop(frame);
  panel_.setVisible(true);
  placePopUp(panel_);
  putOnTop(view_, panel_);
}

// The waiting page follows from the stay once the request is out: a member who may not ask
// is told so in the chat and the panel closes instead.
void ShotTabAction::ok() {
  if (!exists_) return;
  // Tested before the two-shot, so a peeping member's ok goes to the party request even while one
  // is established.
  if (outcomes_.peeping && outcomes_.peeping()) {
    if (outcomes_.changeChatStatus) outcomes_.changeChatStatus();
    return remove();
  }
  if (outcomes_.established && outcomes_.established()) {
    if (outcomes_.endTwoShot) outcomes_.endTwoShot();
    // If the two-shot still counts as established here, remove only hides the panel and isView
    // stays true.
    return remove();
  }
  // The panel stays open here; its next page comes through addTab.
  if (outcomes_.ask2shot) outcomes_.ask2shot(origin_ == "guide");
}

void ShotTabAction::remove() {
  panel_.setVisible(false);
  // The panel is already hidden at this point; returning early keeps exists_ true for the rest of
  // the two-shot.
  if (outcomes_.established && outcomes_.established()) return;
  exists_ = false;
  origin_.clear();
}

void ShotTabAction::showEstablished(bool portrait) {
  exists_ = true;
  panel_.setVisible(false);
  origin_.clear();
  videoRotate(portrait ? ROT_PORTRAIT : ROT_LANDSCAPE);
}

void ShotTabAction::showOwnCamera(std::shared_ptr<rt::display::FrameSource> preview) {
  stopDrag();
  // Read before the move below, which leaves preview empty.
  const bool shown = preview != nullptr;
  ownVideo_.attach(std::move(preview));
  own_.setVisible(shown);
  if (shown) return;
  // Without a picture the view loses any dragged or landscape place, so the next one starts from
  // the portrait place.
  own_.setRotation(0);
  own_.setPosition(PORTRAIT_X, PORTRAIT_Y);
}

void ShotTabAction::videoRotate(std::string_view rotation) {
  stopDrag();
  // Any value but ROT_LANDSCAPE counts as portrait.
  const bool portrait = rotation != ROT_LANDSCAPE;
  if (outcomes_.turnCamera) outcomes_.turnCamera(portrait);
  const double width = portrait ? SHORT_SIDE : LONG_SIDE, height = portrait ? LONG_SIDE : SHORT_SIDE;
  ownVideo_.setWidth(width);
  ownVideo_.setHeight(height);
  // Mirrored, as he sees himself in a mirror; the picture that goes out is not.
  ownVideo_.setScaleX(-1);
  // The negative scale draws the picture to the left of its x, so moving it right by its width,
  // 240 in portrait, brings it back over 0 to 240.
  ownVideo_.setX(width);
  own_.find("frame")->gotoAndStop(portrait ? 1 : 2);
  if (portrait) return own_.setPosition(PORTRAIT_X, PORTRAIT_Y);
  // The bottom right of the picture, kept on a screen narrower than the picture's place.
  double x = LANDSCAPE_X, y = LANDSCAPE_Y;
  if (auto* stage = own_.stage(); stage && own_.parent()) {
    // The screen's bottom right corner in the parent's coordinates. With the corner at (800,
    // 1080), x is the smaller of 520 and 800 - 320 - 24 = 456, and y stays 520, below 1080 - 240 -
    // 24 = 816.
    const auto corner = own_.parent()->globalToLocal({static_cast<double>(stage->width()), static_cast<double>(stage->height())});
    x = std::min(x, corner.x - width - kScreenMargin);
    y = std::min(y, corner.y - height - kScreenMargin);
  }
  own_.setPosition(x, y);
}

void ShotTabAction::grabOwnView(rt::display::Point stagePoint) {
  if (!own_.parent()) return;
  const auto at = own_.parent()->globalToLocal(stagePoint);
  // Keeps the grabbed spot under the pointer: a press at (250, 500) on a view at (211, 475) gives
  // (39, 25), and a move to (300, 600) puts the view at (261, 575).
  dragOffset_ = {at.x - own_.x(), at.y - own_.y()};
  // Listens on view_ and not on the small camera view, so a quick move that leaves that view
  // behind still drags it.
  view_.listen(EventType::PointerMove, kDragListener, [this](Event& e) {
    const auto p = own_.parent()->globalToLocal(e.stagePoint);
    own_.setPosition(p.x - dragOffset_.x, p.y - dragOffset_.y);
  });
  view_.listen(EventType::PointerUp, kDragListener, [this](Event&) { stopDrag(); });
}

// Also called when no drag is running.
void ShotTabAction::stopDrag() {
  view_.unlisten(EventType::PointerMove, kDragListener);
  view_.unlisten(EventType::PointerUp, kDragListener);
}

}  // namespace app
