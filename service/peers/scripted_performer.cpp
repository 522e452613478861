#include "service/peers/scripted_performer.h"

namespace svc::peers {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

constexpr const char* kOwnColour = "#FF0066";
constexpr const char* kReplies[] = {"さん、こんばんは！来てくれてありがとう♪", "さん、うんうん、それで？",
                                    "さん、ふふ、楽しいね", "さん、それいいね！"};

}  // namespace

ScriptedPerformer::ScriptedPerformer(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports,
                                     rt::remoting::GatewayClient& gateway, PerformerScript script, Log log)
    : loop_(loop), transports_(transports), gateway_(gateway), script_(std::move(script)), log_(std::move(log)) {}

ScriptedPerformer::~ScriptedPerformer() {
  *alive_ = false;
  loop_.cancel(pendingReply_);
  loop_.cancel(twoShotEnd_);
}

void ScriptedPerformer::start() {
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
  connection_ = std::make_unique<rt::rtmp::NetConnection>(loop_, transports_);
  connection_->onStatus = [this](const rt::rtmp::NetStatus& s) {
    if (s.code == "NetConnection.Connect.Rejected" || s.code == "NetConnection.Connect.Failed")
      end("connect refused: " + s.application()["result"].asString());
    else if (s.code == "NetConnection.Connect.Closed")
      end("connection closed");
  };
  connection_->client().on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  connection_->client().on("ask2shot", [this](const Arguments& a) {
    if (a.empty() || twoShotEnd_) return;
    connection_->call("accept2shot", {}, a[0], false);
  });
  connection_->client().on("establish2shot", [this](const Arguments&) {
    twoShotEnd_ = loop_.callAfter(script_.twoShotMs, [this] {
      twoShotEnd_ = 0;
      if (connection_) connection_->call("destory2shot", {});
    });
  });
  connection_->client().on("destory2shot", [this](const Arguments&) {
    loop_.cancel(twoShotEnd_);
    twoShotEnd_ = 0;
  });
  connection_->client().on("getout", [this](const Arguments&) { end("sent out"); });
  // Room news the script does not act on.
  for (const char* name : {"updateMemberList", "updatePeeperCount", "write", "whisper", "message", "updatePoint",
                           "uptime2shot"})
    connection_->client().on(name, [](const Arguments&) {});
  const std::string address = script_.scheme + "://" + fcs["fcs"].asString() + "/pelm" + fcs["suffixId"].asString();
  auto status = connection_->connect(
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
  const std::string room = std::to_string(record["roomCode"].asInt());
  room_ = connection_->sharedObject(room);
  if (!room_) return end("no shared object");
  room_->client().on("writeSup", [this](const Arguments& a) { heard(a); });
  for (const char* name : {"write", "writeLogin", "writeLogout", "sendLogHistory", "getSP", "sendiOS"})
    room_->client().on(name, [](const Arguments&) {});
  room_->client().on("adminGetout", [this](const Arguments&) {
    if (connection_) connection_->call("logout", {}, 10);
    end("ended by the administrator");
  });
  room_->connect();
  stream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  stream_->publish(room);
  const auto interval = std::max<std::int64_t>(record["roomUpdateInterval"].asInt(60), 5);
  keepAlive_ = std::make_unique<rt::Timer>(loop_, interval * 1000);
  keepAlive_->onTick = [this] {
    if (connection_) connection_->call("updateRoom", {});
  };
  keepAlive_->start();
  connection_->call("changeStealth", {}, false);
  onAir_ = true;
  log_("scripted performer " + handle_ + " is on air in room " + room);
}

void ScriptedPerformer::heard(const Arguments& args) {
  if (args.size() < 2 || ended_) return;
  const std::string speaker = args[0].asString();
  if (speaker == handle_ || speaker.empty() || speaker.find("SYSTEM") != std::string::npos) return;
  if (pendingReply_ || replies_ >= script_.maxReplies) return;
  const rt::TimeMs at = std::max(loop_.now() + script_.replyDelayMs, lastReplyAt_ + script_.minReplyGapMs);
  const std::string text = speaker + kReplies[replies_ % std::size(kReplies)];
  pendingReply_ = loop_.callAt(at, [this, text] {
    pendingReply_ = 0;
    say(text);
  });
}

void ScriptedPerformer::say(const std::string& text) {
  if (!room_ || ended_) return;
  ++replies_;
  lastReplyAt_ = loop_.now();
  // As the app sends a line: shared-object "write", connection "write", shared-object "writeSup".
  room_->send("write", handle_, text, kOwnColour, 0);
  connection_->call("write", {}, handle_, text, kOwnColour, 0);
  room_->send("writeSup", handle_, text, kOwnColour, 0, 16);
}

void ScriptedPerformer::stop() {
  if (connection_ && connection_->connected()) connection_->call("logout", {}, 1);
  end("stopped");
}

void ScriptedPerformer::end(std::string_view why) {
  if (ended_) return;
  ended_ = true;
  onAir_ = false;
  log_("scripted performer ends: " + std::string(why));
  loop_.cancel(pendingReply_);
  if (keepAlive_) keepAlive_->stop();
  // Closing from inside the connection's own handler is left to the next turn.
  loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    if (stream_) stream_->close();
    if (connection_) connection_->close();
    if (onEnded) onEnded();
  });
}

}  // namespace svc::peers
