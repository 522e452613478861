#pragma once
// The chat log renderer: draws a log (oldest first) into a rich-text view placed in the
// container it is given, one paragraph per entry: the handle and "> " in the entry's
// colour and size, then its pieces (chat_line_markup.h): text, links, and stamps, each on
// a line of its own. The view's height follows its content; the list that holds it scrolls.
//
// Stamp pictures: one load per stamp name, at domain + name + ".png?d=" + a random number,
// kept while the name is in the log: a write that no longer has the name cancels its load
// and lets its picture go, so pictures never pile up over a long stay. A picture that
// fails leaves its area empty.
//
// Links: a tap (press and release within 10 pixels) on a link hands its address to
// `openLink`; only http and https addresses ever become links.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/chat/chat_line_markup.h"
#include "app/chat/chat_log_entry.h"
#include "app/chat/stamp_picture_loader.h"
#include "runtime/display/rich_text_view.h"

namespace app {

struct CLogOutcomes {
  std::function<void(const std::string& address)> openLink;
};

class CLog {
 public:
  static constexpr int CHAT_KIND_MALE = 0;
  static constexpr int CHAT_KIND_FEMALE = 1;
  static constexpr int DEFAULT_FONT_SIZE = 48;
  static constexpr double LINK_SIZE = 16;
  static constexpr double TAP_SLOP = 10;
  static constexpr std::string_view VIEW_NAME = "clog_view";

  struct Variant {
    double width;
    double height;
    double stampSize;
  };
  static Variant variant(int kind);

  // `random` gives the cache-breaking numbers, from 0 up to 10000.
  CLog(rt::display::Element& container, int kind, rt::display::RichTextLayouter& layouter, StampPictureLoader& loader,
       std::function<double()> random, CLogOutcomes outcomes);
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // A new base address asks again, there, for the pictures of the stamps in the log.
  void setStampDomain(std::string domain);
  void setFontSize(int size) { fontSize_ = size; }
  // Keeps the log and rebuilds the view from it.
  void write(const ChatLog& log);
  // A new wrap width and the kept log drawn again; with `keepHeight` the view keeps the
  // height its content had before.
  void setWidth(double width, bool keepHeight);
  // Empties the view and forgets the stamps; the kept log stays for a later setWidth.
  void clearPict();
  // The view is no longer updated.
  void removeController() { attached_ = false; }

  rt::display::RichTextView& view() { return *view_; }
  double width() const { return width_; }
  const ChatLog& log() const { return log_; }
  // The stamp address a name was given, while the name is kept.
  std::optional<std::string> stampAddress(const std::string& name) const;
  std::size_t stampCount() const { return stamps_.size(); }

 private:
  struct Stamp {
    std::string address;
    std::optional<StampPictureLoader::Ticket> loading;
  };

  void render();
  const rt::display::RichParagraph& paragraphFor(const ChatLogEntry& entry, std::vector<std::string>& names,
                                                 std::unordered_map<std::string, rt::display::RichParagraph>& next);
  rt::display::RichParagraph build(const ChatLine& line, const ChatLogEntry& entry) const;
  void keepStamps(const std::vector<std::string>& names);
  void forgetStamps();
  void loaded(const std::string& name, rt::Result<rt::display::Image> result);

  Variant variant_;
  StampPictureLoader& loader_;
  std::function<double()> random_;
  CLogOutcomes outcomes_;
  std::shared_ptr<rt::display::RichTextView> view_;
  int fontSize_ = 0;
  std::string domain_;
  double width_;
  bool written_ = false;
  bool attached_ = true;
  ChatLog log_;
  std::map<std::string, Stamp> stamps_;
  // The paragraphs of the last render, by entry, so an entry is parsed once while it stays.
  std::unordered_map<std::string, rt::display::RichParagraph> paragraphs_;
  std::optional<rt::display::Point> pressedAt_;
};

}  // namespace app
