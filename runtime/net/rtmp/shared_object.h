#pragma once
// A remote shared object on a connection: data slots kept in step with the server and
// every client joined to it, messages to all joined clients (the sender included), a
// client object for those messages, and synchronisation events listing what changed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"
#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/net_status.h"

namespace rt::rtmp {

class NetConnection;
struct SharedObjectMessage;

// One entry of a synchronisation event.
struct SyncChange {
  std::string code;  // "clear", "change" (by another client or the server), "success" (ours, accepted), "delete"
  std::string name;  // the slot; empty for "clear"
  amf0::Value oldValue;
};

class SharedObject {
 public:
  const std::string& name() const { return name_; }
  bool persistent() const { return persistent_; }

  // Joins the object on the server; the first synchronisation follows. Before the
  // connection is open the join waits for it.
  void connect();
  // Leaves the object; slots stay as they were last seen.
  void close();
  bool connected() const { return joined_; }

  // The slots, as an object. Changing a slot here stays local until setDirty.
  const amf0::Value& data() const { return data_; }
  amf0::Value& data() { return data_; }
  const amf0::Value& get(std::string_view slot) const { return data_[slot]; }
  bool has(std::string_view slot) const { return data_.has(slot); }

  // Sets a slot and sends it to all; an undefined or null value deletes it.
  void setProperty(std::string_view slot, amf0::Value value);
  // Marks a slot changed so its current value is sent to all.
  void setDirty(std::string_view slot);

  // Sends a message to every client joined to the object, this one included.
  void send(std::string_view message, Arguments args = {});
  template <class... A>
  void send(std::string_view message, A&&... values) {
    send(message, rt::rtmp::args(std::forward<A>(values)...));
  }

  ClientObject& client() { return client_; }
  std::function<void(const std::vector<SyncChange>& changes)> onSync;
  std::function<void(const NetStatus&)> onStatus;

 private:
  friend class NetConnection;
  SharedObject(NetConnection& connection, std::string name, bool persistent);

  void onConnectionReady();
  void onConnectionClosed();
  void handleMessage(const SharedObjectMessage& message);
  void sendEvents(SharedObjectMessage message);
  void flushChanges(std::vector<SyncChange>& changes);

  NetConnection& connection_;
  std::string name_;
  bool persistent_;
  bool wanted_ = false;  // connect() was called and close() was not
  bool joined_ = false;  // the Use went out on the current connection
  std::uint32_t version_ = 0;
  amf0::Value data_ = amf0::Value::object();
  ClientObject client_;
};

}  // namespace rt::rtmp
