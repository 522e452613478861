#pragma once
// The rich-text layouter on Qt: one QTextDocument per paragraph and width, kept by the
// paragraph's content so an unchanged paragraph is laid out once however often the log it
// belongs to is rebuilt. Only paragraphs that are measured or drawn get a layout; those
// unused for a while are dropped, and never more than kMaxKept are kept, so a long stay
// keeps its memory flat.

#include <QPainter>
#include <QTextDocument>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/display/rich_text_layouter.h"
#include "runtime/display/rich_text_view.h"

namespace desk {

class RichTextLayouts final : public rt::display::RichTextLayouter {
 public:
  static constexpr std::size_t kMaxKept = 160;

  double measure(const rt::display::RichParagraph& paragraph, const std::string& identity, double width) override;
  std::string linkAt(const rt::display::RichParagraph& paragraph, const std::string& identity, double width,
                     rt::display::Point local) override;

  // Draws the view's paragraphs that meet `visible` (own coordinates) with the painter set
  // to the view's coordinates.
  void draw(QPainter& p, const rt::display::RichTextView& view, const rt::display::Rect& visible);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    // The pixels each picture key was last given, so a picture that arrives is put in; the
    // document's images view them, so they go after it.
    std::map<std::string, std::shared_ptr<const rt::display::Image>> pictures;
    std::unique_ptr<QTextDocument> document;
    std::list<std::string>::iterator age;
  };

  Entry& entry(const rt::display::RichParagraph& paragraph, const std::string& identity, double width);
  void updatePictures(Entry& e, const rt::display::RichParagraph& paragraph, const rt::display::RichTextView& view);

  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // most recently used first
};

}  // namespace desk
