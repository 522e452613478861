#pragma once
// A shared object as the server holds it: slots with a version, the connections joined
// to it, and the fan-out of changes and messages to them.

#include <cstdint>
#include <string>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"
#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/shared_object_message.h"

namespace rt::rtmp {

class ServerConnection;

class ServerSharedObject {
 public:
  ServerSharedObject(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}

  const std::string& name() const { return name_; }
  bool persistent() const { return persistent_; }
  std::uint32_t version() const { return version_; }
  const amf0::Value& data() const { return data_; }
  const std::vector<ServerConnection*>& subscribers() const { return subscribers_; }

  // Server-side writes, sent to every joined client.
  void setProperty(std::string_view slot, amf0::Value value);
  void deleteProperty(std::string_view slot);
  void clear();
  void send(std::string_view message, Arguments args);

  // Events from one client. `from` is the sender. A change past the object's bounds
  // (limits::kMaxSharedObjectSlots, kMaxSharedObjectBytes) is refused: the sender gets
  // the slot as it stays, the others nothing.
  void join(ServerConnection& from);
  void leave(ServerConnection& from);
  void requestChange(ServerConnection& from, const std::string& slot, const amf0::Value& value);
  void requestRemove(ServerConnection& from, const std::string& slot);

 private:
  void sendTo(ServerConnection& to, std::vector<SharedObjectEvent> events) const;
  void sendToAll(const std::vector<SharedObjectEvent>& events, const ServerConnection* except) const;

  // Keeps the byte count of each slot (key and encoded value) in step with data_.
  void account(const std::string& slot, std::size_t bytes);
  void forget(const std::string& slot);

  std::string name_;
  bool persistent_;
  std::map<std::string, std::size_t, std::less<>> slotBytes_;
  std::size_t bytes_ = 0;
  std::uint64_t refused_ = 0;  // changes refused, for a log line now and then
  std::uint32_t version_ = 0;
  amf0::Value data_ = amf0::Value::object();
  std::vector<ServerConnection*> subscribers_;
};

}  // namespace rt::rtmp
