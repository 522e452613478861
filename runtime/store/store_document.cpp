#include "runtime/store/store_document.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace rt::store {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormatKey = "lumoStore";
constexpr int kFormatVersion = 1;

std::optional<Value> valueFromJson(const Json& json) {
  if (json.is_string()) return Value(json.get<std::string>());
  if (json.is_boolean()) return Value(json.get<bool>());
  if (json.is_number()) return Value(json.get<double>());
  if (json.is_array()) {
    TextList list;
    list.reserve(json.size());
    for (const auto& item : json) {
      if (!item.is_string()) return std::nullopt;
      list.push_back(item.get<std::string>());
    }
    return Value(std::move(list));
  }
  return std::nullopt;
}

}  // namespace

std::string encodeStoreDocument(const Values& values) {
  Json body = Json::object();
  for (const auto& entry : values)
    std::visit([&body, &key = entry.first](const auto& v) { body[key] = v; }, entry.second);
  Json document = Json::object();
  document[std::string(kFormatKey)] = kFormatVersion;
  document["values"] = std::move(body);
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<Values> decodeStoreDocument(std::string_view text) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann counts the byte after the fault (1-based); report the fault's own offset.
    return makeError("store file is not JSON", e.byte > 0 ? e.byte - 1 : 0);
  }
  if (!document.is_object()) return makeError("store file is not a JSON object");
  const auto format = document.find(kFormatKey);
  if (format == document.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormatVersion)
    return makeError("store file has no supported format version");
  const auto body = document.find("values");
  if (body == document.end() || !body->is_object()) return makeError("store file has no values object");
  Values values;
  for (const auto& [key, json] : body->items()) {
    auto value = valueFromJson(json);
    if (!value) return makeError("store value of key '" + key + "' has an unsupported type");
    values.emplace(key, std::move(*value));
  }
  return values;
}

}  // namespace rt::store
