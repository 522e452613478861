/*
 * Turns a design file's JSON into an element tree and checks that tree against what the code
 * expects. DesignLoader::load gets the palette ready, then makes a Builder that walks the JSON
 * recursively: file reads one document, element picks the kind, and clip goes back to element for
 * a child or to file for an include. Errors travel as values, and building stops at the first one.
 * checkRequirements runs last, on the finished tree, and collects its problems instead. The
 * palette has to be loaded before the Builder is made, as the Builder only keeps a reference to
 * it.
 */
#include "runtime/display/design_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "runtime/display/text_field.h"
#include "runtime/display/video_surface.h"
#include "runtime/text/json.h"

namespace rt::display {
namespace {

using rt::text::Json;
using Palette = std::map<std::string, Color, std::less<>>;

constexpr int kMaxFrames = 1000;

// Puts the file name in front of the parser's message and passes its byte offset on, so the
// position still refers to this file's text.
Result<Json> readDesignJson(std::string_view name, std::string_view text) {
  auto parsed = rt::text::parseJson(text);
  if (!parsed) return makeError(std::string(name) + ": not JSON: " + parsed.error().message, parsed.error().offset);
  return std::move(*parsed);
}

// The article is part of the text so that it fits messages such as "menu.title is a clip, not a
// text field". The return after the switch answers for a value outside the listed kinds.
std::string kindName(ElementKind k) {
  switch (k) {
    case ElementKind::Clip:
      return "a clip";
    case ElementKind::Text:
      return "a text field";
    case ElementKind::Bitmap:
      return "a bitmap";
    case ElementKind::Video:
      return "a video surface";
    case ElementKind::RichText:
      return "a rich text view";
  }
  return "an element";
}

// Counts the single-character inserts, deletes and replacements that turn a into b, keeping one
// row of the table instead of all. Before row[j] is overwritten it holds the value from the row
// above, and diag holds the one above and to the left. "colr" against "color" gives 1.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The closest of `candidates` to `name`, when close enough to be a slip of the keyboard.
std::string nearest(std::string_view name, const std::vector<std::string_view>& candidates) {
  std::string best;
  // One more than the largest distance accepted, as the test below is strict: names of up to 11
  // characters allow 2 slips, 12 characters allow 3. On a tie the earlier candidate stays.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 4) + 1;
  for (auto c : candidates) {
    const std::size_t d = editDistance(name, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = std::string(c);
    }
  }
  return best;
}

std::string didYouMean(std::string_view name, const std::vector<std::string_view>& candidates) {
  const std::string n = nearest(name, candidates);
  return n.empty() ? std::string() : " (did you mean " + n + "?)";
}

// A name cannot hold a dot, which keeps dotted element paths unambiguous, and cannot start with
// '#', which keeps palette names apart from literal colours. The casts are needed because
// std::isdigit and std::isalnum are undefined for a negative char, which a UTF-8 byte can be.
bool isElementName(std::string_view s) {
  if (s.empty() || s.size() > 64 || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Reads one design file's JSON into elements, naming the element of every error.
class Builder {
 public:
  Builder(const DesignSource& source, const Palette& palette) : source_(source), palette_(palette) {}

  // Reads, parses and builds one file, either the top one or an include. files_ is the chain of
  // files now open, not a list of all files seen, so two siblings may include the same file while
  // a.json -> b.json -> a.json is refused. The depth comes from the including element and keeps
  // counting, which bounds includes and nested elements together.
  Result<Element::Ptr> file(std::string_view name, int depth) {
    if (depth > DesignLoader::kMaxDepth) return makeError(std::string(name) + ": includes nest too deeply");
    if (std::find(files_.begin(), files_.end(), name) != files_.end()) {
      std::string chain;
      for (const auto& f : files_) chain += f + " -> ";
      return makeError("include cycle: " + chain + std::string(name));
    }
    auto text = source_.read(name);
    if (!text) return text.error();
    auto doc = readDesignJson(name, *text);
    if (!doc) return doc.error();
    // The name goes on the chain before document runs, since fail reads files_.back(), and comes
    // off on success and failure alike because document returns its errors.
    files_.emplace_back(name);
    auto root = document(*doc, depth);
    files_.pop_back();
    return root;
  }

 private:
  // The place an error is reported at. An included file starts again with an empty path, so a path
  // is relative to the root of the file named beside it.
  struct Where {
    std::string path;  // element path, or empty before the name is known
    std::string describe(const std::string& file) const { return file + ": " + (path.empty() ? "(root)" : path); }
  };

  // files_ must not be empty here. A fault in title inside menu reads "main.json: menu.title: "
  // followed by the message.
  Error fail(const Where& w, const std::string& message) const { return makeError(w.describe(files_.back()) + ": " + message); }

  // Checks the outer object before any element is built. Keys are tested with contains before they
  // are indexed, as a const document cannot add a missing one. The canvas is checked for its form
  // and positive size but not kept.
  Result<Element::Ptr> document(const Json& doc, int depth) {
    const Where top{};
    if (!doc.is_object()) return fail(top, "a design file is a JSON object");
    if (auto s = keys(doc, {"design", "canvas", "root"}, top); !s) return s.error();
    if (!doc.contains("design") || doc["design"] != 1) return fail(top, "\"design\": 1 is required (format version)");
    if (doc.contains("canvas")) {
      const auto& c = doc["canvas"];
      if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number() || c[0] <= 0 || c[1] <= 0)
        return fail(top, "\"canvas\" is [width, height] in design units");
    }
    if (!doc.contains("root")) return fail(top, "\"root\" element is missing");
    return element(doc["root"], "", depth);
  }

  // Refuses keys outside the list, so a misspelt one is reported and not silently left at its
  // default.
  Status keys(const Json& obj, std::initializer_list<std::string_view> allowed, const Where& w) const {
    std::vector<std::string_view> names(allowed);
    for (const auto& [key, value] : obj.items())
      if (std::find(names.begin(), names.end(), key) == names.end())
        return fail(w, "unknown key \"" + key + "\"" + didYouMean(key, names));
    return {};
  }

  // An absent key gives the fallback without a range check; a present one must be a finite number
  // from min to max, both included. Callers narrow the wide default range where a value needs it,
  // such as 0 to 1 for alpha.
  Result<double> number(const Json& obj, const char* key, double fallback, const Where& w, double min = -1e7,
                        double max = 1e7) const {
    if (!obj.contains(key)) return fallback;
    const auto& v = obj[key];
    if (!v.is_number()) return fail(w, std::string("\"") + key + "\" must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < min || d > max)
      return fail(w, std::string("\"") + key + "\" is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
    return d;
  }

  Result<bool> flag(const Json& obj, const char* key, bool fallback, const Where& w) const {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_boolean()) return fail(w, std::string("\"") + key + "\" must be true or false");
    return obj[key].get<bool>();
  }

  // A missing key and an empty text give the same result, which align and element take to mean the
  // default.
  Result<std::string> text(const Json& obj, const char* key, const Where& w) const {
    if (!obj.contains(key)) return std::string();
    if (!obj[key].is_string()) return fail(w, std::string("\"") + key + "\" must be a text");
    return obj[key].get<std::string>();
  }

  Result<Color> color(const Json& v, const char* key, const Where& w) const {
    if (!v.is_string()) return fail(w, std::string("\"") + key + "\" must be a colour text");
    const auto s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') {
      // Only the message is passed on: the parser's offset counts within the colour text, not
      // within the file.
      auto c = Color::parse(s);
      if (!c) return fail(w, std::string("\"") + key + "\": " + c.error().message);
      return *c;
    }
    if (auto it = palette_.find(s); it != palette_.end()) return it->second;
    std::vector<std::string_view> names;
    for (const auto& [n, c] : palette_) names.push_back(n);
    return fail(w, std::string("\"") + key + "\": no colour \"" + s + "\" in the palette" + didYouMean(s, names));
  }

  // No key gives an empty optional, which is a success; only a bad value is an error.
  Result<std::optional<Color>> optionalColor(const Json& obj, const char* key, const Where& w) const {
    if (!obj.contains(key)) return std::optional<Color>();
    auto c = color(obj[key], key, w);
    if (!c) return c.error();
    return std::optional<Color>(*c);
  }

  Result<Rect> box(const Json& obj, const char* key, const Where& w) const {
    if (!obj.contains(key)) return fail(w, std::string("\"") + key + "\" is missing");
    const auto& v = obj[key];
    if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number(); }))
      return fail(w, std::string("\"") + key + "\" is [x, y, width, height]");
    Rect r{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    if (r.width < 0 || r.height < 0) return fail(w, std::string("\"") + key + "\" has a negative size");
    return r;
  }

  Result<TextAlign> align(const Json& obj, TextAlign fallback, const Where& w) const {
    auto s = text(obj, "align", w);
    if (!s) return s.error();
    if (s->empty()) return fallback;
    if (*s == "left") return TextAlign::Left;
    if (*s == "center") return TextAlign::Center;
    if (*s == "right") return TextAlign::Right;
    return fail(w, "\"align\" is left, center or right, not \"" + *s + "\"");
  }

  Result<ShapeStyle> style(const Json& item, const Where& w) const {
    ShapeStyle s;
    auto fill = optionalColor(item, "fill", w);
    if (!fill) return fill.error();
    auto stroke = optionalColor(item, "stroke", w);
    if (!stroke) return stroke.error();
    // A stroke without a width is 1 unit wide, while without a stroke the default is 0, so the
    // stroke has to be read first.
    auto width = number(item, "strokeWidth", stroke->has_value() ? 1 : 0, w, 0, 1000);
    if (!width) return width.error();
    s.fill = *fill;
    s.stroke = *stroke;
    s.strokeWidth = *width;
    if (!s.fill && !s.stroke) return fail(w, "a shape needs \"fill\" or \"stroke\"");
    return s;
  }

  // The first of rect, ellipse, path, label and image that is present decides the kind, and that
  // kind's key list then refuses the rest, so an item with both "rect" and "ellipse" fails with an
  // unknown key. The order of the branches therefore only affects which key the message names.
  Result<ArtItem> artItem(const Json& item, const Where& w) const {
    if (!item.is_object()) return fail(w, "an art item is an object");
    if (item.contains("rect")) {
      if (auto k = keys(item, {"rect", "radius", "fill", "stroke", "strokeWidth"}, w); !k) return k.error();
      auto r = box(item, "rect", w);
      if (!r) return r.error();
      auto radius = number(item, "radius", 0, w, 0, 10000);
      if (!radius) return radius.error();
      auto s = style(item, w);
      if (!s) return s.error();
      return ArtItem(RectArt{*r, *radius, *s});
    }
    if (item.contains("ellipse")) {
      if (auto k = keys(item, {"ellipse", "fill", "stroke", "strokeWidth"}, w); !k) return k.error();
      auto r = box(item, "ellipse", w);
      if (!r) return r.error();
      auto s = style(item, w);
      if (!s) return s.error();
      return ArtItem(EllipseArt{*r, *s});
    }
    if (item.contains("path")) {
      if (auto k = keys(item, {"path", "closed", "fill", "stroke", "strokeWidth"}, w); !k) return k.error();
      const auto& pts = item["path"];
      PathArt path;
      if (!pts.is_array() || pts.size() < 2) return fail(w, "\"path\" is a list of at least two [x, y] points");
      for (const auto& p : pts) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
          return fail(w, "\"path\" is a list of at least two [x, y] points");
        path.points.push_back({p[0].get<double>(), p[1].get<double>()});
      }
      auto closed = flag(item, "closed", true, w);
      if (!closed) return closed.error();
      auto s = style(item, w);
      if (!s) return s.error();
      path.closed = *closed;
      path.style = *s;
      return ArtItem(std::move(path));
    }
    if (item.contains("label")) {
      if (auto k = keys(item, {"label", "box", "size", "color", "bold", "align"}, w); !k) return k.error();
      LabelArt label;
      auto t = text(item, "label", w);
      if (!t) return t.error();
      auto b = box(item, "box", w);
      if (!b) return b.error();
      auto size = number(item, "size", 40, w, 1, 1000);
      if (!size) return size.error();
      auto bold = flag(item, "bold", false, w);
      if (!bold) return bold.error();
      auto a = align(item, TextAlign::Center, w);
      if (!a) return a.error();
      if (!item.contains("color")) return fail(w, "a label needs \"color\"");
      auto c = color(item["color"], "color", w);
      if (!c) return c.error();
      label.text = *t;
      label.box = *b;
      label.size = *size;
      label.bold = *bold;
      label.align = *a;
      label.color = *c;
      return ArtItem(std::move(label));
    }
    if (item.contains("image")) {
      if (auto k = keys(item, {"image", "box"}, w); !k) return k.error();
      auto src = text(item, "image", w);
      if (!src) return src.error();
      if (!isDesignFileName(*src)) return fail(w, "\"image\" must name a file of the design folder, not \"" + *src + "\"");
      // The file is read only to learn that it can be, so a missing picture fails the load and not
      // a later drawing; the content is dropped. The name check above has to come first, so that
      // the source is asked only for design file names.
      if (auto exists = source_.read(*src); !exists) return fail(w, "image \"" + *src + "\": " + exists.error().message);
      auto b = box(item, "box", w);
      if (!b) return b.error();
      return ArtItem(ImageArt{*b, *src});
    }
    return fail(w, "an art item is one of rect, ellipse, path, label, image");
  }

  Result<Art> art(const Json& list, const Where& w) const {
    if (!list.is_array()) return fail(w, "\"art\" is a list of art items");
    Art out;
    for (const auto& item : list) {
      auto a = artItem(item, w);
      if (!a) return a.error();
      out.push_back(std::move(*a));
    }
    return out;
  }

  // "art" is the short form for a single frame without a label. With neither key the list is
  // empty, and clip then does not call setFrames.
  Result<std::vector<Frame>> frames(const Json& j, const Where& w) const {
    if (j.contains("frames") && j.contains("art")) return fail(w, "use \"frames\" or \"art\", not both");
    std::vector<Frame> out;
    if (j.contains("art")) {
      auto a = art(j["art"], w);
      if (!a) return a.error();
      out.push_back({"", std::move(*a)});
      return out;
    }
    if (!j.contains("frames")) return out;
    const auto& list = j["frames"];
    if (!list.is_array() || list.empty() || list.size() > static_cast<std::size_t>(kMaxFrames))
      return fail(w, "\"frames\" is a list of 1 to " + std::to_string(kMaxFrames) + " frames");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Where fw{w.path + " frame " + std::to_string(i + 1)};
      const auto& f = list[i];
      if (!f.is_object()) return fail(fw, "a frame is an object");
      if (auto k = keys(f, {"label", "art"}, fw); !k) return k.error();
      auto label = text(f, "label", fw);
      if (!label) return label.error();
      Art a;
      if (f.contains("art")) {
        auto parsed = art(f["art"], fw);
        if (!parsed) return parsed.error();
        a = std::move(*parsed);
      }
      out.push_back({std::move(*label), std::move(a)});
    }
    return out;
  }

  // Numbers count from 1 up to parentFrames. A missing key gives an empty list, while an explicit
  // empty list is an error, so the two cannot be confused.
  Result<std::vector<int>> presentIn(const Json& j, int parentFrames, const Where& w) const {
    std::vector<int> out;
    if (!j.contains("presentIn")) return out;
    const auto& list = j["presentIn"];
    if (!list.is_array() || list.empty()) return fail(w, "\"presentIn\" is a list of the parent's frame numbers");
    for (const auto& n : list) {
      if (!n.is_number_integer() || n.get<int>() < 1 || n.get<int>() > parentFrames)
        return fail(w, "\"presentIn\" names frame " + n.dump() + " but the parent has " + std::to_string(parentFrames) +
                           (parentFrames == 1 ? " frame" : " frames"));
      out.push_back(n.get<int>());
    }
    return out;
  }

  // Applies the properties shared by all kinds. All values are read before the first setter runs,
  // so an error leaves the element as it was, and the loops report the first bad value in the
  // order of their lists.
  Status common(const Json& j, Element& e, const Where& w) const {
    auto x = number(j, "x", 0, w);
    auto y = number(j, "y", 0, w);
    auto sx = number(j, "scaleX", 1, w, -1000, 1000);
    auto sy = number(j, "scaleY", 1, w, -1000, 1000);
    auto rot = number(j, "rotation", 0, w, -360, 360);
    auto alpha = number(j, "alpha", 1, w, 0, 1);
    for (const auto* r : {&x, &y, &sx, &sy, &rot, &alpha})
      if (!*r) return r->error();
    auto visible = flag(j, "visible", true, w);
    auto enabled = flag(j, "enabled", true, w);
    auto mouseEnabled = flag(j, "mouseEnabled", true, w);
    auto mouseChildren = flag(j, "mouseChildren", true, w);
    auto button = flag(j, "button", false, w);
    for (const auto* r : {&visible, &enabled, &mouseEnabled, &mouseChildren, &button})
      if (!*r) return r->error();
    e.setPosition(*x, *y);
    e.setScaleX(*sx);
    e.setScaleY(*sy);
    e.setRotation(*rot);
    e.setAlpha(*alpha);
    e.setVisible(*visible);
    e.setEnabled(*enabled);
    e.setMouseEnabled(*mouseEnabled);
    e.setMouseChildren(*mouseChildren);
    e.setButtonMode(*button);
    return {};
  }

  // The key list also holds what common reads and the "presentIn" and "mask" that the parent clip
  // reads, since the check covers the whole object. A new shared key must be added here and to the
  // lists in video and clip.
  Result<Element::Ptr> textField(const Json& j, const std::string& name, const Where& w) const {
    if (auto k = keys(j, {"name", "type", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "enabled",
                          "mouseEnabled", "mouseChildren", "button", "presentIn", "mask", "width", "height", "text",
                          "html", "size", "color", "bold", "italic", "underline", "align", "multiline", "wordWrap",
                          "input", "maxChars", "background", "border", "softKeyboard"},
                     w);
        !k)
      return k.error();
    auto width = number(j, "width", 0, w, 0, 1e6);
    auto height = number(j, "height", 0, w, 0, 1e6);
    if (!width) return width.error();
    if (!height) return height.error();
    // number fills in 0 for a missing key, so presence has to be checked separately; a value of
    // the wrong type has already been reported by then.
    if (!j.contains("width") || !j.contains("height")) return fail(w, "a text field needs \"width\" and \"height\"");
    auto field = TextField::create(name, *width, *height);
    TextFormat f;
    auto size = number(j, "size", f.size, w, 1, 1000);
    auto bold = flag(j, "bold", false, w);
    auto italic = flag(j, "italic", false, w);
    auto underline = flag(j, "underline", false, w);
    auto a = align(j, TextAlign::Left, w);
    if (!size) return size.error();
    for (const auto* r : {&bold, &italic, &underline})
      if (!*r) return r->error();
    if (!a) return a.error();
    if (j.contains("color")) {
      auto c = color(j["color"], "color", w);
      if (!c) return c.error();
      f.color = *c;
    }
    f.size = *size;
    f.bold = *bold;
    f.italic = *italic;
    f.underline = *underline;
    f.align = *a;
    field->setDefaultFormat(f);
    auto multiline = flag(j, "multiline", false, w);
    auto wrap = flag(j, "wordWrap", false, w);
    auto input = flag(j, "input", false, w);
    auto soft = flag(j, "softKeyboard", true, w);
    for (const auto* r : {&multiline, &wrap, &input, &soft})
      if (!*r) return r->error();
    auto maxChars = number(j, "maxChars", 0, w, 0, 1e6);
    if (!maxChars) return maxChars.error();
    auto bg = optionalColor(j, "background", w);
    if (!bg) return bg.error();
    auto border = optionalColor(j, "border", w);
    if (!border) return border.error();
    field->setMultiline(*multiline);
    field->setWordWrap(*wrap);
    field->setInput(*input);
    field->setNeedsSoftKeyboard(*soft);
    // A fraction is cut off: 10.5 becomes 10.
    field->setMaxChars(static_cast<std::size_t>(*maxChars));
    field->setBackground(*bg);
    field->setBorder(*border);
    if (j.contains("text") && j.contains("html")) return fail(w, "use \"text\" or \"html\", not both");
    auto t = text(j, "text", w);
    if (!t) return t.error();
    auto html = text(j, "html", w);
    if (!html) return html.error();
    // The content is set last, once the format and the limits are in place. With "html" absent or
    // empty the plain text is used, which may be empty too.
    if (!html->empty())
      field->setHtmlText(*html);
    else
      field->setText(*t);
    return Element::Ptr(field);
  }

  // Unlike a text field, a video surface may leave out its size and is then 320 by 240.
  Result<Element::Ptr> video(const Json& j, const std::string& name, const Where& w) const {
    if (auto k = keys(j, {"name", "type", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "enabled",
                          "mouseEnabled", "mouseChildren", "button", "presentIn", "mask", "width", "height"},
                     w);
        !k)
      return k.error();
    auto width = number(j, "width", 320, w, 0, 1e6);
    auto height = number(j, "height", 240, w, 0, 1e6);
    if (!width) return width.error();
    if (!height) return height.error();
    return Element::Ptr(VideoSurface::create(name, *width, *height));
  }

  // The order of the steps matters: frames first, because "presentIn" and "frame" are checked
  // against totalFrames; then all children; then the masks between them; and the starting frame
  // last, when the tree below is complete.
  Result<Element::Ptr> clip(const Json& j, const std::string& name, const Where& w, int depth) {
    if (auto k = keys(j, {"name", "type", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "enabled",
                          "mouseEnabled", "mouseChildren", "button", "presentIn", "mask", "frames", "art",
                          "children", "frame", "play"},
                     w);
        !k)
      return k.error();
    auto e = Element::create(name);
    auto fr = frames(j, w);
    if (!fr) return fr.error();
    if (!fr->empty()) e->setFrames(std::move(*fr));
    if (j.contains("children")) {
      const auto& list = j["children"];
      if (!list.is_array()) return fail(w, "\"children\" is a list of elements");
      for (const auto& c : list) {
        if (!c.is_object()) return fail(w, "a child is an object");
        auto child = c.contains("include") ? include(c, w, depth) : element(c, w.path, depth + 1);
        if (!child) return child.error();
        const Where cw{w.path + "." + (*child)->name()};
        // Names must be unique among siblings, since masks and requirements find an element by
        // name. The test has to precede addChild, or the child would find itself.
        if (e->child((*child)->name())) return fail(cw, "a second child of that name in " + w.path);
        auto frames = presentIn(c, e->totalFrames(), cw);
        if (!frames) return frames.error();
        e->addChild(std::move(*child), std::move(*frames));
      }
      // Masks name a sibling; all siblings exist now.
      for (const auto& c : list) {
        // include refuses a "mask" key, so an entry that gets past this line was built by element
        // and has a checked "name" to look it up by.
        if (!c.contains("mask")) continue;
        const Where cw{w.path + "." + c.value("name", std::string())};
        if (!c["mask"].is_string()) return fail(cw, "\"mask\" names a sibling element");
        const auto maskName = c["mask"].get<std::string>();
        Element* mask = e->child(maskName);
        std::vector<std::string_view> siblings;
        for (const auto& s : e->children()) siblings.push_back(s->name());
        // An element that names itself is refused like an unknown name.
        if (!mask || mask == e->child(c.value("name", std::string())))
          return fail(cw, "\"mask\": no sibling \"" + maskName + "\"" + didYouMean(maskName, siblings));
        e->child(c["name"].get<std::string>())->setMask(mask);
      }
    }
    auto start = number(j, "frame", 1, w, 1, e->totalFrames());
    if (!start) return start.error();
    // The range check has already limited the value to the clip's frames, so a whole number
    // converts to int exactly.
    if (std::floor(*start) != *start) return fail(w, "\"frame\" must be a whole number");
    auto play = flag(j, "play", false, w);
    if (!play) return play.error();
    if (*play)
      e->gotoAndPlay(static_cast<int>(*start));
    else
      e->gotoAndStop(static_cast<int>(*start));
    return e;
  }

  // Errors are reported under the including clip, as the child's name is unknown until its file is
  // read. Other keys are refused, so an include cannot override the position or other properties
  // of the element it brings in.
  Result<Element::Ptr> include(const Json& c, const Where& w, int depth) {
    if (auto k = keys(c, {"include", "presentIn"}, w); !k) return k.error();
    if (!c["include"].is_string()) return fail(w, "\"include\" names a design file");
    const auto name = c["include"].get<std::string>();
    if (!isDesignFileName(name)) return fail(w, "\"include\": \"" + name + "\" is not a design file name");
    return file(name, depth + 1);
  }

  // Reports under the parent's path until the name is known and valid, then under its own. For a
  // root the parent path is empty, so its path is just the name, as in "menu", and a child of it
  // becomes "menu.title".
  Result<Element::Ptr> element(const Json& j, const std::string& parentPath, int depth) {
    const Where parent{parentPath};
    if (depth > DesignLoader::kMaxDepth) return fail(parent, "elements nest too deeply");
    if (!j.is_object()) return fail(parent, "an element is an object");
    if (!j.contains("name") || !j["name"].is_string() || !isElementName(j["name"].get<std::string>()))
      return fail(parent, "an element needs a \"name\" of letters, digits and '_'" +
                              (j.contains("name") ? std::string(", not ") + j["name"].dump() : std::string()));
    const auto name = j["name"].get<std::string>();
    const Where w{parentPath.empty() ? name : parentPath + "." + name};
    auto type = text(j, "type", w);
    if (!type) return type.error();
    // Result has no default constructor, so it starts as an error that the matching branch
    // replaces.
    Result<Element::Ptr> e = makeError("");
    if (type->empty() || *type == "clip")
      e = clip(j, name, w, depth);
    else if (*type == "text")
      e = textField(j, name, w);
    else if (*type == "video")
      e = video(j, name, w);
    else
      return fail(w, "\"type\" is clip, text or video, not \"" + *type + "\"");
    if (!e) return e.error();
    // Shared properties are set once the kind's own builder has succeeded, so on a clip they come
    // after its children and starting frame.
    if (auto s = common(j, **e, w); !s) return s.error();
    return e;
  }

  const DesignSource& source_;
  const Palette& palette_;
  std::vector<std::string> files_;
};

}  // namespace

// Follows each dotted path down from the root, whose own name is not part of the path; an empty
// path means the root itself. The problems are gathered into one message, separated by "; ". After
// a missing step the rest of that path is skipped, but the next requirement is still checked.
Status checkRequirements(const Element& root, std::span<const Requirement> needs) {
  std::string problems;
  auto note = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  for (const auto& need : needs) {
    const Element* e = &root;
    std::string reached = root.name();
    std::string_view rest = need.path;
    while (e && !rest.empty()) {
      const auto dot = rest.find('.');
      // Without a dot, find gives npos and substr takes the rest. "menu.title" yields menu and
      // leaves "title", then yields title and leaves nothing, which ends the loop.
      const std::string_view step = rest.substr(0, dot);
      const Element* next = e->child(step);
      if (!next) {
        std::vector<std::string_view> names;
        for (const auto& c : e->children()) names.push_back(c->name());
        note(reached + "." + std::string(step) + " is missing" + didYouMean(step, names));
        e = nullptr;
        break;
      }
      e = next;
      reached += "." + std::string(step);
      rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    if (!e) continue;
    // Frames are compared only when the kind is right, and need.frames is a minimum: extra frames
    // pass.
    if (e->kind() != need.kind)
      note(reached + " is " + kindName(e->kind()) + ", not " + kindName(need.kind));
    else if (e->totalFrames() < need.frames)
      note(reached + " has " + std::to_string(e->totalFrames()) + " frames, needs " + std::to_string(need.frames));
  }
  if (problems.empty()) return {};
  return makeError("the design lacks what the code needs: " + problems);
}

// Reads the palette once per loader. The member is set only after every colour has parsed, so a
// failure leaves it unset and the next load tries again.
Status DesignLoader::loadPalette() {
  if (palette_) return {};
  auto text = source_.read(kPaletteFile);
  if (!text) return text.error();
  auto parsed = readDesignJson(kPaletteFile, *text);
  if (!parsed) return parsed.error();
  const std::string where = std::string(kPaletteFile) + ": ";
  const Json* colours = rt::text::jsonMember(*parsed, "palette");
  if (rt::text::jsonInt(*parsed, "design") != 1 || colours == nullptr || !colours->is_object())
    return makeError(where + "expected {\"design\": 1, \"palette\": {name: \"#RRGGBB\", ...}}");
  Palette p;
  for (const auto& [name, value] : colours->items()) {
    if (!isElementName(name)) return makeError(where + "colour name \"" + name + "\" is not letters, digits and '_'");
    if (!value.is_string()) return makeError(where + name + ": a colour is a text \"#RRGGBB\"");
    auto c = Color::parse(value.get<std::string>());
    if (!c) return makeError(where + name + ": " + c.error().message);
    p.emplace(name, *c);
  }
  palette_ = std::move(p);
  return {};
}

// Each load gets its own Builder, so the include chain starts empty and the depth starts at 0. The
// file name is checked before the source is asked for it. A tree that fails the requirements is
// not returned.
Result<Element::Ptr> DesignLoader::load(std::string_view file, std::span<const Requirement> needs) {
  if (auto s = loadPalette(); !s) return s.error();
  if (!isDesignFileName(file)) return makeError("\"" + std::string(file) + "\" is not a design file name");
  auto root = Builder(source_, *palette_).file(file, 0);
  if (!root) return root.error();
  if (auto s = checkRequirements(**root, needs); !s) return makeError(std::string(file) + ": " + s.error().message);
  return root;
}

}  // namespace rt::display
