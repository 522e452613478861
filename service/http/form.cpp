#include "service/http/form.h"

namespace svc::http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hasForbiddenControl(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> FormFields::get(std::string_view name) const {
  for (const auto& f : fields_)
    if (f.name == name) return f.value;
  return std::nullopt;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += extra + 1;
  }
  return true;
}

rt::Result<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return rt::makeError("truncated percent escape", i);
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return rt::makeError("malformed percent escape", i);
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

rt::Result<FormFields> decodeForm(std::string_view text) {
  FormFields form;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    auto amp = text.find('&', start);
    if (amp == std::string_view::npos) amp = text.size();
    const auto pair = text.substr(start, amp - start);
    if (!pair.empty()) {
      if (form.fields().size() >= kMaxFormFields) return rt::makeError("too many form fields", start);
      const auto eq = pair.find('=');
      auto name = percentDecode(pair.substr(0, eq), true);
      if (!name) return rt::makeError(name.error().message, start + name.error().offset);
      std::string value;
      if (eq != std::string_view::npos) {
        auto decoded = percentDecode(pair.substr(eq + 1), true);
        if (!decoded) return rt::makeError(decoded.error().message, start + eq + 1 + decoded.error().offset);
        value = std::move(*decoded);
      }
      if (!isValidUtf8(*name) || !isValidUtf8(value)) return rt::makeError("form field is not UTF-8 text", start);
      if (hasForbiddenControl(*name) || hasForbiddenControl(value))
        return rt::makeError("control character in form field", start);
      form.add(std::move(*name), std::move(value));
    }
    start = amp + 1;
  }
  return form;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_' || c == '.' ||
        c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

}  // namespace svc::http
