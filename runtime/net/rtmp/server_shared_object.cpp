/*
 * Holds the slots of one shared object and keeps the joined clients in step with them. A client's
 * change is checked against the size bounds, stored, confirmed to its sender and sent to the other
 * subscribers; server-side writes go to all subscribers. data_, slotBytes_ and bytes_ must change
 * together, and version_ goes up before the messages are built so that they carry the new number.
 * Subscribers are plain pointers, so a connection has to call leave() before it goes away.
 */
#include "runtime/net/rtmp/server_shared_object.h"

#include <algorithm>

#include "runtime/core/debug_output.h"
#include "runtime/net/amf0/encoder.h"
#include "runtime/net/rtmp/message.h"
#include "runtime/net/rtmp/server_connection.h"

namespace rt::rtmp {
namespace {
SharedObjectEvent event(SharedObjectEventType type, std::string name = {}, amf0::Value value = {}) {
  return SharedObjectEvent{type, std::move(name), std::move(value), {}, {}};
}

// A slot's key and encoded value; a value that does not encode counts as too large.
std::size_t slotSize(std::string_view slot, const amf0::Value& value) {
  auto encoded = amf0::encode(value);
  // One byte over the limit is enough for requestChange to refuse the value even when no other
  // slot is filled.
  return encoded ? slot.size() + encoded->size() : limits::kMaxSharedObjectBytes + 1;
}
}  // namespace

void ServerSharedObject::sendTo(ServerConnection& to, std::vector<SharedObjectEvent> events) const {
  to.sendSharedObject(SharedObjectMessage{name_, version_, persistent_, std::move(events)});
}

void ServerSharedObject::sendToAll(const std::vector<SharedObjectEvent>& events, const ServerConnection* except) const {
  // One encoding for all: the message is the same for every subscriber.
  auto payload = encodeSharedObjectMessage(SharedObjectMessage{name_, version_, persistent_, events});
  if (!payload) return;
  // Loops over a copy because a send may lead to leave(), which would change subscribers_ during
  // the loop.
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

// Forgetting the slot first keeps an overwritten one from counting twice: with bytes_ at 100,
// replacing 10 bytes by 14 gives 90, then 104.
void ServerSharedObject::account(const std::string& slot, std::size_t bytes) {
  forget(slot);
  slotBytes_.emplace(slot, bytes);
  bytes_ += bytes;
}

void ServerSharedObject::forget(const std::string& slot) {
  if (auto it = slotBytes_.find(slot); it != slotBytes_.end()) {
    bytes_ -= it->second;
    slotBytes_.erase(it);
  }
}

void ServerSharedObject::requestChange(ServerConnection& from, const std::string& slot, const amf0::Value& value) {
  const auto old = slotBytes_.find(slot);
  const std::size_t oldBytes = old == slotBytes_.end() ? 0 : old->second;
  const std::size_t bytes = slotSize(slot, value);
  const bool newSlot = old == slotBytes_.end();
  // The old size is taken off before the new one is added, so an overwrite is judged by its
  // result: 100 - 10 + 14 is tested as 104. The subtraction cannot go below zero, as oldBytes is
  // part of bytes_. The slot limit applies to new slots only, so a full object still takes
  // overwrites.
  if ((newSlot && slotBytes_.size() >= limits::kMaxSharedObjectSlots) ||
      bytes_ - oldBytes + bytes > limits::kMaxSharedObjectBytes) {
    // Logs the 1st, 1001st, 2001st refusal and so on, so a client repeating a refused change does
    // not flood the log.
    if (refused_++ % 1000 == 0)
      debugOut("rtmp: shared object " + name_ + ": a change of \"" + slot.substr(0, 64) + "\" past its bounds refused (" +
               std::to_string(refused_) + " so far)");
    // The sender's copy goes back to the server's.
    const amf0::Value* kept = data_.find(slot);
    sendTo(from, {kept ? event(SharedObjectEventType::Change, slot, *kept) : event(SharedObjectEventType::Remove, slot)});
    return;
  }
  // This erases the old entry, so the iterator `old` must not be used from here on.
  account(slot, bytes);
  data_.set(slot, value);
  ++version_;
  // The sender gets a confirmation in place of the change, since it already knows the value.
  sendTo(from, {event(SharedObjectEventType::Success, slot)});
  sendToAll({event(SharedObjectEventType::Change, slot, value)}, &from);
}

void ServerSharedObject::requestRemove(ServerConnection& from, const std::string& slot) {
  // Removing a slot that does not exist sends nothing and leaves the version alone.
  if (!data_.erase(slot)) return;
  forget(slot);
  ++version_;
  sendTo(from, {event(SharedObjectEventType::Success, slot)});
  sendToAll({event(SharedObjectEventType::Remove, slot)}, &from);
}

// Server-side writes are counted but not held to the bounds that requestChange applies.
void ServerSharedObject::setProperty(std::string_view slot, amf0::Value value) {
  account(std::string(slot), slotSize(slot, value));
  data_.set(slot, value);
  ++version_;
  sendToAll({event(SharedObjectEventType::Change, std::string(slot), std::move(value))}, nullptr);
}

void ServerSharedObject::deleteProperty(std::string_view slot) {
  if (!data_.erase(slot)) return;
  forget(std::string(slot));
  ++version_;
  sendToAll({event(SharedObjectEventType::Remove, std::string(slot))}, nullptr);
}

void ServerSharedObject::clear() {
  data_ = amf0::Value::object();
  slotBytes_.clear();
  bytes_ = 0;
  ++version_;
  sendToAll({event(SharedObjectEventType::Clear)}, nullptr);
}

// A message passes through without being stored: slots and version stay as they are.
void ServerSharedObject::send(std::string_view message, Arguments args) {
  SharedObjectEvent e{SharedObjectEventType::SendMessage, std::string(message), {}, std::move(args), {}};
  sendToAll({std::move(e)}, nullptr);
}

}  // namespace rt::rtmp
