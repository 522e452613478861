#pragma once
// JSON documents on nlohmann-json, with errors as values: nothing here throws.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/core/result.h"

namespace rt::text {

using Json = nlohmann::json;

// Deeper documents are refused: copying, comparing and writing a document recurse.
constexpr std::size_t kMaxJsonDepth = 256;

// One complete JSON value (surrounding white space allowed): the one reader of JSON from
// outside or from disk. A syntax error, text that is not UTF-8, a number too large for a
// double or nesting beyond kMaxJsonDepth gives an error naming its kind and offset, never
// any of the text itself (it may hold a password).
Result<Json> parseJson(std::string_view text);

// Compact text; bytes of strings that are not UTF-8 are written as U+FFFD.
std::string writeJson(const Json& value);

// The member `key` of an object, or nullptr when `object` is not an object or lacks it.
const Json* jsonMember(const Json& object, std::string_view key);

// Typed reads of an object's member: a missing member or one of another type gives the
// fallback. Integers read numbers without their fraction; a non-finite or out-of-range
// number gives the fallback.
std::string jsonString(const Json& object, std::string_view key, std::string_view fallback = {});
double jsonNumber(const Json& object, std::string_view key, double fallback = 0);
std::int64_t jsonInt(const Json& object, std::string_view key, std::int64_t fallback = 0);
bool jsonBool(const Json& object, std::string_view key, bool fallback = false);

}  // namespace rt::text
