#pragma once
// The jitter buffer of a played stream's pictures: decoded pictures wait in presentation
// order until the playback clock reaches their time, and then the newest due one is shown
// (older due ones are dropped). The clock is the sound being heard while there is sound
// near the pictures' times; without it (no sound in the stream, no speaker, the speaker ran
// dry) it runs on at the loop's pace from its last reading, and a stream clock starts
// kJitterMs behind the first picture, so that a picture a little late still finds its turn.
// It then holds back only as far as the pictures' lateness needs: when each picture of a
// kJitterWindowMs window came more than kMinJitterMs before its turn, it moves up to
// kJitterStepMs nearer (no more than a picture's interval at up to 50 a second, so none is
// passed over); a picture that comes after its turn holds it back by its lateness again, to
// about kJitterMs at most. The sound clock is the sound's own and is never moved.
// A clock more than kMaxStrayMs from a new picture's time (a burst, timestamps that start
// again, a publisher whose clock runs apart from ours) starts again from that picture, so
// nothing drifts. Everything runs on the loop.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/media/playback_lag.h"
#include "runtime/core/event_loop.h"
#include "runtime/display/image.h"

namespace desk::media {

class PictureScheduler {
 public:
  static constexpr rt::TimeMs kJitterMs = 100;
  static constexpr rt::TimeMs kMinJitterMs = 20;
  static constexpr rt::TimeMs kJitterWindowMs = 2000;
  static constexpr rt::TimeMs kJitterStepMs = 20;
  static constexpr rt::TimeMs kMaxStrayMs = PlaybackLag::kMaxWaitMs;
  // How often the clock is read again while it follows the sound.
  static constexpr rt::TimeMs kSoundRecheckMs = 10;
  // Pictures waiting beyond this are dropped, oldest first.
  static constexpr std::size_t kCapacity = 64;

  // The stream time of the sound heard now, or none.
  using SoundClock = std::function<std::optional<std::int64_t>()>;
  struct Shown {
    std::shared_ptr<const rt::display::Image> image;
    std::int64_t timeMs = 0;    // the picture's presentation time
    std::int64_t offsetMs = 0;  // its time less the clock's when shown
    bool onSound = false;       // the clock was the sound's
  };
  using ShowHandler = std::function<void(const Shown&)>;

  PictureScheduler(rt::EventLoop& loop, SoundClock sound, ShowHandler show);
  ~PictureScheduler();
  PictureScheduler(const PictureScheduler&) = delete;
  PictureScheduler& operator=(const PictureScheduler&) = delete;

  void add(std::int64_t timeMs, std::shared_ptr<const rt::display::Image> image);
  std::size_t waiting() const { return pictures_.size(); }
  std::size_t dropped() const { return dropped_; }

 private:
  struct Picture {
    std::int64_t timeMs;
    std::shared_ptr<const rt::display::Image> image;
  };
  struct Reading {
    std::int64_t timeMs;
    bool onSound;
  };

  std::optional<Reading> readClock();
  void setClock(std::int64_t timeMs) {
    clockMs_ = timeMs;
    clockAt_ = loop_.now();
  }
  void check();
  // A new picture `leadMs` before its turn on the stream clock (negative: after it).
  void followLateness(std::int64_t leadMs);

  rt::EventLoop& loop_;
  SoundClock sound_;
  ShowHandler show_;
  std::deque<Picture> pictures_;  // by time
  std::optional<std::int64_t> clockMs_;  // the clock's last reading, taken at clockAt_
  rt::TimeMs clockAt_ = 0;
  rt::TimeMs heldBackMs_ = kJitterMs;        // as late pictures and the steps set it
  std::optional<std::int64_t> leastLeadMs_;  // of this window's pictures
  rt::TimeMs windowFrom_ = 0;
  std::optional<std::int64_t> newestMs_;  // the latest picture added
  std::optional<std::int64_t> shownMs_;
  std::size_t dropped_ = 0;
  rt::TaskId timer_ = 0;
};

}  // namespace desk::media
