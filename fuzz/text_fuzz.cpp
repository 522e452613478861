// The runtime's text readers on arbitrary bytes: JSON, XML, percent and form coding,
// Base64, UTF-8 and the Shift_JIS count. The first byte picks the reader, the rest is its
// input. Each refuses with an offset inside the input or reads what its writer writes
// back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/text/base64.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/json.h"
#include "runtime/text/percent_coding.h"
#include "runtime/text/shift_jis.h"
#include "runtime/text/utf8.h"
#include "runtime/text/xml.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkOffset(const rt::Error& error, std::size_t size) {
  check(error.offset == rt::Error::kNoOffset || error.offset <= size);
}

void json(std::string_view text) {
  auto document = rt::text::parseJson(text);
  if (!document) return checkOffset(document.error(), text.size());
  auto again = rt::text::parseJson(rt::text::writeJson(*document));
  check(again && *again == *document);
}

void xml(std::string_view text) {
  auto document = rt::text::parseXml(text);
  if (!document) return checkOffset(document.error(), text.size());
  const std::string written = rt::text::writeXml(*document);
  auto again = rt::text::parseXml(written);
  check(again && rt::text::writeXml(*again) == written);
}

void percent(std::string_view text) {
  auto decoded = rt::text::percentDecode(text);
  if (!decoded) return checkOffset(decoded.error(), text.size());
  auto again = rt::text::percentDecode(rt::text::percentEncode(*decoded));
  check(again && *again == *decoded);
}

void form(std::string_view text) {
  auto fields = rt::text::decodeForm(text);
  if (!fields) return checkOffset(fields.error(), text.size());
  auto again = rt::text::decodeForm(rt::text::encodeForm(*fields));
  check(again && *again == *fields);
}

void base64(std::string_view text) {
  auto bytes = rt::text::base64Decode(text);
  if (!bytes) return checkOffset(bytes.error(), text.size());
  auto again = rt::text::base64Decode(rt::text::base64Encode(*bytes));
  check(again && *again == *bytes);
}

void utf8(std::string_view text) {
  // Each character, or each byte that is not well-formed UTF-8, counts at most 2 bytes.
  if (auto count = rt::text::shiftJisByteCount(text)) check(*count <= 2 * text.size());
  const std::size_t invalid = rt::text::firstInvalidUtf8(text);
  if (invalid != std::string_view::npos) return check(invalid < text.size());
  const std::u32string points = rt::text::decodeUtf8(text);
  check(points.size() == rt::text::codePointCount(text));
  check(rt::text::encodeUtf8(points) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: json(text); break;
    case 1: xml(text); break;
    case 2: percent(text); break;
    case 3: form(text); break;
    case 4: base64(text); break;
    default: utf8(text); break;
  }
  return 0;
}
