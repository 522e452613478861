#include "runtime/store/store_document.h"

#include <cstdint>
#include <optional>

#include "runtime/text/json.h"

namespace rt::store {
namespace {

using rt::text::Json;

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
  // The shared reader: any unreadable text, a number beyond a double or deep nesting is
  // an error value naming its kind and offset, never the file's text.
  auto parsed = rt::text::parseJson(text);
  if (!parsed) return parsed.error();
  const Json& document = *parsed;
  if (!document.is_object()) return makeError("store file is not a JSON object");
  const auto format = document.find(kFormatKey);
  if (format == document.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormatVersion)
    return makeError("store file has no supported format version");
  const auto body = document.find("values");
  if (body == document.end() || !body->is_object()) return makeError("store file has no values object");
  Values values;
  for (const auto& [key, json] : body->items()) {
    auto value = valueFromJson(json);
    // The key is the file's content too; the warning shows none of it.
    if (!value) return makeError("a store value has an unsupported type");
    values.emplace(key, std::move(*value));
  }
  return values;
}

}  // namespace rt::store
