/*
 * Holds the page sources in memory and fills in their placeholders. Templates::load reads the
 * folder once and passes the map to fromMap; render works from that map, so a changed file shows
 * only after another load. Inserted values go straight to the output and are not scanned again, so
 * braces inside a value stay text.
 */
#include "service/web/templates.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace svc::web {

// Replaces both kinds of quote, so a value can stand in an attribute quoted either way.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

rt::Result<Templates> Templates::load(const std::string& dir) {
  std::map<std::string, std::string, std::less<>> sources;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".html" && extension != ".css")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sources.emplace(entry.path().filename().string(), text.str());
  }
  // A folder that cannot be opened gives an empty loop, so this test comes before the one for no
  // templates and reports the real cause.
  if (ec) return rt::makeError("cannot read templates in " + dir + ": " + ec.message());
  if (sources.empty()) return rt::makeError("no templates in " + dir);
  return fromMap(std::move(sources));
}

Templates Templates::fromMap(std::map<std::string, std::string, std::less<>> sources) {
  Templates t;
  t.sources_ = std::move(sources);
  return t;
}

// The pointer leads into the map and is valid only while this object lives; an unknown name gives
// null.
const std::string* Templates::source(std::string_view name) const {
  const auto found = sources_.find(name);
  return found == sources_.end() ? nullptr : &found->second;
}

rt::Result<std::string> Templates::render(std::string_view name, const TemplateValues& values) const {
  const auto found = sources_.find(name);
  if (found == sources_.end()) return rt::makeError("no template " + std::string(name));
  const std::string& src = found->second;
  std::string out;
  std::size_t pos = 0;
  while (pos < src.size()) {
    const auto open = src.find("{{", pos);
    if (open == std::string::npos) {
      out.append(src, pos, std::string::npos);
      break;
    }
    out.append(src, pos, open - pos);
    // Triple braces also match the search for two, so they must be told apart before the closer is
    // chosen.
    const bool raw = src.compare(open, 3, "{{{") == 0;
    const std::string_view closer = raw ? "}}}" : "}}";
    const auto start = open + (raw ? 3 : 2);
    const auto close = src.find(closer, start);
    if (close == std::string::npos) return rt::makeError("unclosed placeholder in template " + std::string(name), open);
    const auto key = std::string_view(src).substr(start, close - start);
    if (const auto v = values.find(key); v != values.end()) out += raw ? v->second : escapeHtml(v->second);
    // In "a{{x}}b" open is 1, start 3 and close 4, so copying resumes at 6, the "b".
    pos = close + closer.size();
  }
  return out;
}

}  // namespace svc::web
