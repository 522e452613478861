#pragma once
// A chat log list: the log renderer (CLog, the member's variant or the performer's) drawing into
// `content.contentBody.tx`, inside a finger-scrolled list (scroll_list.h). After every new
// log the newest line is brought into view, unless the member has scrolled up to read
// older lines: then the content stays where it is until he scrolls back to the end.

#include <memory>
#include <string>

#include "app/chat/c_log.h"
#include "app/chat/scroll_list.h"

namespace app {

class CommentScrollbar {
 public:
  // `root` is the list's design element (design/comment_list.json, checked with needs()).
  CommentScrollbar(rt::EventLoop& loop, rt::display::Element& root, rt::display::RichTextLayouter& layouter,
                   StampPictureLoader& loader, std::function<double()> random, CLogOutcomes outcomes,
                   int kind = CLog::CHAT_KIND_MALE);

  static std::vector<rt::display::Requirement> needs();

  void setStampDomain(const std::string& address);
  // Draws the log and resets the scrolling (to the newest line, unless scrolled up).
  void reLoad(const ChatLog& log);
  // Resets the scrolling as reLoad does; the drawn log stays as it is.
  void reLoadStr(const std::string& text);
  // After a size change: to the end of the log.
  void resizeSlider();

  CLog& log() { return *clog_; }
  ScrollList& list() { return list_; }

 private:
  void resetScrolling();

  ScrollList list_;
  std::unique_ptr<CLog> clog_;
};

}  // namespace app
