/*
 * Keeps a local copy of a shared object's slots in step with the server through events sent and
 * received on the connection. Local edits change the slots at once and go out as requests while
 * the object is joined. Incoming messages pass through handleMessage, which updates the slots and
 * collects a change list that flushChanges hands to onSync. A wish to be joined outlives a lost
 * connection, so the Use is sent again when the connection is next ready.
 */
#include "runtime/net/rtmp/shared_object.h"

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/shared_object_message.h"

namespace rt::rtmp {

SharedObject::SharedObject(NetConnection& connection, std::string name, bool persistent)
    : connection_(connection), name_(std::move(name)), persistent_(persistent), client_("shared object " + name_) {}

void SharedObject::connect() {
  wanted_ = true;
  onConnectionReady();
}

// Sends the Use once per connection, whether reached from connect() or from the connection itself.
// A connect() before the connection is open only leaves wanted_ set; the next call here then
// completes the join.
void SharedObject::onConnectionReady() {
  if (!wanted_ || joined_ || !connection_.connected()) return;
  joined_ = true;
  SharedObjectMessage use{name_, version_, persistent_, {SharedObjectEvent{SharedObjectEventType::Use, {}, {}, {}, {}}}};
  sendEvents(std::move(use));
}

// wanted_ and version_ stay, so the next join names the last version seen.
void SharedObject::onConnectionClosed() { joined_ = false; }

void SharedObject::close() {
  if (joined_) {
    SharedObjectMessage release{name_, version_, persistent_,
                                {SharedObjectEvent{SharedObjectEventType::Release, {}, {}, {}, {}}}};
    sendEvents(std::move(release));
  }
  // Cleared even when no Use was sent, which cancels a join still waiting for the connection.
  wanted_ = false;
  joined_ = false;
}

void SharedObject::sendEvents(SharedObjectMessage message) { connection_.sendSharedObject(message); }

void SharedObject::setProperty(std::string_view slot, amf0::Value value) {
  if (value.isNullOrUndefined()) {
    // Deleting a slot that does not exist sends nothing; the local erase happens whether joined or
    // not.
    if (!data_.erase(slot)) return;
    if (joined_)
      sendEvents({name_, version_, persistent_,
                  {SharedObjectEvent{SharedObjectEventType::RequestRemove, std::string(slot), {}, {}, {}}}});
    return;
  }
  data_.set(slot, std::move(value));
  setDirty(slot);
}

void SharedObject::setDirty(std::string_view slot) {
  const amf0::Value* value = data_.find(slot);
  if (!value || !joined_) return;
  sendEvents({name_, version_, persistent_,
              {SharedObjectEvent{SharedObjectEventType::RequestChange, std::string(slot), *value, {}, {}}}});
}

void SharedObject::send(std::string_view message, Arguments args) {
  if (!joined_) {
    debugOut("rtmp: send \"" + std::string(message) + "\" on shared object \"" + name_ + "\" before it is joined; dropped");
    return;
  }
  sendEvents({name_, version_, persistent_,
              {SharedObjectEvent{SharedObjectEventType::SendMessage, std::string(message), {}, std::move(args), {}}}});
}

void SharedObject::flushChanges(std::vector<SyncChange>& changes) {
  if (changes.empty()) return;
  // The list and the handler are moved or copied to locals because the handler may reassign onSync
  // or destroy this object while it runs.
  auto batch = std::move(changes);
  changes.clear();
  if (onSync) {
    auto handler = onSync;
    handler(batch);
  }
}

void SharedObject::handleMessage(const SharedObjectMessage& message) {
  // A handler may close or destroy the connection, and this object with it.
  const std::weak_ptr<bool> alive = connection_.alive_;
  version_ = message.version;
  std::vector<SyncChange> changes;
  for (const auto& event : message.events) {
    switch (event.type) {
      case SharedObjectEventType::UseSuccess:
        joined_ = true;
        break;
      case SharedObjectEventType::Clear:
        data_ = amf0::Value::object();
        changes.push_back(SyncChange{"clear", {}, {}});
        break;
      case SharedObjectEventType::Change: {
        // The old value must be taken before the set: if a slot holds 3 and the event carries 5,
        // onSync gets 3 as oldValue and finds 5 in data().
        SyncChange change{"change", event.name, data_[event.name]};
        data_.set(event.name, event.value);
        changes.push_back(std::move(change));
        break;
      }
      case SharedObjectEventType::Success:
        changes.push_back(SyncChange{"success", event.name, {}});
        break;
      case SharedObjectEventType::Remove: {
        SyncChange change{"delete", event.name, data_[event.name]};
        data_.erase(event.name);
        changes.push_back(std::move(change));
        break;
      }
      case SharedObjectEventType::SendMessage:
        // Changes before the message are told before it.
        flushChanges(changes);
        // Once the token has expired no member may be touched, so each callback inside the loop is
        // followed by this test; the last flush needs none because nothing comes after it.
        if (alive.expired()) return;
        client_.dispatch(event.name, event.args);
        if (alive.expired()) return;
        break;
      case SharedObjectEventType::Status:
        flushChanges(changes);
        if (alive.expired()) return;
        if (onStatus) {
          auto handler = onStatus;
          handler(NetStatus::make(event.name, event.level));
          if (alive.expired()) return;
        }
        break;
      default:
        debugOut("rtmp: shared object \"" + name_ + "\" got a client-side event " +
                 std::to_string(static_cast<int>(event.type)) + "; ignored");
        break;
    }
  }
  flushChanges(changes);
}

}  // namespace rt::rtmp
