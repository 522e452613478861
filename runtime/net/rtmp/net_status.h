#pragma once
// Status events of connections, streams and shared objects: the info object the server
// sent (or the runtime made) with its code, level and description at hand.

#include <string>

#include "runtime/net/amf0/value.h"

namespace rt::rtmp {

struct NetStatus {
  std::string code;         // "NetConnection.Connect.Success", "NetStream.Publish.Start", ...
  std::string level;        // "status" or "error"
  std::string description;
  amf0::Value info;         // the whole info object

  // The result object a server application attached to a refusal, or undefined.
  const amf0::Value& application() const { return info["application"]; }

  static NetStatus fromInfo(amf0::Value info);
  static NetStatus make(std::string code, std::string level, std::string description = {});
};

namespace status {
inline constexpr const char* kConnectSuccess = "NetConnection.Connect.Success";
inline constexpr const char* kConnectFailed = "NetConnection.Connect.Failed";
inline constexpr const char* kConnectRejected = "NetConnection.Connect.Rejected";
inline constexpr const char* kConnectClosed = "NetConnection.Connect.Closed";
inline constexpr const char* kCallFailed = "NetConnection.Call.Failed";
inline constexpr const char* kPublishStart = "NetStream.Publish.Start";
inline constexpr const char* kPublishBadName = "NetStream.Publish.BadName";
inline constexpr const char* kUnpublishSuccess = "NetStream.Unpublish.Success";
inline constexpr const char* kPlayReset = "NetStream.Play.Reset";
inline constexpr const char* kPlayStart = "NetStream.Play.Start";
inline constexpr const char* kPlayStop = "NetStream.Play.Stop";
inline constexpr const char* kPlayStreamNotFound = "NetStream.Play.StreamNotFound";
inline constexpr const char* kPlayUnpublishNotify = "NetStream.Play.UnpublishNotify";
inline constexpr const char* kPlayPublishNotify = "NetStream.Play.PublishNotify";
}  // namespace status

}  // namespace rt::rtmp
