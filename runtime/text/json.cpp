#include "runtime/text/json.h"

#include <cmath>

namespace rt::text {
namespace {

// Offset of the first bracket that opens a level beyond kMaxJsonDepth, or npos. Brackets
// inside strings do not count.
std::size_t firstTooDeep(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      if (c == '\\')
        ++at;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return at;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// nlohmann's message without its "[json.exception...] " tag and without the "last read"
// echo of the input, which could carry anything the document held.
std::string describeParseError(const std::string& what) {
  std::string message = what;
  if (const auto tagEnd = message.find("] "); message.rfind("[json.exception", 0) == 0 && tagEnd != std::string::npos)
    message.erase(0, tagEnd + 2);
  if (const auto echo = message.find("; last read"); echo != std::string::npos) message.erase(echo);
  return "invalid JSON: " + message;
}

}  // namespace

Result<Json> parseJson(std::string_view text) {
  if (const std::size_t deep = firstTooDeep(text); deep != std::string_view::npos)
    return makeError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", deep);
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann counts bytes from 1.
    const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    return makeError(describeParseError(e.what()), offset);
  } catch (const Json::exception& e) {
    // A number too large for a double ("1e999") is reported as out of range.
    return makeError(describeParseError(e.what()));
  }
}

std::string writeJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json* jsonMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string jsonString(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* member = jsonMember(object, key);
  if (member == nullptr || !member->is_string()) return std::string(fallback);
  return member->get_ref<const std::string&>();
}

double jsonNumber(const Json& object, std::string_view key, double fallback) {
  const Json* member = jsonMember(object, key);
  if (member == nullptr || !member->is_number()) return fallback;
  return member->get<double>();
}

std::int64_t jsonInt(const Json& object, std::string_view key, std::int64_t fallback) {
  const Json* member = jsonMember(object, key);
  if (member == nullptr) return fallback;
  if (member->is_number_integer() && !member->is_number_unsigned()) return member->get<std::int64_t>();
  if (member->is_number_unsigned()) {
    const auto value = member->get<std::uint64_t>();
    return value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(value) : fallback;
  }
  if (member->is_number_float()) {
    const double value = std::trunc(member->get<double>());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (std::isfinite(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0)
      return static_cast<std::int64_t>(value);
  }
  return fallback;
}

bool jsonBool(const Json& object, std::string_view key, bool fallback) {
  const Json* member = jsonMember(object, key);
  if (member == nullptr || !member->is_boolean()) return fallback;
  return member->get<bool>();
}

}  // namespace rt::text
