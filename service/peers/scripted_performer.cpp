/*
 * Runs one performer's stay as a chain of callbacks on the event loop. start() asks the gateway
 * for the server, connect() opens the connection with its handlers, and the registerUserInfo
 * message leads to registered(), which joins the room's shared object and publishes her stream.
 * Room lines then go through heard() or straight to reply(), which delays them and hands them to
 * say(). twoShotEnd_ doubles as the mark of a running two-shot, and pendingReply_ as that of a
 * line waiting to be said. Failures, refusals and stop() lead to end(), which acts once.
 */
#include "service/peers/scripted_performer.h"

#include "runtime/net/rtmp/room_address.h"

namespace svc::peers {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

constexpr const char* kOwnColour = "#FF0066";
// The camera quality level "high": 640 x 480 at 8 frames per second, quality 75, no bandwidth cap.
constexpr int kHighWidth = 640;
constexpr int kHighHeight = 480;
constexpr double kCaptureFps = 8;
constexpr int kHighQuality = 75;
constexpr std::uint32_t kMarkerColour = 0xffff0066;
// Each answer starts with さん because heard() puts the speaker's name directly in front of it.
constexpr const char* kReplies[] = {"さん、こんばんは！来てくれてありがとう♪", "さん、うんうん、それで？",
                                    "さん、ふふ、楽しいね", "さん、それいいね！"};
constexpr std::string_view kGreetingStamp = "*stamp*ct01_1";
constexpr std::string_view kGoodNight = "おやすみ";

}  // namespace

ScriptedPerformer::ScriptedPerformer(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports,
                                     rt::remoting::GatewayClient& gateway, rt::http::Client& uploads,
                                     PerformerScript script, Log log)
    : loop_(loop),
      transports_(transports),
      gateway_(gateway),
      uploads_(uploads),
      script_(std::move(script)),
      log_(std::move(log)) {}

ScriptedPerformer::~ScriptedPerformer() {
  *alive_ = false;
  // Both tasks capture this, so they must not run once the object is gone.
  loop_.cancel(pendingReply_);
  loop_.cancel(twoShotEnd_);
}

void ScriptedPerformer::start() {
  // The gateway may answer after this object is destroyed. The handlers hold only a weak pointer,
  // so lock() then gives null and they return without touching this.
  std::weak_ptr<bool> alive = alive_;
  gateway_.call("jp.rivu.pelm.gateway.FlashWrapper.getFCS",
                {[this, alive](const Value& fcs) {
                   if (alive.lock()) connect(fcs);
                 },
                 [this, alive](const Value&) {
                   if (alive.lock()) end("getFCS failed");
                 }},
                {Value(16605)});
}

void ScriptedPerformer::connect(const Value& fcs) {
  if (fcs["fcs"].asString().empty()) return end("no media server address");
  link_.connection = std::make_unique<rt::rtmp::NetConnection>(loop_, transports_);
  link_.connection->onStatus = [this](const rt::rtmp::NetStatus& s) {
    if (s.code == "NetConnection.Connect.Rejected" || s.code == "NetConnection.Connect.Failed")
      end("connect refused: " + refusalReason(s));
    else if (s.code == "NetConnection.Connect.Closed")
      end("connection closed");
  };
  link_.connection->client().on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  link_.connection->client().on("ask2shot", [this](const Arguments& a) {
    // A nonzero twoShotEnd_ means a two-shot is running, so a second request is left unanswered
    // instead of being accepted on top of it.
    if (a.empty() || twoShotEnd_) return;
    link_.connection->call("accept2shot", {}, a[0], false);
  });
  link_.connection->client().on("establish2shot", [this](const Arguments&) {
    twoShotEnd_ = loop_.callAfter(script_.twoShotMs, [this] {
      twoShotEnd_ = 0;
      if (link_.connection) link_.connection->call("destory2shot", {});
    });
  });
  link_.connection->client().on("destory2shot", [this](const Arguments&) {
    // The end may come from elsewhere while her timer is still waiting. Left alone, that timer
    // would send destory2shot later, perhaps into the next two-shot.
    loop_.cancel(twoShotEnd_);
    twoShotEnd_ = 0;
    if (memberStream_) memberStream_->close();
  });
  link_.connection->client().on("getout", [this](const Arguments&) { end("sent out"); });
  link_.connection->client().on("updateMemberList", [this](const Arguments& a) {
    // An empty list with a second argument of 2 still counts as company.
    const bool members = !a.empty() && a[0].size() > 0;
    roomCompany(members || (a.size() > 1 && a[1].asNumber(0) > 0));
  });
  link_.connection->client().on("updatePeeperCount",
                                [this](const Arguments& a) { roomCompany(!a.empty() && a[0].asNumber(0) > 0); });
  // Room news the script does not act on.
  for (const char* name : {"write", "whisper", "message", "updatePoint",
                           "uptime2shot"})
    link_.connection->client().on(name, [](const Arguments&) {});
  const std::string address = rt::rtmp::roomAddress({rt::rtmp::RoomRole::Performer, fcs["fcs"].asString(),
                                                      fcs["suffixId"].asString(), false, script_.allowPlainRtmp});
  auto status = link_.connection->connect(
      address, rt::rtmp::args(16605, 0, 0, script_.id, script_.password,
                              Value::ecmaArray({{"FCS", fcs["fcs"]}, {"suffixId", fcs["suffixId"]},
                                                {"is_smartphone", Value(true)}, {"isStealth", Value(true)},
                                                {"isSendMail", Value(false)}})));
  if (!status) end("bad media server address");
}

void ScriptedPerformer::registered(const Arguments& args) {
  if (args.empty()) return;
  const Value& record = args[0];
  handle_ = record["handle"].asString();
  code_ = record["code"].asInt();
  inRoom_ = true;
  const std::string room = std::to_string(record["roomCode"].asInt());
  link_.room = link_.connection->sharedObject(room);
  if (!link_.room) return end("no shared object");
  link_.room->client().on("writeSup", [this](const Arguments& a) { heard(a); });
  link_.room->client().on("writeLogin", [this](const Arguments& a) {
    if (a.size() > 2 && a[2].isString() && !a[2].text().empty()) reply(a[2].text() + "さん、いらっしゃい！ゆっくりしていってね♪");
  });
  // A member's present reaches her as the room's notice; she thanks him in the chat.
  link_.room->client().on("writeGiriNew", [this](const Arguments& a) {
    if (a.empty() || !a[0].isString()) return;
    log_("scripted performer " + handle_ + " received a present: " + a[0].text());
    reply("プレゼントありがとう！とってもうれしい♪");
  });
  // As her app answers a member's two-shot request: back to him through the room.
  link_.room->client().on("send2shotStatus", [this](const Arguments& a) {
    if (a.size() > 1 && link_.room) link_.room->send("ask2shotResponse", rt::rtmp::args(true, a[1]));
  });
  link_.room->client().on("send2shotDestory", [this](const Arguments&) {
    // Acts only while the two-shot timer is waiting. It does the timer's job early, so the timer
    // is cancelled and destory2shot goes out once.
    if (!twoShotEnd_ || !link_.connection) return;
    loop_.cancel(twoShotEnd_);
    twoShotEnd_ = 0;
    link_.connection->call("destory2shot", {});
  });
  link_.room->client().on("startInteractive2shot", [this](const Arguments& a) {
    if (!a.empty() && a[0].isString()) playMember(a[0].text());
  });
  for (const char* name : {"write", "writeLogout", "sendLogHistory", "getSP", "sendiOS", "viewRequestWindow",
                           "changeInputStatus", "ask2shotResponse", "playMemberMov", "playMemberMic", "getMainMemberCode"})
    link_.room->client().on(name, [](const Arguments&) {});
  link_.room->client().on("adminGetout", [this](const Arguments&) {
    if (link_.connection) link_.connection->call("logout", {}, 10);
    end("ended by the administrator");
  });
  link_.room->connect();
  link_.stream = std::make_unique<rt::rtmp::NetStream>(*link_.connection);
  if (script_.liveMedia) {
    // attachMedia() creates the camera whose preview prepareSnapshots() reads, so it goes first.
    // Both run before publish(), so the stream already has its picture and sound.
    attachMedia();
    prepareSnapshots(record);
  }
  link_.stream->publish(room);
  // Seconds between updateRoom calls, at least 5: a record value of 2 becomes 5, and the timer
  // ticks every 5000 ms. The floor also keeps a zero or negative value from reaching the timer.
  const auto interval = std::max<std::int64_t>(record["roomUpdateInterval"].asInt(60), 5);
  keepAlive_ = std::make_unique<rt::Timer>(loop_, interval * 1000);
  keepAlive_->onTick = [this] {
    if (link_.connection) link_.connection->call("updateRoom", {});
  };
  keepAlive_->start();
  // She connected with isStealth true; it is lifted only now, after publish() has been called.
  link_.connection->call("changeStealth", {}, false);
  // Set before the snapshots start, because the upload reads it through isOnAir().
  onAir_ = true;
  log_("scripted performer " + handle_ + " is on air in room " + room);
  if (snapshots_) snapshots_->start();
}

void ScriptedPerformer::prepareSnapshots(const Value& record) {
  const std::string url = record["idleImageUploadURL"].asString();
  // Without an address snapshots_ stays null, which is why its other users test it first.
  if (url.empty()) return;
  // She has no screen: her preview is shown at the capture size.
  preview_ = std::make_unique<app::performer::PreviewSnapshot>(camera_->preview(), kHighWidth, kHighHeight);
  snapshots_ = std::make_unique<app::performer::ImageUpload>(
      app::performer::ImageUpload::Dependencies{loop_, uploads_, *this, *preview_, jpeg_}, url,
      record["idleImageUploadScale"].asNumber(0), record["idleImageUploadInterval"].asNumber(0));
}

void ScriptedPerformer::roomCompany(bool anyone) {
  // Nothing starts the upload again, so the first company ends it for good. The running() test
  // keeps later updates from logging the same news.
  if (anyone && snapshots_ && snapshots_->running()) {
    snapshots_->stop();
    log_("scripted performer " + handle_ + " has company: no more idle snapshots in this stay");
  }
}

void ScriptedPerformer::attachMedia() {
  camera_ = std::make_unique<desk::media::SyntheticCamera>(loop_, handle_ + "'s camera", rt::media::CameraPosition::Front,
                                                           kMarkerColour);
  camera_->setMode(kHighWidth, kHighHeight, kCaptureFps, false);
  camera_->setQuality(0, kHighQuality);
  microphone_ = std::make_unique<desk::media::SyntheticMicrophone>(loop_, handle_ + "'s tone");
  // As the app sets up a performer's microphone.
  microphone_->setLoopBack(false);
  microphone_->setSilenceLevel(1);
  microphone_->setUseEchoSuppression(true);
  microphone_->setGain(100);
  link_.stream->attachCamera(camera_.get());
  link_.stream->attachAudio(microphone_.get());
}

void ScriptedPerformer::heard(const Arguments& args) {
  if (args.size() < 2 || ended_) return;
  const std::string speaker = args[0].asString();
  // The service's own voices are notices, not someone to answer.
  if (speaker == handle_ || speaker.empty() || speaker.find("SYSTEM") != std::string::npos || speaker == "事務局" ||
      speaker == "管理者")
    return;
  // A member who says good night is seen off by name; others get the next of her answers.
  if (args[1].asString().find(kGoodNight) != std::string::npos) return reply(speaker + "さん、おやすみなさい！また来てね♪");
  // The index is the count of lines she has said, not heard, so a dropped reply does not skip an
  // answer. With four answers and replies_ at 5, 5 % 4 = 1 picks the second.
  reply(speaker + kReplies[replies_ % std::size(kReplies)]);
}

void ScriptedPerformer::reply(const std::string& text) {
  // A line that arrives while another is waiting is dropped, not queued, so a busy room cannot
  // build up a backlog.
  if (pendingReply_ || replies_ >= script_.maxReplies || ended_) return;
  // The later of two times wins: with the default delays, a line heard at 10500 after she spoke at
  // 10000 is due at max(12000, 13000) = 13000. lastReplyAt_ starts far in the past, so her first
  // line waits only the reply delay.
  const rt::TimeMs at = std::max(loop_.now() + script_.replyDelayMs, lastReplyAt_ + script_.minReplyGapMs);
  pendingReply_ = loop_.callAt(at, [this, text] {
    pendingReply_ = 0;
    // Read before say(), which raises replies_.
    const bool first = replies_ == 0;
    say(text);
    // Her first line (the greeting) comes with a stamp, so every room shows one early; it is
    // not one of her replies, whose turn picks the next answer.
    if (first && link_.room && !ended_) link_.sendChatLine(handle_, std::string(kGreetingStamp), kOwnColour);
  });
}

void ScriptedPerformer::playMember(const std::string& code) {
  if (!link_.connection || ended_) return;
  if (memberStream_) memberStream_->close();
  memberStream_ = std::make_unique<rt::rtmp::NetStream>(*link_.connection);
  memberStream_->setMediaSink(&memberTags_);
  memberStream_->play(code);
}

void ScriptedPerformer::say(const std::string& text) {
  if (!link_.room || ended_) return;
  // Counted when the line is sent, not when it is scheduled, so a cancelled reply uses up neither
  // the limit nor the gap.
  ++replies_;
  lastReplyAt_ = loop_.now();
  link_.sendChatLine(handle_, text, kOwnColour);
}

void ScriptedPerformer::stop() {
  // The logout has to go out before end() hands the link over for closing.
  link_.logout();
  end("stopped");
}

void ScriptedPerformer::end(std::string_view why) {
  // Several causes can report the same end, such as an administrator's message followed by a
  // closed connection; only the first reason is logged and acted on.
  if (ended_) return;
  ended_ = true;
  onAir_ = false;
  log_("scripted performer ends: " + std::string(why));
  loop_.cancel(pendingReply_);
  if (keepAlive_) keepAlive_->stop();
  if (snapshots_) snapshots_->stop();
  if (memberStream_) {
    // The sink is a member of this object, while the stream lives on until the posted task is
    // done, so the stream must let go of it first.
    memberStream_->setMediaSink(nullptr);
    memberStream_->close();
    // Gone before the connection it was made on, which closes on the next turn too.
    loop_.post([stream = std::shared_ptr<rt::rtmp::NetStream>(std::move(memberStream_))] {});
  }
  link_.closeOnNextTurn(loop_, alive_, [this] {
    if (onEnded) onEnded();
  });
}

}  // namespace svc::peers
