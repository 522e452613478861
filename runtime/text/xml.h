#pragma once
// XML documents on pugixml, with errors as values. pugixml expands no external entities
// and no DTD, so an outside document cannot make it read files or grow without bound.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "runtime/core/result.h"

namespace rt::text {

class XmlDocument {
 public:
  XmlDocument();

  pugi::xml_document& document() { return *document_; }
  const pugi::xml_document& document() const { return *document_; }
  // The document element (the outermost element), or an empty node.
  pugi::xml_node root() const { return document_->document_element(); }

 private:
  std::unique_ptr<pugi::xml_document> document_;  // pugixml documents do not move
};

// A well-formed document with a document element; else an error naming the offset.
Result<XmlDocument> parseXml(std::string_view text);

// The document with an XML declaration, indented by two spaces, as UTF-8.
std::string writeXml(const XmlDocument& document);

// The element reached from `from` through child elements named by the "/"-separated
// `path` (the first child of each name); `from` itself for an empty path; an empty node
// when a step is missing.
pugi::xml_node xmlElement(pugi::xml_node from, std::string_view path);

// Reads at a path; a missing element or attribute gives the empty text or the fallback.
std::string xmlText(pugi::xml_node from, std::string_view path);
std::string xmlAttribute(pugi::xml_node from, std::string_view path, std::string_view attribute);
// The element's text, without surrounding white space, as a decimal integer with an
// optional "-"; any other text (a fraction included) gives the fallback.
std::int64_t xmlInt(pugi::xml_node from, std::string_view path, std::int64_t fallback = 0);

}  // namespace rt::text
