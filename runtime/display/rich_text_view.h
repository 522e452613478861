#pragma once
// A display element showing rich text at a wrap width. Its height follows its content:
// each paragraph is measured once by the platform's layouter and keeps its height while it
// stays (by content), so a log that gains one line measures one paragraph. The pictures
// its paragraphs name are held here by key; a picture not (yet) held leaves its area empty.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display/element.h"
#include "runtime/display/image.h"
#include "runtime/display/rich_text_layouter.h"

namespace rt::display {

class RichTextView : public Element {
 public:
  static std::shared_ptr<RichTextView> create(std::string name, double width, RichTextLayouter& layouter);

  double textWidth() const { return width_; }
  // The wrap width; every paragraph is measured again.
  void setTextWidth(double width);
  // A height shown instead of the content's (the content is still laid out in full); none:
  // the content's height.
  void setBoxHeight(std::optional<double> height);
  void setWidth(double w) override { setTextWidth(w); }
  void setHeight(double h) override { setBoxHeight(h); }

  void setParagraphs(std::vector<RichParagraph> paragraphs);
  const std::vector<RichParagraph>& paragraphs() const { return paragraphs_; }
  const std::string& identity(std::size_t i) const { return laid_[i].identity; }
  double paragraphTop(std::size_t i) const { return laid_[i].top; }
  double paragraphHeight(std::size_t i) const { return laid_[i].height; }
  double contentHeight() const { return contentHeight_; }

  void setPicture(const std::string& key, std::shared_ptr<const Image> image);
  void removePicture(const std::string& key);
  const std::shared_ptr<const Image>* picture(const std::string& key) const;
  std::size_t pictureCount() const { return pictures_.size(); }

  // The link address at a point in own coordinates, or "".
  std::string linkAt(Point local) const;
  RichTextLayouter& layouter() const { return layouter_; }

  Rect contentBounds() const override;
  bool contentContains(Point local) const override { return contentBounds().contains(local); }

 private:
  RichTextView(std::string name, double width, RichTextLayouter& layouter);
  struct Laid {
    std::string identity;
    double top = 0;
    double height = 0;
  };
  void measureAll(bool again);

  double width_;
  std::optional<double> boxHeight_;
  RichTextLayouter& layouter_;
  std::vector<RichParagraph> paragraphs_;
  std::vector<Laid> laid_;
  double contentHeight_ = 0;
  std::map<std::string, std::shared_ptr<const Image>, std::less<>> pictures_;
};

}  // namespace rt::display
