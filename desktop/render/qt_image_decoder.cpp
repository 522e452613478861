/*
 * Decodes a picture in steps of rising cost: arguments first, then format and size, and the pixels
 * last. A failed step returns an error naming the reason, so a caller gets either a complete image
 * within `maxSide` or no image at all.
 */
#include "desktop/render/qt_image_decoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <climits>
#include <cstring>
#include <string>

namespace desk {

rt::Result<rt::display::Image> QtImageDecoder::decode(std::string_view bytes, int maxSide) {
  if (maxSide <= 0) return rt::makeError("the largest picture side must be positive");
  if (bytes.empty()) return rt::makeError("no picture bytes");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return rt::makeError("picture file too large");

  // fromRawData does not copy: `bytes` must stay alive while the reader works, which holds as the
  // reader ends with this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  // The format comes from the bytes alone: there is no file name to trust.
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Photos carry their camera orientation; the picture is handed over upright.
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  // Other formats that installed Qt plugins could read are turned away here.
  if (format != "jpeg" && format != "png") return rt::makeError("not a JPEG or PNG picture");

  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return rt::makeError("picture size unreadable");
  // Both sides face the same limit, so a quarter turn from the camera orientation cannot break it:
  // 4000x3000 may come out as 3000x4000.
  if (size.width() > maxSide || size.height() > maxSide)
    return rt::makeError("picture of " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                         " is over " + std::to_string(maxSide) + " pixels a side");

  QImage picture;
  if (!reader.read(&picture) || picture.isNull())
    return rt::makeError("picture not decoded: " + reader.errorString().toStdString());
  // The decoder draws what the header announced; checked again all the same.
  if (picture.width() > maxSide || picture.height() > maxSide) return rt::makeError("decoded picture is over the size");

  // Brings whatever pixel format the decoder chose to the 32-bit layout that the row copy below
  // relies on.
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  rt::display::Image image;
  image.width = argb.width();
  image.height = argb.height();
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                argb.constScanLine(y), rowBytes);
  return image;
}

}  // namespace desk
