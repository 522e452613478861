/*
 * Scans the text once from left to right, trying the keys wherever one may begin and asking the
 * quoted or the assigned form for the span of the value. stripPasswords() copies the text between
 * spans unchanged and writes the marker in place of each span, so keys, separators and quotes
 * survive.
 */
#include "app/utils/password_redaction.h"

#include <algorithm>
#include <array>
#include <optional>

namespace app {
namespace {

// Entries must be lower case, as only the text is folded. Their order does not matter: a key must
// not be followed by a letter or digit, so at most one fits at an offset.
constexpr std::array<std::string_view, 5> kPasswordKeys = {"password", "passwd", "mpass", "ppass", "pass"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isHex(char c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // `at` must not exceed the text size, or the subtraction would wrap around.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[at + i]) != prefix[i]) return false;
  return true;
}

// A key may start here: at the start, after a non-alphanumeric byte, or right after a
// percent escape ("%26pass", "%3Fpass").
bool keyMayStartAt(std::string_view text, std::size_t at) {
  if (at == 0 || !isAlnum(text[at - 1])) return true;
  // In "%3Fpass" the F just before the key is alphanumeric; only the two bytes before it show that
  // it belongs to an escape.
  return at >= 3 && text[at - 3] == '%' && isHex(text[at - 2]) && isHex(text[at - 1]);
}

bool endsPlainValue(char c) {
  switch (c) {
    case '&': case '#': case '\'': case '"': case '<': case '>':
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
      return true;
    default:
      return false;
  }
}

bool endsEncodedValue(std::string_view text, std::size_t at) {
  return startsWithNoCase(text, at, "%26") || startsWithNoCase(text, at, "%23") || startsWithNoCase(text, at, "%20");
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

struct ValueSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// "key" : "value" with the key's closing quote at `afterKey`.
std::optional<ValueSpan> quotedValue(std::string_view text, std::size_t afterKey) {
  if (afterKey >= text.size() || text[afterKey] != '"') return std::nullopt;
  std::size_t at = skipSpaces(text, afterKey + 1);
  if (at >= text.size() || text[at] != ':') return std::nullopt;
  at = skipSpaces(text, at + 1);
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  const std::size_t begin = at + 1;
  // A backslash takes the next byte with it, so an escaped quote does not end the value. Without a
  // closing quote the value runs to the end of the text.
  std::size_t end = begin;
  while (end < text.size() && text[end] != '"') end += (text[end] == '\\' && end + 1 < text.size()) ? 2 : 1;
  return ValueSpan{begin, std::min(end, text.size())};
}

// key=value or key%3Dvalue with the key ending at `afterKey`.
std::optional<ValueSpan> assignedValue(std::string_view text, std::size_t afterKey) {
  std::size_t at = skipSpaces(text, afterKey);
  bool encoded = false;
  if (at < text.size() && text[at] == '=') {
    ++at;
  } else if (startsWithNoCase(text, at, "%3d")) {
    at += 3;
    encoded = true;
  } else {
    return std::nullopt;
  }
  // After %3D a plain space ends the value, so only the plain form skips spaces here.
  if (!encoded) at = skipSpaces(text, at);
  std::size_t end = at;
  while (end < text.size() && !endsPlainValue(text[end]) && !(encoded && endsEncodedValue(text, end))) ++end;
  return ValueSpan{at, end};
}

}  // namespace

std::string stripPasswords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before this offset is already in `out`
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<ValueSpan> value;
    if (keyMayStartAt(text, at)) {
      for (auto key : kPasswordKeys) {
        if (!startsWithNoCase(text, at, key)) continue;
        const std::size_t afterKey = at + key.size();
        // "passwordX=" is not "password": the key must end where the field form begins.
        if (afterKey < text.size() && isAlnum(text[afterKey])) continue;
        if (at > 0 && text[at - 1] == '"') value = quotedValue(text, afterKey);
        // Also tried after a quote, since a quoted text may hold the plain form, as in "pass=x".
        if (!value) value = assignedValue(text, afterKey);
        if (value) break;
      }
    }
    // No field here, or an empty value as in "pass=&id=a": nothing is replaced and the scan moves
    // on one byte.
    if (!value || value->begin == value->end) {
      ++at;
      continue;
    }
    // In "id=a&pass=x#top" the value spans offsets 10 to 11: "id=a&pass=" is copied, the marker
    // follows, and the scan resumes at "#top". Resuming after the value keeps key-like text inside
    // it from being matched again.
    out.append(text.substr(copied, value->begin - copied));
    out.append(kRedactedPassword);
    copied = value->end;
    at = value->end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace app
