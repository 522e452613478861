/*
 * Holds a shared image and reports its pixel size as the content size; replacing the image or
 * switching the smoothing calls changed().
 */
#include "runtime/display/bitmap.h"

namespace rt::display {

Bitmap::Bitmap(std::string name, std::shared_ptr<const Image> image)
    : Element(ElementKind::Bitmap, std::move(name)), image_(std::move(image)) {}

std::shared_ptr<Bitmap> Bitmap::create(std::string name, std::shared_ptr<const Image> image) {
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<Bitmap>(new Bitmap(std::move(name), std::move(image)));
}

void Bitmap::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  changed();
}

void Bitmap::setSmoothing(bool on) {
  if (on == smoothing_) return;
  smoothing_ = on;
  changed();
}

Rect Bitmap::contentBounds() const {
  // Without an image, or with a null one, the bounds are empty.
  if (!image_ || image_->isNull()) return {};
  return {0, 0, static_cast<double>(image_->width), static_cast<double>(image_->height)};
}

}  // namespace rt::display
