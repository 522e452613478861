/*
 * Turns a small HTML subset into styled runs, and escapes plain text for the way back. One forward
 * scan collects plain text, reads tags and entities at '<' and '&', and feeds them to a builder
 * whose stack holds the look of each open tag. Reading and applying are separate steps: a tag can
 * be well formed and still be refused by the builder, and its source text is then shown.
 */
#include "runtime/display/html_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "runtime/text/utf8.h"

namespace rt::display {
namespace {

struct Attribute {
  std::string name;
  std::string value;
};

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::vector<Attribute> attributes;
  std::size_t end = 0;  // index just after '>'
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The cast matters: bytes of UTF-8 sequences may be negative as char, which isalnum does not
// accept.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An entity at s[pos] == '&': the character and the index after ';', or nothing.
std::optional<std::pair<char32_t, std::size_t>> readEntity(std::string_view s, std::size_t pos) {
  const std::size_t semi = s.find(';', pos + 1);
  // Leaves room for a name of nine characters; the longest code point, &#x10FFFF; needs eight.
  // Longer number forms with many leading zeros stay plain text.
  if (semi == std::string_view::npos || semi - pos > 10) return std::nullopt;
  const std::string_view name = s.substr(pos + 1, semi - pos - 1);
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U'\u00A0'}};
  for (const auto& [n, c] : kNamed)
    if (name == n) return std::make_pair(c, semi + 1);
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  // The digits must be used up and fit 32 bits, so &#12a; is no entity.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Zero, surrogate halves and values above U+10FFFF are refused before they reach the UTF-8
  // writer.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return std::make_pair(static_cast<char32_t>(code), semi + 1);
}

std::string decodeEntities(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&')
      if (auto e = readEntity(s, i)) {
        rt::text::appendUtf8(out, e->first);
        i = e->second;
        continue;
      }
    // Decoded output is not scanned again: &amp;lt; becomes &lt; and stays so. An '&' that starts
    // no entity is copied like other bytes.
    out.push_back(s[i++]);
  }
  return out;
}

// A well-formed tag at s[pos] == '<', or nothing (then the '<' is plain text).
std::optional<Tag> readTag(std::string_view s, std::size_t pos) {
  Tag tag;
  std::size_t i = pos + 1;
  if (i < s.size() && s[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
  // A '<' not followed by a letter, as in "a < b", is plain text.
  if (i == nameStart) return std::nullopt;
  tag.name = lower(s.substr(nameStart, i - nameStart));
  while (true) {
    // Remembers where this round began, to tell below whether white space was skipped.
    const std::size_t before = i;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size()) return std::nullopt;
    if (s[i] == '>') break;
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
      tag.selfClosing = true;
      // Steps onto the '>', where the other exit of the loop also stops, so that end can be i + 1
      // for both.
      ++i;
      break;
    }
    if (i == before) return std::nullopt;  // attributes are separated by white space
    const std::size_t attrStart = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    if (i == attrStart) return std::nullopt;
    Attribute attr{lower(s.substr(attrStart, i - attrStart)), {}};
    // Looks ahead with j and leaves i just after the name. If no '=' follows, the white space is
    // still there to separate this valueless attribute from the next one.
    std::size_t j = i;
    while (j < s.size() && isSpace(s[j])) ++j;
    if (j < s.size() && s[j] == '=') {
      ++j;
      while (j < s.size() && isSpace(s[j])) ++j;
      if (j >= s.size()) return std::nullopt;
      if (s[j] == '"' || s[j] == '\'') {
        const std::size_t close = s.find(s[j], j + 1);
        if (close == std::string_view::npos) return std::nullopt;
        attr.value = decodeEntities(s.substr(j + 1, close - j - 1));
        i = close + 1;
      } else {
        // An unquoted value takes in '/' too, so addresses can be written bare; a slash right
        // before '>' then belongs to the value and does not make the tag self-closing.
        const std::size_t valueStart = j;
        while (j < s.size() && !isSpace(s[j]) && s[j] != '>' && s[j] != '"' && s[j] != '\'' && s[j] != '<') ++j;
        if (j == valueStart) return std::nullopt;
        attr.value = decodeEntities(s.substr(valueStart, j - valueStart));
        i = j;
      }
    }
    tag.attributes.push_back(std::move(attr));
  }
  tag.end = i + 1;
  if (tag.closing && (tag.selfClosing || !tag.attributes.empty())) return std::nullopt;
  return tag;
}

const std::string* attribute(const Tag& tag, std::string_view name) {
  // The first of several attributes with the same name wins.
  for (const auto& a : tag.attributes)
    if (a.name == name) return &a.value;
  return nullptr;
}

void applyFont(const Tag& tag, TextFormat& f) {
  // A colour that does not parse or is not fully opaque leaves the inherited one in place.
  if (const auto* c = attribute(tag, "color"))
    if (auto parsed = Color::parse(*c); parsed && parsed->alpha() == 0xFF) f.color = *parsed;
  if (const auto* sz = attribute(tag, "size")) {
    std::string_view v = *sz;
    // A signed size is a step from the current one: with size 40, "+4" gives 44 and "-4" gives 36.
    // The sign is cut off because from_chars takes no '+'.
    const bool relative = !v.empty() && (v[0] == '+' || v[0] == '-');
    const bool negative = !v.empty() && v[0] == '-';
    if (relative) v.remove_prefix(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec == std::errc() && end == v.data() + v.size()) {
      const double size = relative ? f.size + (negative ? -n : n) : n;
      // A size outside 1 to 999 is ignored, not clamped.
      if (size >= 1 && size <= 999) f.size = size;
    }
  }
}

class RunBuilder {
 public:
  // The bottom entry holds the base look under an empty name. Closing tags do not pop it, so the
  // stack has a top to read throughout parsing.
  explicit RunBuilder(const TextFormat& base) { stack_.push_back({"", base, ""}); }

  void text(std::string_view s) {
    if (s.empty()) return;
    const auto& top = stack_.back();
    // A new run starts when the look or the link differs from the last run's, so an empty bold
    // pair between two words leaves them in one run.
    if (runs_.empty() || !(runs_.back().format == top.format) || runs_.back().href != top.href)
      runs_.push_back({"", top.format, top.href});
    runs_.back().text += s;
  }
  void character(char32_t c) {
    std::string s;
    rt::text::appendUtf8(s, c);
    text(s);
  }

  // false when the tag is not one of the subset (or cannot be applied here).
  bool tag(const Tag& t) {
    static constexpr std::string_view kPaired[] = {"b", "i", "u", "font", "a"};
    if (t.name == "br") {
      if (t.closing) return false;
      text("\n");
      return true;
    }
    if (std::find(std::begin(kPaired), std::end(kPaired), t.name) == std::end(kPaired)) return false;
    if (t.closing) {
      // Finds the innermost open tag of that name and drops it with everything opened inside it.
      // Closing "b" around an open "i" ends both, and a later closing "i" matches nothing and is
      // shown as text. The search stops before index 0, the base entry.
      for (std::size_t i = stack_.size(); i-- > 1;)
        if (stack_[i].name == t.name) {
          stack_.resize(i);
          return true;
        }
      return false;
    }
    // The base entry is not counted: with 64 tags open, the next opening tag is refused.
    if (t.selfClosing || stack_.size() - 1 >= kMaxHtmlNesting) return false;
    // Starts as a copy of the enclosing entry, so nested tags add to its look and stay inside its
    // link.
    Open open{t.name, stack_.back().format, stack_.back().href};
    if (t.name == "b") open.format.bold = true;
    if (t.name == "i") open.format.italic = true;
    if (t.name == "u") open.format.underline = true;
    if (t.name == "font") applyFont(t, open.format);
    // Without an href the text carries no link, even inside another link.
    if (t.name == "a") open.href = attribute(t, "href") ? *attribute(t, "href") : std::string();
    stack_.push_back(std::move(open));
    return true;
  }

  TextRuns take() { return std::move(runs_); }

 private:
  struct Open {
    std::string name;
    TextFormat format;
    std::string href;
  };
  std::vector<Open> stack_;
  TextRuns runs_;
};

}  // namespace

TextRuns parseHtmlSubset(std::string_view html, const TextFormat& base) {
  RunBuilder out(base);
  std::size_t plainStart = 0;
  std::size_t i = 0;
  // Text from plainStart up to the scan position is pending. It must be flushed before a tag is
  // applied, or it would take on the new look.
  auto flushPlain = [&](std::size_t upTo) { out.text(html.substr(plainStart, upTo - plainStart)); };
  while (i < html.size()) {
    if (html[i] == '<') {
      if (auto t = readTag(html, i)) {
        flushPlain(i);
        if (out.tag(*t)) {
          i = plainStart = t->end;
          continue;
        }
        // Not ours: the tag's text is shown as it is.
        plainStart = i;
        // Jumps over the whole tag, so entities in its attributes are shown undecoded; the text
        // goes out with the next flush.
        i = t->end;
        continue;
      }
    } else if (html[i] == '&') {
      if (auto e = readEntity(html, i)) {
        flushPlain(i);
        out.character(e->first);
        i = plainStart = e->second;
        continue;
      }
    }
    ++i;
  }
  flushPlain(html.size());
  return out.take();
}

// Existing entities are escaped as well: &lt; becomes &amp;lt; and parseHtmlSubset shows it as
// &lt; again.
std::string escapeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace rt::display
