#include "runtime/net/rtmp/server_shared_object.h"

#include <algorithm>

#include "runtime/net/rtmp/server_connection.h"

namespace rt::rtmp {
namespace {
SharedObjectEvent event(SharedObjectEventType type, std::string name = {}, amf0::Value value = {}) {
  return SharedObjectEvent{type, std::move(name), std::move(value), {}, {}};
}
}  // namespace

void ServerSharedObject::sendTo(ServerConnection& to, std::vector<SharedObjectEvent> events) const {
  to.sendSharedObject(SharedObjectMessage{name_, version_, persistent_, std::move(events)});
}

void ServerSharedObject::sendToAll(const std::vector<SharedObjectEvent>& events, const ServerConnection* except) const {
  // One encoding for all: the message is the same for every subscriber.
  auto payload = encodeSharedObjectMessage(SharedObjectMessage{name_, version_, persistent_, events});
  if (!payload) return;
  for (ServerConnection* s : std::vector<ServerConnection*>(subscribers_))
    if (s != except) s->sendSharedObjectPayload(*payload);
}

void ServerSharedObject::join(ServerConnection& from) {
  if (std::find(subscribers_.begin(), subscribers_.end(), &from) == subscribers_.end()) subscribers_.push_back(&from);
  // The joining client learns the current slots: use success, clear, then each slot.
  std::vector<SharedObjectEvent> events{event(SharedObjectEventType::UseSuccess), event(SharedObjectEventType::Clear)};
  for (const auto& p : data_.properties()) events.push_back(event(SharedObjectEventType::Change, p.key, p.value));
  sendTo(from, std::move(events));
}

void ServerSharedObject::leave(ServerConnection& from) { std::erase(subscribers_, &from); }

void ServerSharedObject::requestChange(ServerConnection& from, const std::string& slot, const amf0::Value& value) {
  data_.set(slot, value);
  ++version_;
  sendTo(from, {event(SharedObjectEventType::Success, slot)});
  sendToAll({event(SharedObjectEventType::Change, slot, value)}, &from);
}

void ServerSharedObject::requestRemove(ServerConnection& from, const std::string& slot) {
  if (!data_.erase(slot)) return;
  ++version_;
  sendTo(from, {event(SharedObjectEventType::Success, slot)});
  sendToAll({event(SharedObjectEventType::Remove, slot)}, &from);
}

void ServerSharedObject::setProperty(std::string_view slot, amf0::Value value) {
  data_.set(slot, value);
  ++version_;
  sendToAll({event(SharedObjectEventType::Change, std::string(slot), std::move(value))}, nullptr);
}

void ServerSharedObject::deleteProperty(std::string_view slot) {
  if (!data_.erase(slot)) return;
  ++version_;
  sendToAll({event(SharedObjectEventType::Remove, std::string(slot))}, nullptr);
}

void ServerSharedObject::clear() {
  data_ = amf0::Value::object();
  ++version_;
  sendToAll({event(SharedObjectEventType::Clear)}, nullptr);
}

void ServerSharedObject::send(std::string_view message, Arguments args) {
  SharedObjectEvent e{SharedObjectEventType::SendMessage, std::string(message), {}, std::move(args), {}};
  sendToAll({std::move(e)}, nullptr);
}

}  // namespace rt::rtmp
