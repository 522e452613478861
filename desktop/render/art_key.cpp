/*
 * Builds a lookup key by appending the raw bytes of each art item's values in a fixed order.
 * Lengths and presence flags go before the values they describe, which keeps neighbouring values
 * from running together. The bytes follow the machine's own sizes and order, so a key has meaning
 * only inside the running program.
 */
#include "desktop/render/art_key.h"

#include <cstring>
#include <type_traits>

namespace desk {
namespace {

template <class T>
void put(std::string& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// The length goes first so that "ab", "c" and "a", "bc" give different bytes.
void put(std::string& out, const std::string& text) {
  put(out, text.size());
  out += text;
}

void put(std::string& out, const rt::display::Rect& r) {
  put(out, r.x), put(out, r.y), put(out, r.width), put(out, r.height);
}

// Must stay declared above the style overload, which would otherwise silently pick the template
// and copy the unspecified bytes of an empty optional.
void put(std::string& out, const std::optional<rt::display::Color>& c) {
  put(out, c.has_value());
  if (c) put(out, c->argb);
}

void put(std::string& out, const rt::display::ShapeStyle& s) {
  put(out, s.fill), put(out, s.stroke), put(out, s.strokeWidth);
}

}  // namespace

std::string artKey(const rt::display::Art& art) {
  std::string out;
  for (const auto& item : art) {
    put(out, item.index());
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, rt::display::RectArt>) {
            put(out, a.box), put(out, a.radius), put(out, a.style);
          } else if constexpr (std::is_same_v<T, rt::display::EllipseArt>) {
            put(out, a.box), put(out, a.style);
          } else if constexpr (std::is_same_v<T, rt::display::PathArt>) {
            put(out, a.points.size());
            for (const auto& p : a.points) put(out, p.x), put(out, p.y);
            put(out, a.closed), put(out, a.style);
          } else if constexpr (std::is_same_v<T, rt::display::LabelArt>) {
            put(out, a.box), put(out, a.text), put(out, a.size), put(out, a.color.argb), put(out, a.bold),
                put(out, a.align);
          } else {
            put(out, a.box), put(out, a.source);
          }
        },
        item);
  }
  return out;
}

}  // namespace desk
