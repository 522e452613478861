#pragma once
// Page templates from the site folder: "{{name}}" takes an HTML-escaped value,
// "{{{name}}}" a fragment the code already built from escaped parts.

#include <map>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace svc::web {

using TemplateValues = std::map<std::string, std::string, std::less<>>;

std::string escapeHtml(std::string_view text);

class Templates {
 public:
  // Loads every "*.html" and "*.css" of `dir`, named by file name ("top.html").
  static rt::Result<Templates> load(const std::string& dir);
  static Templates fromMap(std::map<std::string, std::string, std::less<>> sources);

  bool has(std::string_view name) const { return sources_.find(name) != sources_.end(); }
  // The file as it is, for style sheets.
  const std::string* source(std::string_view name) const;
  // Renders `name`; an unknown placeholder renders as nothing. A missing template is an error.
  rt::Result<std::string> render(std::string_view name, const TemplateValues& values) const;

 private:
  std::map<std::string, std::string, std::less<>> sources_;
};

}  // namespace svc::web
