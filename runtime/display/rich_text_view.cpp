/*
 * Stacks paragraphs from top to bottom and keeps each one's identity, top and height beside the
 * text. New paragraphs or a new width lead to a layout pass, then to changed(); box height and
 * pictures skip the pass because they do not affect paragraph heights. Entry i of laid_ describes
 * entry i of paragraphs_, which link lookup relies on.
 */
#include "runtime/display/rich_text_view.h"

#include <unordered_map>

namespace rt::display {

std::shared_ptr<RichTextView> RichTextView::create(std::string name, double width, RichTextLayouter& layouter) {
  // The constructor is private, so make_shared could not reach it.
  return std::shared_ptr<RichTextView>(new RichTextView(std::move(name), width, layouter));
}

// The layouter is held by reference and must outlive the view.
RichTextView::RichTextView(std::string name, double width, RichTextLayouter& layouter)
    : Element(ElementKind::RichText, std::move(name)), width_(width), layouter_(layouter) {}

void RichTextView::setTextWidth(double width) {
  if (width == width_) return;
  width_ = width;
  // Runs after width_ is set, since measuring reads it.
  measureAll(true);
  changed();
}

void RichTextView::setBoxHeight(std::optional<double> height) {
  if (height == boxHeight_) return;
  boxHeight_ = height;
  changed();
}

void RichTextView::setParagraphs(std::vector<RichParagraph> paragraphs) {
  paragraphs_ = std::move(paragraphs);
  measureAll(false);
  changed();
}

void RichTextView::measureAll(bool again) {
  // Heights of paragraphs that stay, by content: a log moving by one line keeps the rest.
  std::unordered_map<std::string, double> known;
  // Old heights hold for the old width only, so a width change leaves the table empty and
  // everything is measured.
  if (!again)
    for (const auto& l : laid_) known.emplace(l.identity, l.height);
  std::vector<Laid> laid;
  laid.reserve(paragraphs_.size());
  double top = 0;
  for (const auto& p : paragraphs_) {
    Laid l{identityOf(p), top, 0};
    const auto it = known.find(l.identity);
    l.height = it != known.end() ? it->second : layouter_.measure(p, l.identity, width_);
    // Heights 50 and 30 give tops 0 and 50 and a content height of 80.
    top += l.height;
    laid.push_back(std::move(l));
  }
  laid_ = std::move(laid);
  contentHeight_ = top;
}

void RichTextView::setPicture(const std::string& key, std::shared_ptr<const Image> image) {
  pictures_[key] = std::move(image);
  changed();
}

void RichTextView::removePicture(const std::string& key) {
  if (pictures_.erase(key) != 0) changed();
}

// Points into the map, so the result is valid until that key is removed; null means the key is not
// held.
const std::shared_ptr<const Image>* RichTextView::picture(const std::string& key) const {
  const auto it = pictures_.find(key);
  return it == pictures_.end() ? nullptr : &it->second;
}

std::string RichTextView::linkAt(Point local) const {
  for (std::size_t i = 0; i < laid_.size(); ++i) {
    const auto& l = laid_[i];
    // The bottom edge belongs to the next paragraph: with tops 0 and 50, y 50 falls in the second,
    // as local y 0. A box height does not limit this search.
    if (local.y >= l.top && local.y < l.top + l.height)
      return layouter_.linkAt(paragraphs_[i], l.identity, width_, {local.x, local.y - l.top});
  }
  return {};
}

Rect RichTextView::contentBounds() const { return {0, 0, width_, boxHeight_.value_or(contentHeight_)}; }

}  // namespace rt::display
