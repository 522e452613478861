/*
 * Converts between a list of name and value fields and "name=value&name=value" text. Decoding
 * splits on the raw separators before it decodes the parts, so an escaped '&' or '=' stays inside
 * its part.
 */
#include "runtime/text/form_coding.h"

#include <algorithm>

#include "runtime/text/percent_coding.h"

namespace rt::text {
namespace {

// Decodes one name or value that starts at `offset` in the whole form text.
Result<std::string> decodePart(std::string_view part, std::size_t offset) {
  std::string spaced(part);
  // Done before percent decoding, so "a+b%2Bc" becomes "a b+c". One byte replaces one byte, which
  // keeps error offsets right.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  auto decoded = percentDecode(spaced);
  if (!decoded) return makeError(decoded.error().message, offset + decoded.error().offset);
  return decoded;
}

}  // namespace

std::string encodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& field : fields) {
    // Each field adds at least "=", so out is empty only before the first one.
    if (!out.empty()) out += '&';
    out += percentEncode(field.name);
    out += '=';
    out += percentEncode(field.value);
  }
  return out;
}

Result<FormFields> decodeForm(std::string_view text) {
  FormFields fields;
  if (text.empty()) return fields;
  std::size_t start = 0;
  while (true) {
    // Without a further '&', find gives npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // Empty pairs fail here too: "a=1&" gives an error at offset 4.
    if (equals == std::string_view::npos) return makeError("form field without \"=\"", start);

    auto name = decodePart(pair.substr(0, equals), start);
    if (!name) return name.error();
    auto value = decodePart(pair.substr(equals + 1), start + equals + 1);
    if (!value) return value.error();
    fields.push_back({std::move(*name), std::move(*value)});

    if (end == text.size()) return fields;
    start = end + 1;
  }
}

// The first match wins when a name repeats. The pointer leads into `fields` and must not outlive
// it.
const std::string* findFormValue(const FormFields& fields, std::string_view name) {
  for (const auto& field : fields)
    if (field.name == name) return &field.value;
  return nullptr;
}

}  // namespace rt::text
