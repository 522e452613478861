#pragma once
// Form-encoded name-value text (queries and x-www-form-urlencoded bodies): decoding
// with bounds and UTF-8 checks, and the matching encoder for addresses we build.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace svc::http {

class FormFields {
 public:
  struct Field {
    std::string name;
    std::string value;
  };

  // The first value under `name`.
  std::optional<std::string> get(std::string_view name) const;
  std::string value(std::string_view name) const { return get(name).value_or(std::string()); }
  const std::vector<Field>& fields() const { return fields_; }
  void add(std::string name, std::string value) { fields_.push_back({std::move(name), std::move(value)}); }

 private:
  std::vector<Field> fields_;
};

constexpr std::size_t kMaxFormFields = 64;

// "+" is a space; "%XY" a byte; every decoded name and value must be valid UTF-8 without
// control characters other than tab and line breaks. Pairs without "=" have an empty value.
rt::Result<FormFields> decodeForm(std::string_view text);
rt::Result<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// Percent-encodes every byte except ASCII letters, digits and "-_.~".
std::string percentEncode(std::string_view text);

bool isValidUtf8(std::string_view text);

}  // namespace svc::http
