#pragma once
// AMF0 shared-object messages (type 19): the object's name, version and persistence,
// then a list of events (use, release, request change, change, success, send message,
// status, clear, remove, request remove, use success).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"

namespace rt::rtmp {

enum class SharedObjectEventType : std::uint8_t {
  Use = 1,
  Release = 2,
  RequestChange = 3,
  Change = 4,
  Success = 5,
  SendMessage = 6,
  Status = 7,
  Clear = 8,
  Remove = 9,
  RequestRemove = 10,
  UseSuccess = 11,
};

struct SharedObjectEvent {
  SharedObjectEventType type = SharedObjectEventType::Use;
  // Slot name (request change, change, success, remove, request remove), message name
  // (send message) or status code (status).
  std::string name;
  amf0::Value value;               // slot value (request change, change)
  std::vector<amf0::Value> args;   // message arguments (send message)
  std::string level;               // status level (status)
};

struct SharedObjectMessage {
  std::string name;
  std::uint32_t version = 0;
  bool persistent = false;
  std::vector<SharedObjectEvent> events;
};

// Events of an unknown type are skipped by their length.
Result<SharedObjectMessage> decodeSharedObjectMessage(std::string_view payload);
Result<std::string> encodeSharedObjectMessage(const SharedObjectMessage& message);

}  // namespace rt::rtmp
