/*
 * Decodes form text with the runtime's decoder, then applies the site's limits before wrapping the
 * fields in FormFields. One bad field rejects the whole form, so lookups work on checked text
 * only.
 */
#include "service/http/form.h"

#include "runtime/text/utf8.h"

namespace svc::http {

using rt::text::isUtf8;

namespace {

bool hasForbiddenControl(std::string_view text) {
  for (char c : text) {
    // Unsigned, because UTF-8 bytes from 0x80 up could be negative as char and would then pass for
    // controls below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> FormFields::get(std::string_view name) const {
  if (const std::string* value = rt::text::findFormValue(fields_, name)) return *value;
  return std::nullopt;
}

bool isFormContentType(std::string_view contentType) {
  return contentType.starts_with("application/x-www-form-urlencoded");
}

rt::Result<FormFields> decodeForm(std::string_view text) {
  auto fields = rt::text::decodeForm(text);
  if (!fields) return fields.error();
  if (fields->size() > kMaxFormFields) return rt::makeError("too many form fields");
  for (const auto& f : *fields)
    if (!isUtf8(f.name) || !isUtf8(f.value) || hasForbiddenControl(f.name) || hasForbiddenControl(f.value))
      return rt::makeError("form field \"" + (isUtf8(f.name) ? f.name : std::string("?")) +
                           "\" is not text without control characters");
  return FormFields(std::move(*fields));
}

}  // namespace svc::http
