#pragma once
// A picture made or loaded at run time (design pictures are art). Its size is the
// image's; width and height scale it.

#include <memory>

#include "runtime/display/element.h"
#include "runtime/display/image.h"

namespace rt::display {

class Bitmap : public Element {
 public:
  static std::shared_ptr<Bitmap> create(std::string name, std::shared_ptr<const Image> image = nullptr);

  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  // Smooth scaling (on by default) or nearest pixel.
  bool smoothing() const { return smoothing_; }
  void setSmoothing(bool on);

  Rect contentBounds() const override;
  bool contentContains(Point local) const override { return contentBounds().contains(local); }

 private:
  Bitmap(std::string name, std::shared_ptr<const Image> image);
  std::shared_ptr<const Image> image_;
  bool smoothing_ = true;
};

}  // namespace rt::display
