// What the member's stay reads from the room: callbacks on the connection and messages on
// the room's shared object as other room clients and the server send them, the
// "memberIsPeep" slot, refusal codes, and the gateway's answers before the connect. The
// bytes are AMF0: the first value picks the handler (a number) and the rest are its
// arguments. Every reader must take any value of any type without a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/gateway_operations.h"
#include "app/room/log_filter.h"
#include "app/room/member_chat_input.h"
#include "app/room/member_is_peep.h"
#include "app/room/stay_end_text.h"
#include "app/room/two_shot.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/timer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/amf0/decoder.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/store/store.h"

namespace {

// No room is ever reached: the stay's parts read what arrives and send nothing.
class NoTransports final : public rt::rtmp::TransportFactory {
 public:
  std::unique_ptr<rt::rtmp::Transport> open(const rt::rtmp::Endpoint&, rt::rtmp::TransportHandler&) override {
    return nullptr;
  }
};

const char* const kHandlers[] = {"write",           "writeSup",         "writeLogin",       "writeLogout",
                                 "whisper",         "message",          "getLogHistory",    "getDia",
                                 "establish2shot",  "destory2shot",     "uptime2shot",      "reloadMainMemberCode",
                                 "getMainMemberCode", "ask2shotResponse", "reject2shotCancel"};

struct Stay {
  Stay()
      : folder(std::filesystem::temp_directory_path() / "room_messages_fuzz"),
        stores((std::filesystem::create_directories(folder), folder)),
        connection(loop, transports),
        filter(stores),
        wait(loop, 10000, 0),
        chat(session, filter, {.screenShown = [] { return true; }, .logChanged = [](const app::ChatLog&) {}}),
        twoShot(session, wait, chat, stores, {.stateChanged = [](app::TwoShotState) {}, .applyPoints = [](long long) {}}) {
    session.connection = &connection;
    session.code = 2001;
    session.performerCode = 101;
    session.handle = "たろう";
    chat.installConnectionCallbacks(connectionClient);
    twoShot.installConnectionCallbacks(connectionClient);
    chat.installRoomCallbacks(roomClient);
    twoShot.installRoomCallbacks(roomClient);
  }
  std::filesystem::path folder;
  rt::VirtualLoop loop;
  NoTransports transports;
  rt::store::StoreFolder stores;
  rt::rtmp::NetConnection connection;
  app::RoomSession session;
  app::LogFilter filter;
  rt::Timer wait;
  app::MemberChatInput chat;
  app::TwoShot twoShot;
  rt::rtmp::ClientObject connectionClient{"connection"};
  rt::rtmp::ClientObject roomClient{"shared object 101"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rt::setDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  static Stay stay;
  auto values = rt::amf0::decodeAll(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!values || values->empty()) return 0;
  const rt::amf0::Value& pick = values->front();
  const rt::rtmp::Arguments args(values->begin() + 1, values->end());
  const double n = pick.asNumber(0);
  const std::size_t which = n >= 0 && n < 64 ? static_cast<std::size_t>(n) : 63;
  const std::size_t handlers = sizeof kHandlers / sizeof kHandlers[0];
  if (which < 2 * handlers) {
    // Even: on the connection; odd: a shared-object message.
    auto& client = which % 2 == 0 ? stay.connectionClient : stay.roomClient;
    (void)client.dispatch(kHandlers[(which / 2) % handlers], args);
    stay.loop.advance(11000);
    return 0;
  }
  const rt::amf0::Value first = args.empty() ? rt::amf0::Value() : args.front();
  (void)app::registerInMemberIsPeep(first, 2001, which % 2 == 0);
  (void)app::gateway::readPerformerStatus(first);
  (void)app::gateway::readFcsAddress(first);
  (void)app::gateway::readIllegalWords(first);
  (void)app::gateway::readBuyPointList(first);
  const app::gateway::OptionList options(app::gateway::OptionList::memberIds(), first);
  (void)options.getOption(34);
  if (first.isString()) (void)app::refusalEndText(first.text());
  const double status = first.asNumber(0);
  (void)app::stayEndText(status > -1e6 && status < 1e6 ? static_cast<int>(status) : 0);
  return 0;
}
