/*
 * Sorts addresses by scheme and extracts the script from "javascript:" ones. classifyAddress and
 * scriptOf both go through trimmedStart and split at the first colon, so they agree on where the
 * scheme ends. scriptOf does not check the scheme itself; its result is a script only for an
 * address classified as Script.
 */
#include "runtime/web/address_policy.h"

#include <algorithm>
#include <cctype>

namespace rt::web {
namespace {

// The cast matters: where char is signed, bytes from 0x80 up would compare as negative and be
// trimmed too.
std::string_view trimmedStart(std::string_view address) {
  while (!address.empty() && static_cast<unsigned char>(address.front()) <= 0x20) address.remove_prefix(1);
  return address;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

AddressKind classifyAddress(std::string_view address) {
  const std::string_view text = trimmedStart(address);
  const auto colon = text.find(':');
  // Without a colon there is no scheme, so a relative address such as "page.html" is refused.
  if (colon == std::string_view::npos) return AddressKind::Refused;
  const std::string_view scheme = text.substr(0, colon);
  if (equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https")) return AddressKind::Page;
  if (equalsIgnoringCase(scheme, "javascript")) return AddressKind::Script;
  return AddressKind::Refused;
}

std::string scriptOf(std::string_view address) {
  const std::string_view text = trimmedStart(address);
  const auto colon = text.find(':');
  const std::string_view body = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Needs both digits inside the body: "%28" becomes 2 * 16 + 8 = 40, "(", while the "%" of a
    // final "%2" is copied unchanged.
    if (body[i] == '%' && i + 2 < body.size()) {
      const int hi = hexValue(body[i + 1]), lo = hexValue(body[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(body[i]);
  }
  return out;
}

}  // namespace rt::web
