#include "desktop/render/picture_cache.h"

#include "runtime/core/debug_output.h"
#include "runtime/display/design_source.h"

namespace desk {

const QImage& PictureCache::get(const std::string& name) {
  auto it = pictures_.find(name);
  if (it != pictures_.end()) return it->second;
  QImage image;
  // The loader only admits plain names of the design folder; check again before touching disk.
  if (rt::display::isDesignFileName(name)) image.load(QString::fromStdString(folder_ + "/" + name));
  if (image.isNull())
    rt::debugOut("design picture " + name + " cannot be read");
  else
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return pictures_.emplace(name, std::move(image)).first->second;
}

}  // namespace desk
