/*
 * Runs the performer's event stamp card, from counting time on air to claiming the bonus for a
 * full card. The constructor asks for the card's state; stateAnswered places the card, and
 * restartCount, tick and addAnswered then take turns until stamp_ reaches STAMP_CARD_SIZE. From
 * there claim, bonusAnswered and clearAnswered lead to an empty card, and closeClaimed starts the
 * count again. stamp_ changes only when a request has been answered, so a mark never shows ahead
 * of the server.
 */
#include "app/view/performer/event_stamp_action.h"

#include "app/movie_controller.h"
#include "app/performer/site_address.h"
#include "app/performer/stamp_card_countdown.h"
#include "app/performer/stamp_card_requests.h"
#include "app/utils/external_logger.h"
#include "runtime/core/debug_output.h"
#include "runtime/display/text_field.h"

namespace app::performer {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Event;
using rt::display::EventType;
using rt::display::Requirement;

std::vector<Requirement> makeNeeds() {
  std::vector<Requirement> needs;
  for (int n = 1; n <= STAMP_CARD_SIZE; ++n) needs.push_back({"_on" + std::to_string(n), ElementKind::Clip});
  for (const char* text : {"_pts", "_mm", "_ss", "_info.interval_tx"}) needs.push_back({text, ElementKind::Text});
  needs.push_back({"_rule", ElementKind::Clip, 2});
  needs.push_back({"_info._back", ElementKind::Clip});
  needs.push_back({"_comp", ElementKind::Clip, EventStampAction::LOOK_CLAIMED});
  needs.push_back({"_comp._back", ElementKind::Clip});
  return needs;
}

const std::vector<Requirement>& needList() {
  static const std::vector<Requirement> needs = makeNeeds();
  return needs;
}

}  // namespace

std::span<const Requirement> EventStampAction::needs() { return needList(); }

std::unique_ptr<EventStampAction> EventStampAction::create(const PerformerPanelHost& host, rt::http::Client& client,
                                                           const DeploymentSettings& settings,
                                                           const PerformerStayState& stay, std::int64_t performerCode,
                                                           std::string_view option10) {
  // Loaded before the object exists, so a broken design gives null and the constructor can rely on
  // the elements in needs().
  auto card = loadPanel(host, DESIGN_FILE, ROOT, needs());
  if (!card) {
    ExternalLogger::error("event stamp card: " + card.error().describe());
    return nullptr;
  }
  // Any option10 other than OPTION_OFF enables the card. A disabled one is still built, but it
  // requests no state and so is never placed.
  return std::unique_ptr<EventStampAction>(
      new EventStampAction(host, client, settings, stay, performerCode, option10 != OPTION_OFF, std::move(*card)));
}

EventStampAction::EventStampAction(const PerformerPanelHost& host, rt::http::Client& client,
                                   const DeploymentSettings& settings, const PerformerStayState& stay,
                                   std::int64_t performerCode, bool enabled, Element::Ptr card)
    : view_(host.view),
      loop_(host.loop),
      client_(client),
      settings_(settings),
      stay_(stay),
      performerCode_(performerCode),
      enabled_(enabled),
      card_(std::move(card)),
      badge_(*card_->find("_comp")),
      rules_(*card_->find("_info")),
      countdown_(host.loop, COUNT_MS) {
  // All marks start hidden, because showStamps acts only on marks whose visibility has to change
  // to shown.
  for (int n = 1; n <= STAMP_CARD_SIZE; ++n) mark(n).setVisible(false);
  rules_.setVisible(false);
  badge_.gotoAndStop(LOOK_CLAIM);
  badge_.setVisible(false);
  wireButton(*card_->find("_rule"), [this] { rules_.setVisible(true); });
  wireButton(
      *card_->find("_info._back"), [this] { rules_.setVisible(false); }, MovieController::ActsOn::AnyRelease);
  badge_.listen(EventType::PointerUp, "EventStampAction.claim", [this](Event&) { claim(); });
  wireButton(
      *card_->find("_comp._back"), [this] { closeClaimed(); }, MovieController::ActsOn::AnyRelease);
  countdown_.onTick = [this] { tick(); };
  if (enabled_)
    request(stampStateRequest(settings_, performerCode_, cacheBreaker(STAMP_D_BOUND)),
            &EventStampAction::stateAnswered);
}

EventStampAction::~EventStampAction() {
  // The answer handlers capture `this`, so requests still open must not be answered after this
  // point.
  for (const auto id : open_) client_.cancel(id);
  takeOff(*card_);
}

void EventStampAction::eventView(bool visible) {
  // placed_ is set by the first good state answer; until then the card is not in the view.
  if (!enabled_ || !placed_) return;
  card_->setVisible(visible);
}

void EventStampAction::startCount() {
  // A card that never learnt its state counts nothing.
  if (!enabled_ || !placed_) return;
  countdown_.start();
}

void EventStampAction::stopCount() {
  if (!enabled_) return;
  countdown_.stop();
}

bool EventStampAction::isView() const { return placed_ && card_->visible(); }

// The id is known only when send returns, after the handler has been made, so the two share it
// through a pointer.
void EventStampAction::request(rt::http::Request request, Answer answer) {
  // The requests carry the bonus key; their addresses never go to a log line.
  auto id = std::make_shared<rt::http::RequestId>(0);
  *id = client_.send(std::move(request), [this, id, answer](rt::Result<rt::http::Response> result) {
    // Taken out before the answer runs, since the answer may send a request of its own, and the
    // destructor cancels what is left in open_.
    open_.erase(*id);
    (this->*answer)(std::move(result));
  });
  open_.insert(*id);
}

void EventStampAction::stateAnswered(rt::Result<rt::http::Response> result) {
  // A failed request and an unreadable reply become the same kind of error, so one branch below
  // handles both.
  auto state = result ? readStampState(*result) : rt::Result<StampCardState>(result.error());
  if (!state) {
    // placed_ stays false, so eventView and startCount do nothing from here on.
    rt::debugOut("event stamp card: no card, " + state.error().describe());
    return;
  }
  setText("_info.interval_tx", state->intervalText);
  intervalMinutes_ = state->intervalMinutes;
  stamp_ = state->stamps;
  // Stamps earned earlier appear without the animation, which is kept for a newly added one.
  showStamps(false);
  if (stamp_ == STAMP_CARD_SIZE)
    cardFull();
  else
    restartCount();
  placed_ = true;
  bringToTop(view_, card_);
}

void EventStampAction::addAnswered(rt::Result<rt::http::Response> result) {
  auto stamps = result ? readStampAdd(*result) : rt::Result<int>(result.error());
  if (!stamps) {
    // tick stopped the countdown before asking, and aftTime_ keeps its value, so counting goes on
    // from there at the next startCount.
    rt::debugOut("event stamp card: no stamp added, " + stamps.error().describe());
    return;
  }
  stamp_ = *stamps;
  // Must come before cardFull: enableClaim looks at the running animations to decide whether the
  // badge has to wait.
  showStamps(true);
  if (stamp_ == STAMP_CARD_SIZE)
    cardFull();
  else
    restartCount();
}

void EventStampAction::bonusAnswered(rt::Result<rt::http::Response> result) {
  if (!result) {
    // Not answered at all: nothing was decided, so she may claim again.
    rt::debugOut("event stamp bonus: " + result.error().describe());
    prosessing_ = false;
    return;
  }
  const auto bonus = readStampBonus(*result);
  // A refusal is a decision, unlike a missing answer: prosessing_ stays set and claim ignores
  // further taps.
  if (!bonus.granted) {
    rt::debugOut("event stamp bonus refused: " + bonus.refusal);
    return;
  }
  request(stampClearRequest(settings_, performerCode_, cacheBreaker(STAMP_D_BOUND)), &EventStampAction::clearAnswered);
}

// The answer is not looked at: the bonus is already granted, so the card on screen is emptied
// either way.
void EventStampAction::clearAnswered(rt::Result<rt::http::Response>) {
  stamp_ = 0;
  showStamps(false);
  rules_.setVisible(false);
  prosessing_ = false;
  // Keeps a release on the badge in its claimed look from starting another claim.
  claimable_ = false;
  badge_.setButtonMode(false);
  badge_.gotoAndStop(LOOK_CLAIMED);
  badge_.setVisible(true);
}

void EventStampAction::closeClaimed() {
  badge_.gotoAndStop(LOOK_CLAIM);
  badge_.setVisible(false);
  restartCount();
}

void EventStampAction::tick() {
  // Off air, off the performer screen or with a full card the timer stops and needs a new start; a
  // lost connection only skips the tick, so counting resumes by itself and the time without a
  // connection is not counted.
  if (!stay_.isOnAir() || !stay_.isPerformerScreenShown() || stamp_ == STAMP_CARD_SIZE) return countdown_.stop();
  if (!stay_.isConnected()) return;
  aftTime_ += COUNT_MS;
  showCount(aftTime_);
  if (!stampCountdown(intervalMinutes_, aftTime_).due()) return;
  // Stopped before the request goes out, so later ticks cannot ask for the same stamp again while
  // the answer is awaited.
  countdown_.stop();
  request(stampAddRequest(settings_, performerCode_, cacheBreaker(STAMP_D_BOUND)), &EventStampAction::addAnswered);
}

void EventStampAction::restartCount() {
  aftTime_ = 0;
  showCount(0);
  countdown_.reset();
  // Started without asking whether she is on air; the first tick checks that and stops the timer
  // if not.
  countdown_.start();
}

void EventStampAction::showCount(std::int64_t elapsedMs) {
  const auto shown = stampCountdown(intervalMinutes_, elapsedMs);
  setText("_mm", shown.minutes);
  setText("_ss", shown.seconds);
}

// With stamp_ at 3, marks 1 to 3 show, the others are hidden and _pts gives the number still
// missing. Marks already visible are left alone, so an animation under way is not restarted.
void EventStampAction::showStamps(bool animate) {
  for (int n = 1; n <= STAMP_CARD_SIZE; ++n) {
    auto& m = mark(n);
    if (n > stamp_) {
      m.setVisible(false);
    } else if (!m.visible()) {
      m.setVisible(true);
      if (animate) animateMark(n);
    }
  }
  setText("_pts", std::to_string(STAMP_CARD_SIZE - stamp_));
}

void EventStampAction::animateMark(int n) {
  auto& m = mark(n);
  m.setScaleX(MARK_START_SCALE);
  m.setScaleY(MARK_START_SCALE);
  m.setRotation(MARK_START_ROTATION);
  auto& timer = animations_[n];
  timer = std::make_unique<rt::Timer>(loop_, MARK_FRAME_MS);
  timer->onTick = [this, n] { markFrame(n); };
  timer->start();
}

void EventStampAction::markFrame(int n) {
  auto& m = mark(n);
  // Shrinks by 1 a tick: a scale of 3 goes to 2, then 1, and the tick after that computes 0 and
  // ends the animation.
  const double scale = m.scaleX() - 1;
  if (scale >= 1) {
    m.setScaleX(scale);
    m.setScaleY(scale);
    return;
  }
  m.setScaleX(1);
  m.setScaleY(1);
  m.setRotation(0);
  // The timer is running this tick: it goes on the loop's next turn.
  auto done = std::shared_ptr<rt::Timer>(std::move(animations_[n]));
  animations_.erase(n);
  done->stop();
  // The handler is empty on purpose: its capture holds the last reference to the timer until the
  // loop has run it.
  loop_.post([done] {});
  // Shows the badge that enableClaim held back while the last mark was still moving.
  if (n == STAMP_CARD_SIZE && claimable_) badge_.setVisible(true);
}

void EventStampAction::cardFull() {
  rules_.setVisible(false);
  setText("_mm", STAMP_CARD_FULL_TEXT);
  setText("_ss", STAMP_CARD_FULL_TEXT);
  enableClaim();
}

// On a card that was already full when its state arrived, no mark is animated and the badge shows
// at once.
void EventStampAction::enableClaim() {
  claimable_ = true;
  badge_.gotoAndStop(LOOK_CLAIM);
  badge_.setButtonMode(true);
  // The tenth mark shows its press first; the badge follows when it ends.
  if (animations_.empty()) badge_.setVisible(true);
}

void EventStampAction::claim() {
  // prosessing_ covers the whole way from the tap to the cleared card, so a second tap sends no
  // second bonus request.
  if (!claimable_ || prosessing_) return;
  prosessing_ = true;
  request(stampBonusRequest(settings_, performerCode_, cacheBreaker(STAMP_D_BOUND)), &EventStampAction::bonusAnswered);
}

// n runs from 1 to STAMP_CARD_SIZE, the names that makeNeeds lists; there is no mark 0.
Element& EventStampAction::mark(int n) { return *card_->find("_on" + std::to_string(n)); }

void EventStampAction::setText(std::string_view path, const std::string& text) {
  card_->find<rt::display::TextField>(path)->setText(text);
}

}  // namespace app::performer
