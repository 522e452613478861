/*
 * Builds and parses the JSON texts of the push channel. Both readers start with readObject, which
 * bounds the size and requires an object, then check the type and the fields they need, returning
 * an error at the first mismatch. The writers do no checking of their own, so limits are applied
 * on the reading side.
 */
#include "runtime/push/push_messages.h"

#include <algorithm>

#include "runtime/text/json.h"

namespace rt::push {
namespace {

Result<text::Json> readObject(std::string_view message) {
  // Tested before parsing, so an oversized message costs no parser work or memory.
  if (message.size() > kMaxPushMessageBytes)
    return makeError("push message of " + std::to_string(message.size()) + " bytes, more than " +
                     std::to_string(kMaxPushMessageBytes));
  auto doc = text::parseJson(message);
  if (!doc) return doc.error();
  if (!doc->is_object()) return makeError("push message is not a JSON object");
  return doc;
}

text::Json dataObject(const NotificationData& data) {
  text::Json object = text::Json::object();
  // A repeated key keeps its last value: the pairs a=1 and a=2 become {"a":"2"}.
  for (const auto& [key, value] : data) object[key] = value;
  return object;
}

}  // namespace

bool isPushToken(std::string_view token) {
  // Accepts '!' (0x21) to '~' (0x7e). Bytes from 0x80 up fail whether char is signed or not:
  // negative values fail the first comparison, large ones the second.
  return !token.empty() && token.size() <= kMaxPushTokenBytes &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::string writeHello(std::string_view token) {
  return text::writeJson(text::Json{{"type", "hello"}, {"token", std::string(token)}});
}

Result<std::string> readHello(std::string_view message) {
  auto doc = readObject(message);
  if (!doc) return doc.error();
  if (text::jsonString(*doc, "type") != "hello") return makeError("push channel expected a hello first");
  std::string token = text::jsonString(*doc, "token");
  if (!isPushToken(token)) return makeError("hello without a valid push token");
  return token;
}

std::string writeNotificationData(const NotificationData& data) { return text::writeJson(dataObject(data)); }

std::string writeNotification(const NotificationData& data) {
  return text::writeJson(text::Json{{"type", "notification"}, {"data", dataObject(data)}});
}

// Has three outcomes: an error for a malformed message, an empty optional for another type, and
// the pairs for a notification. A caller must test the result before the optional.
Result<std::optional<NotificationData>> readNotification(std::string_view message) {
  auto doc = readObject(message);
  if (!doc) return doc.error();
  const text::Json* type = text::jsonMember(*doc, "type");
  if (!type || !type->is_string()) return makeError("push message without a type");
  // Decided before data is looked at, since other types need not carry it.
  if (*type != "notification") return std::optional<NotificationData>();
  const text::Json* data = text::jsonMember(*doc, "data");
  if (!data || !data->is_object()) return makeError("notification without a data object");
  if (data->size() > kMaxNotificationPairs)
    return makeError("notification data with " + std::to_string(data->size()) + " members, more than " +
                     std::to_string(kMaxNotificationPairs));
  NotificationData pairs;
  for (const auto& [key, value] : data->items()) {
    // One bad member rejects the whole notification; pairs gathered so far are dropped.
    if (key.empty() || key.size() > kMaxNotificationKeyBytes) return makeError("notification data key empty or too long");
    if (!value.is_string()) return makeError("notification data member \"" + key + "\" is not a text");
    pairs.emplace_back(key, value.get<std::string>());
  }
  return std::optional<NotificationData>(std::move(pairs));
}

}  // namespace rt::push
