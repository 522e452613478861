#include "desktop/media/picture_scheduler.h"

#include <algorithm>
#include <cstdlib>

namespace desk::media {

PictureScheduler::PictureScheduler(rt::EventLoop& loop, SoundClock sound, ShowHandler show)
    : loop_(loop), sound_(std::move(sound)), show_(std::move(show)) {}

PictureScheduler::~PictureScheduler() { loop_.cancel(timer_); }

std::optional<PictureScheduler::Reading> PictureScheduler::readClock() {
  // The sound is the clock while it plays near the pictures' times; sound far from them
  // (a publisher whose tracks are stamped apart) cannot place them.
  if (auto heard = sound_ ? sound_() : std::nullopt; heard && newestMs_ && std::abs(*heard - *newestMs_) <= kMaxStrayMs) {
    setClock(*heard);
    return Reading{*heard, true};
  }
  if (!clockMs_) return std::nullopt;
  return Reading{*clockMs_ + (loop_.now() - clockAt_), false};
}

void PictureScheduler::add(std::int64_t timeMs, std::shared_ptr<const rt::display::Image> image) {
  newestMs_ = timeMs;
  const auto clock = readClock();
  if (!clock || std::abs(timeMs - clock->timeMs) > kMaxStrayMs) {
    // The first picture, or the stream's times went elsewhere: the clock starts from here.
    setClock(timeMs - kJitterMs);
    heldBackMs_ = kJitterMs;
    leastLeadMs_.reset();
    windowFrom_ = loop_.now();
    dropped_ += pictures_.size();
    pictures_.clear();
    if (shownMs_ && timeMs < *shownMs_) shownMs_.reset();
  } else if (!clock->onSound) {
    followLateness(timeMs - clock->timeMs);
  }
  if (shownMs_ && timeMs <= *shownMs_) {
    ++dropped_;  // its turn has passed: a newer picture is on screen
    return;
  }
  auto at = std::upper_bound(pictures_.begin(), pictures_.end(), timeMs,
                             [](std::int64_t t, const Picture& p) { return t < p.timeMs; });
  pictures_.insert(at, Picture{timeMs, std::move(image)});
  if (pictures_.size() > kCapacity) {
    pictures_.pop_front();
    ++dropped_;
  }
  check();
}

void PictureScheduler::followLateness(std::int64_t leadMs) {
  if (leadMs < 0) {
    const std::int64_t back = std::min<std::int64_t>(-leadMs, kJitterMs - heldBackMs_);
    if (back > 0) {
      *clockMs_ -= back;
      heldBackMs_ += back;
    }
  }
  leastLeadMs_ = leastLeadMs_ ? std::min(*leastLeadMs_, leadMs) : leadMs;
  if (loop_.now() - windowFrom_ < kJitterWindowMs) return;
  // What the pictures waited, not what the clock was set to: a start from an old picture
  // (a server's cached key frame) comes down too.
  if (*leastLeadMs_ > kMinJitterMs) {
    const std::int64_t step = std::min<std::int64_t>(kJitterStepMs, *leastLeadMs_ - kMinJitterMs);
    *clockMs_ += step;
    heldBackMs_ = std::max<rt::TimeMs>(kMinJitterMs, heldBackMs_ - step);
  }
  leastLeadMs_.reset();
  windowFrom_ = loop_.now();
}

void PictureScheduler::check() {
  loop_.cancel(timer_);
  timer_ = 0;
  const auto clock = readClock();
  if (!clock) return;
  std::optional<Picture> due;
  while (!pictures_.empty() && pictures_.front().timeMs <= clock->timeMs) {
    if (due) ++dropped_;
    due = std::move(pictures_.front());
    pictures_.pop_front();
  }
  if (due) {
    shownMs_ = due->timeMs;
    if (show_) show_(Shown{std::move(due->image), due->timeMs, due->timeMs - clock->timeMs, clock->onSound});
  }
  if (pictures_.empty()) return;
  rt::TimeMs wait = pictures_.front().timeMs - clock->timeMs;
  if (clock->onSound) wait = std::min(wait, kSoundRecheckMs);
  timer_ = loop_.callAfter(std::max<rt::TimeMs>(wait, 1), [this] { check(); });
}

}  // namespace desk::media
