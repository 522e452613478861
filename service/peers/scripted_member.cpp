#include "service/peers/scripted_member.h"

namespace svc::peers {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

constexpr const char* kOwnColour = "#009F9F";
constexpr const char* kLines[] = {"こんばんは！", "今日もかわいいね", "最近どう？", "いいね！", "またお話ししよう"};
constexpr std::size_t kMaxHeard = 200;

}  // namespace

ScriptedMember::ScriptedMember(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports,
                               rt::remoting::GatewayClient& gateway, MemberScript script, Log log)
    : loop_(loop), transports_(transports), gateway_(gateway), script_(std::move(script)), log_(std::move(log)) {}

ScriptedMember::~ScriptedMember() {
  *alive_ = false;
  loop_.cancel(retry_);
}

void ScriptedMember::start() { askStatus(); }

void ScriptedMember::askStatus() {
  retry_ = 0;
  std::weak_ptr<bool> alive = alive_;
  gateway_.call("jp.rivu.pelm.gateway.FlashWrapper.getPerformerStatus",
                {[this, alive](const Value& status) {
                   if (!alive.lock() || ended_) return;
                   // Offline or hidden: look again later, a bounded number of times.
                   if (status.isNull() || status["status"].asInt() == 0 || status["fcs"].asString().empty()) {
                     if (++retries_ > script_.maxRetries) return end("the performer never came on air");
                     retry_ = loop_.callAfter(script_.retryMs, [this] { askStatus(); });
                     return;
                   }
                   connect(status);
                 },
                 [this, alive](const Value&) {
                   if (alive.lock()) end("getPerformerStatus failed");
                 }},
                {Value(16605), Value(script_.performerCode)});
}

void ScriptedMember::connect(const Value& status) {
  const std::string server = status["useDomain"].asBool() ? status["domain"].asString() : status["fcs"].asString();
  link_.connection = std::make_unique<rt::rtmp::NetConnection>(loop_, transports_);
  link_.connection->onStatus = [this](const rt::rtmp::NetStatus& s) {
    const std::string result = s.application()["result"].asString();
    if (result == "ng-offline" && !inRoom_ && ++retries_ <= script_.maxRetries) {
      // Gone off air between the status and the connect: try again later.
      retry_ = loop_.callAfter(script_.retryMs, [this] { askStatus(); });
    } else if (s.code == "NetConnection.Connect.Rejected" || s.code == "NetConnection.Connect.Failed") {
      end("connect refused: " + result);
    } else if (s.code == "NetConnection.Connect.Closed" && inRoom_) {
      end("connection closed");
    }
  };
  link_.connection->client().on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  // Room news the script does not act on.
  for (const char* name : {"updatePoint", "updatePointFreeTime", "write", "whisper", "message"})
    link_.connection->client().on(name, [](const Arguments&) {});
  link_.connection->client().on("getout", [this](const Arguments& a) {
    end("sent out with status " + std::to_string(a.size() > 2 ? a[2].asInt() : 0));
  });
  const std::string scheme = status["useSSL"].asBool() ? "rtmps" : "rtmp";
  auto started = link_.connection->connect(
      scheme + "://" + server + "/pelm" + status["suffixId"].asString(),
      rt::rtmp::args(16605, script_.performerCode, 1, script_.id, script_.password,
                     Value::object({{"peeping", Value(false)}, {"FCS", Value(server)}, {"suffixId", status["suffixId"]},
                                    {"is_smartphone", Value(true)}, {"hascamera", Value(true)}})));
  if (!started) end("bad media server address");
}

void ScriptedMember::registered(const Arguments& args) {
  if (args.empty()) return;
  handle_ = args[0]["handle"].asString();
  link_.room = link_.connection->sharedObject(std::to_string(args[0]["roomCode"].asInt()));
  if (!link_.room) return end("no shared object");
  link_.room->client().on("writeSup", [this](const Arguments& a) {
    if (a.size() < 2 || a[0].asString() == handle_ || heard_.size() >= kMaxHeard) return;
    heard_.push_back(a[0].asString() + ": " + a[1].asString());
  });
  for (const char* name : {"write", "writeLogin", "writeLogout", "writeGiriNew", "getDia"})
    link_.room->client().on(name, [](const Arguments&) {});
  link_.room->client().on("adminGetout", [this](const Arguments&) {
    if (link_.connection) link_.connection->call("logout", {}, 10);
    end("ended by the administrator");
  });
  link_.room->connect();
  link_.stream = std::make_unique<rt::rtmp::NetStream>(*link_.connection);
  link_.stream->play(std::to_string(script_.performerCode));
  inRoom_ = true;
  speaking_ = std::make_unique<rt::Timer>(loop_, script_.lineEveryMs, script_.lines);
  speaking_->onTick = [this] { speak(); };
  speaking_->onComplete = [this] {
    if (link_.connection) link_.connection->call("logout", {}, 1);
    end("said every line");
  };
  speaking_->start();
  log_("scripted member " + handle_ + " entered room " + std::to_string(script_.performerCode));
}

void ScriptedMember::speak() {
  if (!link_.room || ended_) return;
  ++sent_;
  const std::string text = script_.stampEvery > 0 && sent_ % script_.stampEvery == 0
                               ? "*stamp*ct01_" + std::to_string(1 + (sent_ / script_.stampEvery - 1) % 9)
                               : kLines[(sent_ - 1) % std::size(kLines)];
  link_.sendChatLine(handle_, text, kOwnColour);
}

void ScriptedMember::stop() {
  link_.logout();
  end("stopped");
}

void ScriptedMember::end(std::string_view why) {
  if (ended_) return;
  ended_ = true;
  inRoom_ = false;
  log_("scripted member ends: " + std::string(why));
  loop_.cancel(retry_);
  if (speaking_) speaking_->stop();
  link_.closeOnNextTurn(loop_, alive_, [this] {
    if (onEnded) onEnded();
  });
}

}  // namespace svc::peers
