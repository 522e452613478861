#pragma once
// Form-encoded name-value text as the site accepts it (queries and
// x-www-form-urlencoded bodies): the runtime's strict decoding, plus the site's own
// bounds on the number of fields and on control characters.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/text/form_coding.h"

namespace svc::http {

constexpr std::size_t kMaxFormFields = 64;

class FormFields {
 public:
  FormFields() = default;
  explicit FormFields(rt::text::FormFields fields) : fields_(std::move(fields)) {}

  // The first value under `name`.
  std::optional<std::string> get(std::string_view name) const;
  std::string value(std::string_view name) const { return get(name).value_or(std::string()); }

 private:
  rt::text::FormFields fields_;
};

// Whether a Content-Type header names a form body (parameters after it allowed).
bool isFormContentType(std::string_view contentType);

// Names and values must be UTF-8 without control characters other than tab and line breaks.
rt::Result<FormFields> decodeForm(std::string_view text);

}  // namespace svc::http
