/*
 * Turns a chat log into rich-text paragraphs and keeps the stamp pictures in step with it. write()
 * stores the log and render() does the drawing: each entry goes through paragraphFor(), which
 * reuses a paragraph of the last render or has build() make one, and the stamp names met on the
 * way go to keepStamps(), which cancels, drops and starts loads. Pictures come in later through
 * loaded(), by name, without a new render. A changed domain or width runs render() again over the
 * kept log.
 */
#include "app/chat/c_log.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "runtime/core/debug_output.h"

namespace app {
namespace {

using rt::display::Color;
using rt::display::RichParagraph;
using rt::display::RichPicture;
using rt::display::RichSpan;

// "#RRGGBB" as a colour; anything else is black.
Color entryColor(std::string_view text) {
  std::uint32_t v = 0;
  if (text.size() != 7 || text[0] != '#') return Color::rgb(0);
  for (char c : text.substr(1)) {
    const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return Color::rgb(0);
    // Each digit moves the earlier ones up four bits: "#0000ff" reaches 15 at its fifth digit and
    // 15 * 16 + 15 = 255 at its sixth.
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return Color::rgb(v);
}

// Up to ten significant digits without trailing zeros: 42.5 gives "42.5" and 7 gives "7".
std::string randomText(double r) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", r);
  return buffer;
}

}  // namespace

// Any kind other than CHAT_KIND_FEMALE gets the wider variant.
CLog::Variant CLog::variant(int kind) {
  return kind == CHAT_KIND_FEMALE ? Variant{600, 480, 240} : Variant{1044, 648, 352};
}

// variant_ is declared before view_ and width_, so it is already set when their initialisers read
// it; that member order has to stay.
CLog::CLog(rt::display::Element& container, int kind, rt::display::RichTextLayouter& layouter,
           StampPictureLoader& loader, std::function<double()> random, CLogOutcomes outcomes)
    : variant_(variant(kind)),
      loader_(loader),
      random_(std::move(random)),
      outcomes_(std::move(outcomes)),
      view_(rt::display::RichTextView::create(std::string(VIEW_NAME), variant_.width, layouter)),
      width_(variant_.width) {
  container.addChild(view_);
  using rt::display::EventType;
  view_->listen(EventType::PointerDown, "clog.link", [this](rt::display::Event& e) { pressedAt_ = e.stagePoint; });
  view_->listen(EventType::PointerUp, "clog.link", [this](rt::display::Event& e) {
    // The press is taken out whatever the outcome, so one press serves at most one tap and a
    // release without a press does nothing.
    const auto from = std::exchange(pressedAt_, std::nullopt);
    // Each axis is measured by itself: a release 9 right and 9 down of the press is still a tap,
    // one 10 to the right is not.
    if (!from || std::abs(e.stagePoint.x - from->x) >= TAP_SLOP || std::abs(e.stagePoint.y - from->y) >= TAP_SLOP) return;
    const std::string address = view_->linkAt(view_->globalToLocal(e.stagePoint));
    if (!address.empty() && outcomes_.openLink) outcomes_.openLink(address);
  });
}

CLog::~CLog() {
  // The load callbacks hold this object's pointer, so loads still running are cancelled before it
  // goes.
  for (const auto& [name, stamp] : stamps_)
    if (stamp.loading) loader_.cancel(*stamp.loading);
  if (auto* parent = view_->parent()) parent->removeChild(*view_);
}

std::optional<std::string> CLog::stampAddress(const std::string& name) const {
  const auto it = stamps_.find(name);
  if (it == stamps_.end()) return std::nullopt;
  return it->second.address;
}

void CLog::setStampDomain(std::string domain) {
  if (domain == domain_) return;
  domain_ = std::move(domain);
  // Stamps written before the catalogue arrived were asked for without it.
  forgetStamps();
  // Paragraphs hold the stamp's name and not its address, so they are reused here and only the
  // pictures are asked for again.
  if (attached_ && written_) render();
}

void CLog::write(const ChatLog& log) {
  log_ = log;
  written_ = true;
  if (attached_) render();
}

void CLog::render() {
  std::vector<std::string> names;
  std::unordered_map<std::string, RichParagraph> next;
  std::vector<RichParagraph> paragraphs;
  paragraphs.reserve(log_.size());
  for (const auto& entry : log_) paragraphs.push_back(paragraphFor(entry, names, next));
  // What is still in paragraphs_ at this point belongs to entries that left the log, and is
  // dropped here.
  paragraphs_ = std::move(next);
  keepStamps(names);
  view_->setParagraphs(std::move(paragraphs));
}

const RichParagraph& CLog::paragraphFor(const ChatLogEntry& entry, std::vector<std::string>& names,
                                        std::unordered_map<std::string, RichParagraph>& next) {
  const int size = fontSize_ != 0 ? fontSize_ : DEFAULT_FONT_SIZE;
  // The key holds what build() draws from, cut to the same limits as in parse(). A new font size
  // therefore misses the old paragraphs and builds them anew, while a difference beyond the limits
  // changes nothing.
  std::string key = std::to_string(size) + '\x1f' + entry.color + '\x1f';
  key += ChatLineMarkup::cutUtf8(entry.handle, ChatLineMarkup::kMaxHandleBytes);
  key += '\x1f';
  key += ChatLineMarkup::cutUtf8(entry.text, ChatLineMarkup::kMaxTextBytes);
  auto it = next.find(key);
  // Equal entries in one log share a paragraph: the second one finds it in `next`.
  if (it == next.end()) {
    auto kept = paragraphs_.find(key);
    if (kept != paragraphs_.end()) {
      it = next.emplace(key, std::move(kept->second)).first;
      paragraphs_.erase(kept);
    } else {
      const ChatLine line = ChatLineMarkup::parse(entry);
      if (line.cut) rt::debugOut("chat line cut: " + std::to_string(entry.text.size()) + " bytes of text");
      it = next.emplace(key, build(line, entry)).first;
    }
  }
  // Reused paragraphs give their names too, because keepStamps() drops each stamp missing from
  // `names`.
  for (const auto& item : it->second.items)
    if (const auto* pic = std::get_if<RichPicture>(&item)) names.push_back(pic->key);
  return it->second;
}

RichParagraph CLog::build(const ChatLine& line, const ChatLogEntry& entry) const {
  const double size = fontSize_ != 0 ? fontSize_ : DEFAULT_FONT_SIZE;
  const Color color = entryColor(entry.color);
  RichParagraph p;
  auto text = [&](std::string t) { p.items.push_back(RichSpan{std::move(t), color, size, false, false, {}}); };
  text(line.handle.empty() ? std::string() : line.handle + "> ");
  for (const auto& piece : line.pieces) {
    switch (piece.kind) {
      case ChatPiece::Kind::Text:
        text(piece.text);
        break;
      case ChatPiece::Kind::Stamp:
        text("\n");
        p.items.push_back(RichPicture{piece.text, variant_.stampSize, variant_.stampSize});
        text("\n");
        break;
      case ChatPiece::Kind::Link:
        // A template link has a fixed size whatever font size is set; a member's link follows the
        // text around it.
        p.items.push_back(RichSpan{piece.text, Color::rgb(piece.linkColor), piece.templateLink ? LINK_SIZE : size, false,
                                   true, piece.address});
        break;
    }
  }
  return p;
}

void CLog::keepStamps(const std::vector<std::string>& names) {
  // The set folds repeated names, so a stamp used in five lines is loaded once.
  const std::unordered_set<std::string> inLog(names.begin(), names.end());
  for (auto it = stamps_.begin(); it != stamps_.end();) {
    if (inLog.contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.loading) loader_.cancel(*it->second.loading);
    view_->removePicture(it->first);
    it = stamps_.erase(it);
  }
  for (const auto& name : inLog) {
    // A stamp whose load failed still has its entry, so it is not asked for again until its name
    // leaves the log or the stamps are forgotten.
    if (stamps_.contains(name)) continue;
    Stamp& stamp = stamps_[name];
    // The name cat with 42.5 drawn gives the domain followed by "cat.png?d=42.5".
    stamp.address = domain_ + name + ".png?d=" + randomText(random_());
    // A dropped name's load is cancelled, so a completion always belongs to the kept stamp.
    stamp.loading = loader_.load(stamp.address, [this, name](auto result) { loaded(name, std::move(result)); });
  }
}

void CLog::loaded(const std::string& name, rt::Result<rt::display::Image> result) {
  const auto it = stamps_.find(name);
  if (it == stamps_.end()) return;
  // This load is over, so neither keepStamps() nor the destructor may cancel its ticket any more.
  it->second.loading.reset();
  if (!result.ok()) {
    rt::debugOut("stamp picture not loaded: " + name + ": " + result.error().describe());
    return;
  }
  rt::debugOut("stamp picture: " + name + " " + std::to_string(result->width) + "x" + std::to_string(result->height));
  view_->setPicture(name, std::make_shared<const rt::display::Image>(std::move(*result)));
}

void CLog::forgetStamps() { keepStamps({}); }

void CLog::setWidth(double width, bool keepHeight) {
  width_ = width;
  // Read before the box is released and the text wrapped anew, as both can change it.
  const double before = view_->height();
  view_->setBoxHeight(std::nullopt);
  view_->setTextWidth(width);
  if (written_ && attached_) render();
  if (keepHeight) view_->setBoxHeight(before);
}

// log_ and written_ are left alone. With paragraphs_ emptied, the next render parses the entries
// again.
void CLog::clearPict() {
  forgetStamps();
  paragraphs_.clear();
  view_->setParagraphs({});
}

}  // namespace app
