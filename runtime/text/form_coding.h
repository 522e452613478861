#pragma once
// Form variables (application/x-www-form-urlencoded): "name=value" pairs joined by "&",
// kept in their order, duplicates included.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace rt::text {

struct FormField {
  std::string name;
  std::string value;

  bool operator==(const FormField&) const = default;
};
using FormFields = std::vector<FormField>;

// Names and values percent-encoded as UTF-8 (PercentSet::UriComponent, so a space is "%20").
std::string encodeForm(const FormFields& fields);

// "+" is a space and "%XX" a byte, in names and values alike. The empty text holds no
// fields. A pair without "=" (an empty one such as in "a=1&&b=2" included) or a
// malformed escape gives an error naming its offset.
Result<FormFields> decodeForm(std::string_view text);

// The value of the first field named `name`, or nullptr when there is none.
const std::string* findFormValue(const FormFields& fields, std::string_view name);

}  // namespace rt::text
