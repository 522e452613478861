#pragma once
// A scripted performer for the demo and tests, on the app's own runtime: asks the gateway
// for the media server, connects as a performer, goes on air, greets a member who enters
// (the greeting followed by a stamp line),
// answers chat lines (a good night by name), answers a member's two-shot request, accepts the two-shot, plays the
// member's own stream while it runs and ends it after a while (or when he asks). Every loop is bounded (replies, their spacing).
// With live media (the default) her stream carries the synthetic camera at the high
// quality level (640 x 480, 8 fps, quality 75) and the synthetic tone in Speex, and while
// she is alone on air the app's idle snapshot upload sends stills of that picture when the
// registration record names an upload address.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/performer/image_upload.h"
#include "app/performer/performer_stay_state.h"
#include "app/performer/preview_snapshot.h"
#include "desktop/media/synthetic_camera.h"
#include "desktop/media/synthetic_microphone.h"
#include "desktop/render/qt_jpeg_encoder.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/net/http/http_client.h"
#include "runtime/net/remoting/gateway_client.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"
#include "service/peers/room_link.h"

namespace svc::peers {

struct PerformerScript {
  std::string id;
  std::string password;
  // The deployment lets the room connection be plain RTMP (the app's rule: she then uses it).
  bool allowPlainRtmp = false;
  rt::TimeMs replyDelayMs = 1500;
  rt::TimeMs minReplyGapMs = 3000;
  int maxReplies = 200;
  rt::TimeMs twoShotMs = 30'000;
  bool liveMedia = true;
};

class ScriptedPerformer final : private app::performer::PerformerStayState {
 public:
  using Log = std::function<void(std::string_view)>;

  // `uploads` sends the idle snapshots.
  ScriptedPerformer(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports, rt::remoting::GatewayClient& gateway,
                    rt::http::Client& uploads, PerformerScript script, Log log);
  ~ScriptedPerformer();

  void start();
  // Logs out and closes.
  void stop();

  bool onAir() const { return onAir_; }
  int replies() const { return replies_; }
  // Media tags of the two-shot member's own stream that reached her.
  int memberMediaTags() const { return memberTags_.tags; }
  bool uploadingSnapshots() const { return snapshots_ && snapshots_->running(); }
  std::function<void()> onEnded;

 private:
  void connect(const rt::amf0::Value& fcs);
  void registered(const rt::rtmp::Arguments& args);
  void heard(const rt::rtmp::Arguments& args);
  void say(const std::string& text);
  // Says `text` after the reply delay, keeping the gap between her lines; one at a time.
  void reply(const std::string& text);
  void playMember(const std::string& code);
  void end(std::string_view why);
  void attachMedia();
  void prepareSnapshots(const rt::amf0::Value& record);
  // The first member or peeper ends the idle snapshots of this stay.
  void roomCompany(bool anyone);

  // What the snapshot upload asks about her stay: her room is her screen.
  bool isPerformerScreenShown() const override { return inRoom_ && !ended_; }
  bool isOnAir() const override { return onAir_; }
  bool isConnected() const override { return link_.connection && link_.connection->connected(); }
  std::int64_t performerCode() const override { return code_; }

  rt::EventLoop& loop_;
  rt::rtmp::TransportFactory& transports_;
  rt::remoting::GatewayClient& gateway_;
  rt::http::Client& uploads_;
  PerformerScript script_;
  Log log_;
  // Before the link: the stream they are attached to is closed first.
  std::unique_ptr<desk::media::SyntheticCamera> camera_;
  std::unique_ptr<desk::media::SyntheticMicrophone> microphone_;
  RoomLink link_;
  struct CountingSink final : rt::rtmp::MediaSink {
    int tags = 0;
    void onMediaTag(const rt::rtmp::FlvTag&) override { ++tags; }
  };
  CountingSink memberTags_;
  std::unique_ptr<rt::rtmp::NetStream> memberStream_;  // closed before the link
  std::unique_ptr<rt::Timer> keepAlive_;
  // The idle snapshots; after the camera and the link they read, so they go first.
  desk::QtJpegEncoder jpeg_;
  std::unique_ptr<app::performer::PreviewSnapshot> preview_;
  std::unique_ptr<app::performer::ImageUpload> snapshots_;
  std::string handle_;
  std::int64_t code_ = 0;
  bool inRoom_ = false;
  bool onAir_ = false;
  bool ended_ = false;
  int replies_ = 0;
  rt::TimeMs lastReplyAt_ = -1'000'000;
  rt::TaskId pendingReply_ = 0;
  rt::TaskId twoShotEnd_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace svc::peers
