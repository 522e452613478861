#pragma once
// The push channel between the stand-in service and a device: JSON text messages over a
// WebSocket. The device opens the channel with a hello that names its push token; the
// service then sends each notification for that token as it is sent (and those queued
// while the device was away).
//
//   device  -> service  {"type":"hello","token":"<push token>"}
//   service -> device   {"type":"notification","data":{"text":"…","category":"…", …}}
//
// Both readers take untrusted bytes: sizes are bounded, the shape is checked, unknown
// members are ignored. A message of an unknown type is no error (a newer service may
// send more kinds); the reader tells it apart so the caller can skip it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/push/push_sdk.h"

namespace rt::push {

inline constexpr std::size_t kMaxPushMessageBytes = 16 * 1024;
inline constexpr std::size_t kMaxPushTokenBytes = 512;
inline constexpr std::size_t kMaxNotificationPairs = 32;
inline constexpr std::size_t kMaxNotificationKeyBytes = 64;

// A push token: 1 to kMaxPushTokenBytes printable ASCII characters without spaces.
bool isPushToken(std::string_view token);

std::string writeHello(std::string_view token);
// The token of a hello; an error for anything else.
Result<std::string> readHello(std::string_view message);

// `data` as a JSON object of texts (keys in the order of the JSON writer).
std::string writeNotificationData(const NotificationData& data);
std::string writeNotification(const NotificationData& data);
// The data of a notification message, or nothing for a message of another type.
// The data must be an object of at most kMaxNotificationPairs texts.
Result<std::optional<NotificationData>> readNotification(std::string_view message);

}  // namespace rt::push
