/*
 * Joins a CLog to a ScrollList: the log draws into the list's content, and each new log makes the
 * list measure itself again. The constructor looks up its elements straight away, so `root` must
 * already meet needs().
 */
#include "app/chat/comment_scrollbar.h"

#include "runtime/core/debug_output.h"

namespace app {

std::vector<rt::display::Requirement> CommentScrollbar::needs() {
  auto out = std::vector<rt::display::Requirement>(ScrollList::needs().begin(), ScrollList::needs().end());
  out.push_back({"content.contentBody.tx", rt::display::ElementKind::Clip});
  return out;
}

CommentScrollbar::CommentScrollbar(rt::EventLoop& loop, rt::display::Element& root,
                                   rt::display::RichTextLayouter& layouter, StampPictureLoader& loader,
                                   std::function<double()> random, CLogOutcomes outcomes, int kind)
    : list_(loop, root, ScrollList::SliderShown::Always),
      clog_(std::make_unique<CLog>(*root.find("content.contentBody.tx"), kind, layouter, loader,
                                   std::move(random), std::move(outcomes))) {
  list_.reset(ScrollList::Place::End);
}

void CommentScrollbar::setStampDomain(const std::string& address) {
  rt::debugOut("stamp domain: " + address);
  clog_->setStampDomain(address);
}

void CommentScrollbar::reLoad(const ChatLog& log) {
  // Drawn first, because the reset measures the content as it then is.
  clog_->write(log);
  resetScrolling();
}

void CommentScrollbar::reLoadStr(const std::string&) { resetScrolling(); }

void CommentScrollbar::resizeSlider() { list_.kit().scrollToRatio(1); }

// awayFromEnd() still asks the kit measured for the previous log, so it tells where the member
// stood before the new lines came.
void CommentScrollbar::resetScrolling() {
  if (list_.awayFromEnd())
    list_.resetKeepingPlace();
  else
    list_.reset(ScrollList::Place::End);
}

}  // namespace app
