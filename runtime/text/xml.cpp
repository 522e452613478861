/*
 * Reads, writes and queries XML through pugixml. parseXml fills a new XmlDocument, and the lookups
 * start from one of its nodes: xmlElement walks the path, xmlText and xmlAttribute read from the
 * node it reaches, and xmlInt parses what xmlText returns. A missing step needs no check of its
 * own, since pugixml's empty nodes yield empty strings.
 */
#include "runtime/text/xml.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace rt::text {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}

Result<XmlDocument> parseXml(std::string_view text) {
  XmlDocument parsed;
  const pugi::xml_parse_result result =
      parsed.document().load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  // The parser may place an error at the end it appends to its copy, one past ours.
  if (!result)
    return makeError(std::string("invalid XML: ") + result.description(),
                     std::min(static_cast<std::size_t>(result.offset), text.size()));
  // Moving hands over the pointer only, so the pugixml document keeps its address.
  return parsed;
}

std::string writeXml(const XmlDocument& document) {
  std::ostringstream out;
  document.document().save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

pugi::xml_node xmlElement(pugi::xml_node from, std::string_view path) {
  pugi::xml_node node = from;
  std::size_t start = 0;
  while (node && start < path.size()) {
    // Without a further "/", npos is cut to the path's size and the last name runs to the end. For
    // "a/b" start goes 0, 2, 4 and the loop stops.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name(path.substr(start, end - start));
    node = node.child(name.c_str());
    start = end + 1;
  }
  return node;
}

std::string xmlText(pugi::xml_node from, std::string_view path) { return xmlElement(from, path).text().get(); }

std::string xmlAttribute(pugi::xml_node from, std::string_view path, std::string_view attribute) {
  const std::string name(attribute);
  return xmlElement(from, path).attribute(name.c_str()).value();
}

std::int64_t xmlInt(pugi::xml_node from, std::string_view path, std::int64_t fallback) {
  // Kept in a local because `digits` is a view into it.
  const std::string text = xmlText(from, path);
  const std::string_view digits = trimmed(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character it cannot use, so "4.2" leaves `end` short and gives
  // the fallback, as does a value beyond 64 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fallback;
  return value;
}

}  // namespace rt::text
