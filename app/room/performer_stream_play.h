#pragma once
// Her stream as the member's stay plays it: played once at the start, and played again
// while the stay lasts whenever the media server refuses or ends that play, so that a
// passing refusal does not leave her picture black for the rest of a paid stay.
//
// A refusal or a loss is any error status of the stream ("NetStream.Play.Failed",
// "NetStream.Play.StreamNotFound", ...) or "NetStream.Play.Stop". The next play goes out
// after BACK_OFF_MS[n] for the n-th one in a row (2 s, 4 s, 8 s), then every
// STEADY_BACK_OFF_MS, each announced by one debug line. Only one play is ever under way:
// plays go out only from the one back-off timer, and a status while it runs (a second
// one about the same play) schedules nothing more. A coded picture of hers
// arriving ends the row: the next loss waits 2 s again. "NetStream.Play.UnpublishNotify"
// is no loss: she stopped publishing (her picture stays as it was) and the server keeps the
// play for her next publish, so nothing is asked again. Her breaks keep her stream
// published without pictures and need nothing either. Destroying the object (every end of
// the stay) stops the plays; nothing is sent once the room's connection is gone.

#include <array>
#include <string>

#include "app/room/room_session.h"
#include "runtime/core/timer.h"
#include "runtime/net/rtmp/media.h"
#include "runtime/net/rtmp/net_status.h"
#include "runtime/net/rtmp/net_stream.h"

namespace app {

class PerformerStreamPlay final : private rt::rtmp::MediaSink {
 public:
  static constexpr std::array<rt::TimeMs, 3> BACK_OFF_MS{2000, 4000, 8000};
  static constexpr rt::TimeMs STEADY_BACK_OFF_MS = 10000;

  // Plays the stream named by the session's performer code on `stream` into `player`
  // (may be null); `stream` must outlive this object.
  PerformerStreamPlay(rt::EventLoop& loop, const RoomSession& session, rt::rtmp::NetStream& stream,
                      rt::rtmp::MediaSink* player);
  ~PerformerStreamPlay() override;
  PerformerStreamPlay(const PerformerStreamPlay&) = delete;
  PerformerStreamPlay& operator=(const PerformerStreamPlay&) = delete;

  // Plays sent so far, the first included.
  int plays() const { return plays_; }

 private:
  void onMediaTag(const rt::rtmp::FlvTag& tag) override;
  void setVolume(double volume) override;
  void onStatus(const rt::rtmp::NetStatus& status);
  void lost(const rt::rtmp::NetStatus& status);
  void play();

  const RoomSession& session_;
  rt::rtmp::NetStream& stream_;
  rt::rtmp::MediaSink* player_;
  rt::Timer again_;
  int lostInARow_ = 0;
  int plays_ = 0;
};

}  // namespace app
