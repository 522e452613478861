#include "runtime/text/json.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// The kind of a parse error in nlohmann's words, without its "[json.exception...]" tag,
// its line and column (the offset says where) and its "last read" echo of the input,
// which could carry anything the document held (a password in a launch string).
std::string parseErrorKind(const std::string& what) {
  std::string kind = what;
  if (const auto tagEnd = kind.find("] "); kind.rfind("[json.exception", 0) == 0 && tagEnd != std::string::npos)
    kind.erase(0, tagEnd + 2);
  if (const auto where = kind.find(": "); kind.rfind("parse error", 0) == 0 && where != std::string::npos)
    kind.erase(0, where + 2);
  if (const auto echo = kind.find("; last read"); echo != std::string::npos) kind.erase(echo);
  return kind;
}

// Builds the document like nlohmann's own reader but keeps its first error as a value
// instead of throwing. The library hands every error here, a number too large for a
// double (out_of_range 406) too, whose text would quote the number.
class DocumentBuilder final : public Json::json_sax_t {
 public:
  explicit DocumentBuilder(Json& root) : dom_(root, false) {}

  bool null() override { return dom_.null(); }
  bool boolean(bool value) override { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return dom_.number_float(value, text); }
  bool string(string_t& value) override { return dom_.string(value); }
  bool binary(binary_t& value) override { return dom_.binary(value); }
  bool start_object(std::size_t elements) override { return dom_.start_object(elements); }
  bool key(string_t& value) override { return dom_.key(value); }
  bool end_object() override { return dom_.end_object(); }
  bool start_array(std::size_t elements) override { return dom_.start_array(elements); }
  bool end_array() override { return dom_.end_array(); }

  bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) override {
    if (e.id == 406) {
      // The position is the end of the number; report where it starts.
      error_ = makeError("invalid JSON: number too large", position - std::min(position, lastToken.size()));
    } else {
      // The position counts bytes from 1.
      error_ = makeError("invalid JSON: " + parseErrorKind(e.what()), position > 0 ? position - 1 : 0);
    }
    return false;
  }

  const std::optional<Error>& error() const { return error_; }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::optional<Error> error_;
};

}  // namespace

Result<Json> parseJson(std::string_view text) {
  if (const std::size_t deep = firstTooDeep(text); deep != std::string_view::npos)
    return makeError("invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", deep);
  Json document;
  DocumentBuilder builder(document);
  try {
    const bool complete = Json::sax_parse(text.begin(), text.end(), &builder);
    if (builder.error()) return *builder.error();
    if (!complete) return makeError("invalid JSON: unreadable document");
  } catch (const Json::exception&) {
    // Not expected from the reader above; its text could quote the input, so it is not passed on.
    return makeError("invalid JSON: unreadable document");
  }
  return document;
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
